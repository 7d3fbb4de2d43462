// The compiled programs with the bus map and the FPU fast paths against the same run with
// both switched off (every access decoded, every FPU result from the general code): from
// the same start, the same machine state (CPU registers, all RAM, the on-chip blocks and
// the register cells) at each of many step limits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/fpu_registers.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "services/settings.h"
#include "tests/sh4/machine_state.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

namespace {

// A fresh machine of `model` with every buffer cleared, the image at 0x8C010000, run
// for at most `steps` steps.
MachineState RunFor(const std::vector<uint8_t>& image, HardwareModelKind model, uint64_t steps,
                    bool fast) {
  SetUpTestMachine();
  Settings.HardwareModel = HardwareModelName(model);
  ClearMachineMemory();
  ResetMachine();
  std::memcpy(RegionPointer(ProgramLoadAddress, uint32_t(image.size())), image.data(),
              image.size());
  CpuState.PC = ProgramLoadAddress;
  BusMapEnabled = fast;
  SetFpuFastPaths(fast);
  RunUntilProgramExit(steps);
  BusMapEnabled = true;
  SetFpuFastPaths(true);
  return CaptureMachineState();
}

struct Program {
  const char* Path;
  HardwareModelKind Model;
};

TEST(Exactness, ProgramsReachTheSameStateWithAndWithoutTheFastPaths) {
  const std::string sh4 = SH4_PROGRAM_DIR, fpu = FPU_PROGRAM_DIR;
  const Program programs[] = {
      {"/sh4_calls.bin", HardwareModelKind::Simple},
      {"/sh4_division.bin", HardwareModelKind::Simple},
      {"/sh4_load_store.bin", HardwareModelKind::Simple},
      {"/sh4_load_store.bin", HardwareModelKind::Console},
      {"/sh4_mac.bin", HardwareModelKind::Simple},
      {"/sh4_console_interrupts.bin", HardwareModelKind::Console},
      {"/sh4_console_timer_rates.bin", HardwareModelKind::Console},
      {"/fpu_float_arithmetic.bin", HardwareModelKind::Simple},
      {"/fpu_fmac_flags.bin", HardwareModelKind::Simple},
      {"/fpu_vector_transform.bin", HardwareModelKind::Simple},
      {"/fpu_signed_zeros.bin", HardwareModelKind::Console},
  };
  const uint64_t limits[] = {1, 3, 100, 4'099, 20'000, 100'003};
  for (const Program& p : programs) {
    std::string path = (std::string(p.Path).rfind("/fpu_", 0) == 0 ? fpu : sh4) + p.Path;
    SCOPED_TRACE(path + (p.Model == HardwareModelKind::Console ? " (console)" : ""));
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    for (uint64_t limit : limits) {
      MachineState general = RunFor(image, p.Model, limit, false);
      MachineState fast = RunFor(image, p.Model, limit, true);
      ASSERT_TRUE(fast == general) << "after " << limit << " steps: PC 0x" << std::hex
                                   << fast.Cpu.PC << " against 0x" << general.Cpu.PC;
    }
  }
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

}  // namespace
