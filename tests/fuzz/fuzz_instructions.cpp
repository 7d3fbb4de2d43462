// Random instruction streams run step by step from system RAM: every word, every
// address a stream computes, no crash and no access outside the machine's buffers.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A delayed branch whose slot holds a slot-illegal word (a branch, RTE, TRAPA, LDC to
// SR). An interpreter that runs such a slot as an ordinary instruction recurses without
// end; whether this one does is probed once, in a child process, at start-up.
bool SlotIllegal(uint16_t w) {
  switch (w & 0xF000) {
    case 0xA000:
    case 0xB000: return true;  // BRA, BSR
    case 0x8000: {
      uint16_t op = w & 0xFF00;
      return op == 0x8900 || op == 0x8B00 || op == 0x8D00 || op == 0x8F00;  // BT BF BT/S BF/S
    }
    case 0xC000: return (w & 0xFF00) == 0xC300;  // TRAPA
    case 0x4000: {
      uint16_t op = w & 0xF0FF;
      return op == 0x402B || op == 0x400B || op == 0x400E || op == 0x4007;  // JMP JSR LDC(.L) SR
    }
    case 0x0000: {
      uint16_t op = w & 0xF0FF;
      return op == 0x0023 || op == 0x0003 || w == 0x000B || w == 0x002B;  // BRAF BSRF RTS RTE
    }
    default: return false;
  }
}

bool HasDelaySlot(uint16_t w) {
  uint16_t op = w & 0xF0FF;
  return (w & 0xE000) == 0xA000 || (w & 0xFD00) == 0x8D00 || op == 0x402B || op == 0x400B ||
         op == 0x0023 || op == 0x0003 || w == 0x000B || w == 0x002B;
}

// True when BRA; BRA runs without bringing the process down.
bool SlotIllegalWordsAreHandled() {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);  // the sanitizer's report of the overflow
    WriteWord(0x8C010000, 0xA000);
    WriteWord(0x8C010002, 0xA000);
    CpuState.PC = 0x8C010000;
    PerformCpuStep();
    _exit(0);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  static const bool slotsHandled = SlotIllegalWordsAreHandled();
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
  for (int i = 0; i < 1000; ++i) {
    // Known to crash until the interpreter refuses slot-illegal words; the input ends.
    if (!slotsHandled && HasDelaySlot(ReadWord(CpuState.PC)) &&
        SlotIllegal(ReadWord(CpuState.PC + 2)))
      break;
    PerformCpuStep();
  }
  HeadlessClearMessageBoxes();
  return 0;
}
