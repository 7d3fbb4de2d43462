/*
 * Brings the process-wide emulated machine to a known state for each test, then lets the test
 * place code and run it. The directory and the allocated machine survive from test to test, while
 * settings, CPU state, memory and recorded output start over. A test sets up first, then loads a
 * program, then either steps on its own thread or starts the emulation thread and waits for it.
 */
#include "tests/support/test_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "machine/debug_points.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/message_output.h"
#include "services/settings.h"

namespace {

std::string s_testDir;
bool s_machineReady = false;

}  // namespace

const std::string& TestDirectory() { return s_testDir; }

void SetUpTestMachine() {
  StopEmulation(false);
  PlatformMarkGuiThread();
  if (s_testDir.empty()) {
    char pattern[] = "/tmp/kestrova-test-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern is a writable array. On failure the name
    // stays empty and the next setup tries again.
    if (const char* dir = mkdtemp(pattern)) s_testDir = dir;
  }
  Settings = SettingsRecord{};
  SetProgramDirectory(s_testDir.c_str());
  unlink(Settings.SettingsFile.c_str());
  if (!s_machineReady) {
    BuildDecodeTables();
    // A failed assertion returns from this function alone and leaves the flag false; the calling
    // test goes on.
    ASSERT_TRUE(AllocateMachineMemory());
    BindRegisterCells();
    s_machineReady = true;
  }
  ClearMachineMemory();
  std::memset(&CpuState, 0, sizeof(CpuState));
  std::memset(MachineMemory.SystemCells, 0, sizeof(MachineMemory.SystemCells));
  std::memset(MachineMemory.SystemCellTable, 0, sizeof(MachineMemory.SystemCellTable));
  MachineMemory.SoundReadPhase = 0;
  MachineMemory.WrapCounter = 0;
  FrameStepCounter = 0;
  BiosLoaded = 0;
  ActiveHardwareModel = HardwareModelKind::Simple;
  StepLimit = 0;
  StepAttention = 0;
  ClearBreakpointSet();
  ClearWatchpointSet();
  // Comes after the clearing, which would otherwise erase the boot words the reset writes.
  ResetMachine();
  HeadlessClearMessageBoxes();
  HeadlessScriptMessageBoxAnswers({});
  HeadlessSetMessageBoxesWait(false);
  if (!PlatformStatusBarExists()) PlatformCreateStatusBar();
  HeadlessClearStatusHistory();
  PlatformDebugListSetOpen(true);
  PlatformDebugListClear();
  ResetDebugLineCount();
}

void LoadProgram(uint32_t address, std::initializer_list<uint16_t> words) {
  uint32_t a = address;
  for (uint16_t w : words) {
    WriteWord(a, w);
    a += 2;
  }
  CpuState.PC = address;
}

void StepInstruction() { PerformCpuStep(); }

void StepInstructions(int count) {
  for (int i = 0; i < count; ++i) PerformCpuStep();
}

bool RunUntilProgramExit(uint64_t maxSteps) {
  uint64_t saved = StepLimit;
  // The limit is compared with a running total, so it is set relative to it: 500 steps done and
  // 100 allowed gives 600.
  StepLimit = maxSteps ? ExecutedSteps.load() + maxSteps : 0;
  StartEmulation(false);
  WaitForEmulationEnd();
  StepLimit = saved;
  return LastStopReason.load() == StopReason::ProgramExit;
}

bool DebugListContains(const std::string& line) {
  for (const std::string& l : PlatformDebugListLines())
    if (l == line) return true;
  return false;
}
