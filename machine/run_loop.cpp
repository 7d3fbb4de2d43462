#include "machine/run_loop.h"

#include <mutex>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "display/display.h"
#include "machine/debug_points.h"
#include "machine/hardware_model.h"
#include "machine/maple.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/serial.h"
#include "media/bios_services.h"
#include "media/images.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/message_output.h"
#include "services/settings.h"

std::atomic<uint32_t> EmulationRunning{0};
std::atomic<uint32_t> BreakpointAddress{NoBreakpoint};
uint32_t FrameStepCounter = 0;
uint32_t LastScreenLook = 0;
uint32_t FrameStartTime = 0;
std::atomic<StopReason> LastStopReason{StopReason::None};
std::atomic<uint64_t> ExecutedSteps{0};
uint64_t StepLimit = 0;

namespace {

PlatformThread* EmulationThreadHandle = nullptr;
std::mutex ControlMutex;  // Start/Stop from the GUI thread
std::atomic<bool> StopRequested{false};
std::atomic<uint32_t> PcSnapshot{0};
thread_local bool IsEmulationThread = false;

// While the loop runs it counts steps in LoopSteps and derives FrameStepCounter and
// WrapCounter from it; they are written back when the loop ends.
std::atomic<bool> LoopActive{false};
uint64_t LoopSteps = 0;
uint32_t WrapAtStart = 0;
uint64_t FrameOrigin = 0;  // LoopSteps at which FrameStepCounter was 0

// The loop looks at the slow conditions (stop request, step limit, frame block) only
// at LoopSteps == NextEventStep.
constexpr uint64_t StopPollInterval = 4096;
uint64_t NextEventStep = 0;

// Smallest x >= c whose bits include all bits of FrameStepBits (as a 64-bit count,
// so that a value past 2^32 means the 32-bit counter wraps first).
uint64_t NextFrameCandidate(uint32_t c) {
  constexpr uint32_t m = FrameStepBits;
  if ((c & m) == m) return c;
  for (int k = 0; k < 32; ++k) {
    uint32_t bit = 1u << k;
    if (c & bit) continue;
    uint32_t above = k == 31 ? 0 : ~((bit << 1) - 1);
    if ((c & above & m) != (m & above)) continue;
    // The lowest usable bit gives the smallest value.
    return (c & above) | bit | (m & (bit - 1));
  }
  return (uint64_t(1) << 32) + m;
}

// Schedules the next look at the slow conditions, at step `from` or later.
void ScheduleNextEvent(uint64_t from) {
  uint32_t frame = uint32_t(from - FrameOrigin);
  uint64_t next = from + (NextFrameCandidate(frame) - frame);
  uint64_t poll = from + StopPollInterval;
  if (poll < next) next = poll;
  if (StepLimit) {
    uint64_t done = ExecutedSteps.load(std::memory_order_relaxed);
    uint64_t remaining = StepLimit > done ? StepLimit - done : 0;
    if (remaining < from) remaining = from;
    if (remaining < next) next = remaining;
  }
  NextEventStep = next;
}

void FrameBlock() {
  FollowScreenLook();
  FrameOrigin = LoopSteps;
  uint32_t now = PlatformMilliseconds();
  uint32_t elapsed = now - FrameStartTime;
  if (elapsed == 0) {
    SetStatusText(1, "FPS: inf");
  } else {
    float rate = 1.0f / (float(elapsed) * 0.001f);
    SetStatusText(1, "FPS: %.2f", double(rate));
  }
  PresentFrame(MainWindow);
  FrameStartTime = now;
}

// Returns true when the loop must end before the step.
bool HandleEvents() {
  PcSnapshot.store(CpuState.PC, std::memory_order_relaxed);
  if (StopRequested.load(std::memory_order_relaxed)) {
    LastStopReason = StopReason::Requested;
    return true;
  }
  if (StepLimit && ExecutedSteps.load(std::memory_order_relaxed) + LoopSteps >= StepLimit) {
    LastStopReason = StopReason::StepLimit;
    return true;
  }
  if (SerialOutputWaiting()) ServiceSerialPort();  // the host end was full
  uint32_t frame = uint32_t(LoopSteps - FrameOrigin);
  if ((frame & FrameStepBits) == FrameStepBits && (DisplayModeConfigCell() & 1)) FrameBlock();
  ScheduleNextEvent(LoopSteps + 1);
  return false;
}

void ServicePeripheralWrites() {
  StepAttention &= ~AttentionPeripheral;
  if (MapleEnable.Get() == 1 && MapleStatus.Get() == 1) RunMapleDma();
  if (!ConsoleHardware()) SerialTransmitReady();  // the console's status tells the truth
}

void EndLoop() {
  ComposeStatusRegister();
  FrameStepCounter = uint32_t(LoopSteps - FrameOrigin);
  MachineMemory.WrapCounter = uint32_t((WrapAtStart + LoopSteps) & 1023);
  ExecutedSteps.fetch_add(LoopSteps, std::memory_order_relaxed);
  LoopSteps = 0;
  LoopActive.store(false, std::memory_order_release);
}

void ReportStopped() {
  DebugPrint("Stopping emulation...");
  SetStatusText(0, "Status: Emulation Stopped");
}

void JoinFinishedThread() {
  if (EmulationThreadHandle) {
    PlatformJoinThread(EmulationThreadHandle);
    EmulationThreadHandle = nullptr;
  }
}

// The body of every step, single or in the loop: the BIOS call when PC is on its
// address, then the instruction at PC.
inline void ExecuteStep() {
  if (CpuState.PC == BiosCallAddress) ServiceBiosCall(Reg(6), Reg(7));
  ExecuteCurrentInstruction();
}

// The steps until the loop ends. The breakpoint set is changed only while no thread
// runs, so a thread started without one never tests it.
template <bool WithBreakpointSet>
void RunSteps([[maybe_unused]] CpuStateRecord& cpu) {
  for (;;) {
    SyncRegisterBanks();
#ifndef KESTROVA_RELEASE
    if (cpu.PC == BreakpointAddress.load(std::memory_order_relaxed)) {
      DebugPrint("Breakpoint encountered at 0x%08X", cpu.PC);
      BreakpointAddress.store(NoBreakpoint, std::memory_order_relaxed);
      LastStopReason = StopReason::Breakpoint;
      ReportStopped();
      return;
    }
    // A thread started at a set address executes it: that is how it goes on from there.
    if (WithBreakpointSet && BreakpointSetMayContain(cpu.PC) && LoopSteps != 0 &&
        BreakpointSetContains(cpu.PC)) {
      DebugPrint("Breakpoint hit at 0x%08X", cpu.PC);
      LastStopReason = StopReason::BreakpointSet;
      ReportStopped();
      return;
    }
    if (cpu.PC == ProgramExitAddress) {
      DebugPrint("program terminated, return code 0x%x", Reg(0));
      PresentFrame(MainWindow);
      LastStopReason = StopReason::ProgramExit;
      ReportStopped();
      return;
    }
#endif
    if (LoopSteps == NextEventStep && HandleEvents()) return;
    ExecuteStep();
    if (StepAttention) {
      if (StepAttention & AttentionEndThread) return;  // unhandled instruction stopped us
      TimerTickIfRunning();
      ServicePeripheralWrites();
      if (StepAttention & AttentionWatchpoint) {
        // The access has completed: the step is finished, then the loop stops.
        StepAttention &= ~AttentionWatchpoint;
        ++LoopSteps;
        ReportWatchHit();
        LastStopReason = StopReason::Watchpoint;
        ReportStopped();
        return;
      }
    } else {
      TimerTickIfRunning();
    }
    ++LoopSteps;
  }
}

}  // namespace

uint32_t CurrentWrapCounter() {
  if (LoopActive.load(std::memory_order_acquire))
    return uint32_t((WrapAtStart + LoopSteps) & 1023);
  return MachineMemory.WrapCounter;
}

bool OnEmulationThread() { return IsEmulationThread; }

uint32_t CurrentPcSnapshot() {
  // Only the GUI thread starts a thread, so a clear flag stays clear during the read;
  // a thread that ended by itself published its last PC before clearing it.
  if (EmulationRunning.load(std::memory_order_acquire) == 0) return CpuState.PC;
  return PcSnapshot.load(std::memory_order_relaxed);
}

void FollowScreenLook() {
  uint32_t look = ScreenLookCell();
  if (look == LastScreenLook) return;
  uint32_t lines = ((look >> 10) & 0x3FF) + 1;
  ReleaseDisplay();
  if (lines == 240)
    SetUpDisplay(MainWindow, 320, 240);
  else
    SetUpDisplay(MainWindow, 640, 480);
  LastScreenLook = look;
}

void ApplyHardwareModelSetting() {
  ActiveHardwareModel = ParseHardwareModel(Settings.HardwareModel.c_str());
}

void ResetMachine() {
  ApplyHardwareModelSetting();
  ResetHardwareRegisters();
  ResetSerialPort();
  BreakpointAddress = NoBreakpoint;
  if (BiosLoaded) return;
  uint8_t* ram = MachineMemory.SystemRam;
  auto word = [ram](uint32_t address, uint16_t value) {
    std::memcpy(ram + SystemRamOffset(address), &value, 2);
  };
  auto longWord = [ram](uint32_t address, uint32_t value) {
    std::memcpy(ram + SystemRamOffset(address), &value, 4);
  };
  word(0x8C000000, 0x000B);  // RTS
  word(0x8C000002, 0x0009);  // NOP
  word(0x8C000018, 0x000B);
  word(0x8C00001A, 0x0009);
  longWord(0x8C0000B0, 0x8C000000);
  longWord(0x8C0000B4, 0x8C003B80);
  longWord(0x8C0000BC, BiosCallAddress);
  longWord(0x8C0000E0, 0x8C000000);
  word(0x8C001000, 0x0009);  // NOP, then RTS, NOP: the BIOS-call entry
  word(0x8C001002, 0x000B);
  word(0x8C001004, 0x0009);
  word(0x8C003B80, 0xD002);  // MOV.L @(8,PC),R0
  if (ConsoleHardware()) {
    // The font vector's function in R1: 0 gives the font's address, the others
    // (1 lock, 2 unlock) succeed with 0.
    word(0x8C003B82, 0x2118);  // TST R1,R1
    word(0x8C003B84, 0x8900);  // BT 0x8C003B88
    word(0x8C003B86, 0xE000);  // MOV #0,R0
    word(0x8C003B88, 0x000B);  // RTS
    word(0x8C003B8A, 0x0009);  // NOP
  } else {
    word(0x8C003B82, 0x000B);
    word(0x8C003B84, 0x0009);
  }
  longWord(0x8C003B8C, 0xA0100020);
  CpuState.GBR = 0x8C000000;
  CpuState.VBR = 0x8C000000;
  // The boot ROM enters the bootstrap with its stack here.
  if (ConsoleHardware()) CpuState.R[0][15] = CpuState.R[1][15] = 0x8C00F400;
}

bool PerformCpuStep() {
  ArmWatchHitsOnThisThread(true);
  ComposeStatusRegister();
  SyncRegisterBanks();
  ExecuteStep();
  TimerTick();
  ArmWatchHitsOnThisThread(false);
  const bool watched = (StepAttention & AttentionWatchpoint) != 0;
  StepAttention &= ~(AttentionEndThread | AttentionWatchpoint);
  if (watched) ReportWatchHit();
  return watched;
}

void ReportWatchHit() {
  [[maybe_unused]] const WatchHitRecord& hit = LastWatchHit;  // no debug lines in release
  DebugPrint("Watchpoint (%s 0x%08X) hit by 0x%08X: %s of %u bytes at 0x%08X, old 0x%X, new 0x%X",
             WatchKindName(hit.Kind), hit.WatchAddress, hit.Pc, hit.Write ? "write" : "read",
             hit.Size, hit.Address, hit.OldValue, hit.NewValue);
}

void EmulationThread() {
  IsEmulationThread = true;
  ArmWatchHitsOnThisThread(true);
  CpuState.PreviousBank = CpuState.RB;
  LastScreenLook = ScreenLookCell();
  PlatformRequestHighProcessPriority();
  PlatformRequestNormalThreadPriority();
  FrameStartTime = PlatformMilliseconds();

  LoopSteps = 0;
  WrapAtStart = MachineMemory.WrapCounter;
  FrameOrigin = uint64_t(0) - FrameStepCounter;  // LoopSteps - FrameOrigin == FrameStepCounter
  StepAttention = AttentionPeripheral;  // memory may have changed while stopped
  LoopActive.store(true, std::memory_order_release);
  ScheduleNextEvent(0);

  if (BreakpointSetCount)
    RunSteps<true>(CpuState);
  else
    RunSteps<false>(CpuState);
  StepAttention &= ~(AttentionEndThread | AttentionWatchpoint);
  EndLoop();
  EmulationRunning.store(0, std::memory_order_release);
  ArmWatchHitsOnThisThread(false);
  IsEmulationThread = false;
}

void StartEmulation(bool report) {
  if (report) {
    DebugPrint("Starting emulation...");
    SetStatusText(0, "Status: Emulating...");
  }
  std::lock_guard<std::mutex> lock(ControlMutex);
  if (EmulationRunning.load()) return;
  JoinFinishedThread();  // a thread that ended by itself
  StopRequested = false;
  LastStopReason = StopReason::None;
  PcSnapshot.store(CpuState.PC, std::memory_order_relaxed);
  EmulationRunning.store(1);
  EmulationThreadHandle = PlatformCreateThread(EmulationThread);
  if (!EmulationThreadHandle) EmulationRunning.store(0);
}

void StopEmulation(bool report) {
  if (IsEmulationThread) {
    // Ends the thread after the current handler returns: the loop leaves before this
    // step's timer tick, peripheral service and step count.
    if (report && !StopRequested.load()) ReportStopped();
    StepAttention |= AttentionEndThread;
    return;
  }
  if (report) ReportStopped();
  std::lock_guard<std::mutex> lock(ControlMutex);
  if (!EmulationThreadHandle) return;
  StopRequested = true;
  // A message box the emulation thread waits in is answered, so the join cannot hang.
  PlatformRefuseWorkerDialogs(true);
  JoinFinishedThread();
  PlatformRefuseWorkerDialogs(false);
  StopRequested = false;
  EmulationRunning.store(0);
}

void WaitForEmulationEnd() {
  std::lock_guard<std::mutex> lock(ControlMutex);
  JoinFinishedThread();
}

void ShutdownEmulator() {
  DebugPrint("Shutting down...");
  StopEmulation(true);
  Controller_CloseInputObject();
  ReleaseDisplay();
  UnloadControllerPlugin();
  FreeMachineMemory();
  if (IsoLoaded) FreeIsoImage();
  DebugPrint("!shutdown complete");
}
