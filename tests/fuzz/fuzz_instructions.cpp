// Random instruction streams run step by step from system RAM: every word, every
// address a stream computes, no crash and no access outside the machine's buffers.
#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  Settings.AdvancePCOnUnhandled = 1;  // unassigned words are skipped, not fatal
  constexpr uint32_t Start = 0x8C010000;
  size_t n = size < 4096 ? size : 4096;
  // The first 64 bytes seed the registers, the rest is the program.
  size_t seed = n < 64 ? n : 64;
  std::memcpy(CpuState.R[0], data, seed / 2);
  std::memcpy(CpuState.R[1], data + seed / 2, seed - seed / 2);
  std::memcpy(MachineMemory.SystemRam + (Start - 0x8C000000), data + seed, n - seed);
  CpuState.PC = Start;
  CpuState.FPSCR &= 0x003FFFFF;
  for (int i = 0; i < 1000; ++i) PerformCpuStep();
  HeadlessClearMessageBoxes();
  return 0;
}
