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

#include "cpu/cpu_state.h"
#include "cpu/fpu_registers.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "services/settings.h"
#include "tests/sh4/program_runner.h"
#include "tests/support/test_machine.h"

namespace {

uint64_t Hash(uint64_t h, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

struct MachineState {
  CpuStateRecord Cpu;  // 32-bit fields only: compared as bytes
  uint64_t Memory;
  bool operator==(const MachineState& o) const {
    return std::memcmp(&Cpu, &o.Cpu, sizeof Cpu) == 0 && Memory == o.Memory;
  }
};

MachineState Capture() {
  MachineState s{};
  s.Cpu = CpuState;
  uint64_t h = 0x243F6A8885A308D3ull;
  h = Hash(h, MachineMemory.SystemRam, SystemRamSize);
  h = Hash(h, MachineMemory.VideoRam, VideoRamSize);
  h = Hash(h, MachineMemory.SoundRam, SoundRamSize);
  h = Hash(h, MachineMemory.CacheRam, CacheRamSize);
  for (int id = 0; id < RegisterBlockCount; ++id)
    h = Hash(h, MachineMemory.Blocks[id], RegisterBlocks[id].Size);
  h = Hash(h, MachineMemory.SystemCells, sizeof MachineMemory.SystemCells);
  s.Memory = Hash(h, MachineMemory.SystemCellTable, sizeof MachineMemory.SystemCellTable);
  return s;
}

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
  return Capture();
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
