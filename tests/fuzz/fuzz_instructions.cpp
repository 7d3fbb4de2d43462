// Random instruction streams run step by step from system RAM: every word, every
// address a stream computes, no crash and no access outside the machine's buffers.
//
// Right after the program stand a delayed branch and the word in its delay slot, both
// picked by the first input bytes: every delayed branch with every word the SH-4 does
// not allow in a slot (a branch there once ran itself again until the host stack
// overflowed) and with the words that read PC or the branch's register in a slot. A
// short input reaches the pair at once; a longer one falls into it at its end.
#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Form {
  uint16_t Word, OperandMask;  // the operand bits are filled from the input
};

const Form DelayedBranches[] = {
    {0xA000, 0x0FFF}, {0xB000, 0x0FFF}, {0x0023, 0x0F00}, {0x0003, 0x0F00},  // BRA BSR BRAF BSRF
    {0x402B, 0x0F00}, {0x400B, 0x0F00}, {0x000B, 0x0F00}, {0x002B, 0x0F00},  // JMP JSR RTS RTE
    {0x8D00, 0x00FF}, {0x8F00, 0x00FF},                                      // BT/S BF/S
};

// Slot-illegal: the delayed branches, BT, BF, TRAPA, LDC Rm,SR, LDC.L @Rm+,SR. Then words
// that may stand in a slot and use what the branch reads: PC (MOV.W, MOV.L, MOVA), a
// register (MOV #imm), T, PR; a NOP and an unassigned word.
const Form SlotWords[] = {
    {0xA000, 0x0FFF}, {0xB000, 0x0FFF}, {0x0023, 0x0F00}, {0x0003, 0x0F00},  // BRA BSR BRAF BSRF
    {0x402B, 0x0F00}, {0x400B, 0x0F00}, {0x000B, 0x0F00}, {0x002B, 0x0F00},  // JMP JSR RTS RTE
    {0x8D00, 0x00FF}, {0x8F00, 0x00FF}, {0x8900, 0x00FF}, {0x8B00, 0x00FF},  // BT/S BF/S BT BF
    {0xC300, 0x00FF}, {0x400E, 0x0F00}, {0x4007, 0x0F00},                    // TRAPA LDC LDC.L
    {0x9000, 0x0FFF}, {0xD000, 0x0FFF}, {0xC700, 0x00FF}, {0xE000, 0x0FFF},  // MOV.W MOV.L MOVA
    {0x0008, 0x0000}, {0x0018, 0x0000}, {0x402A, 0x0F00}, {0x4026, 0x0F00},  // CLRT SETT LDS
    {0x0009, 0x0000}, {0xFFFD, 0x0000},                                      // NOP, unassigned
};

template <size_t N>
uint16_t Pick(const Form (&forms)[N], uint8_t index, uint16_t operands) {
  const Form& f = forms[index % N];
  return uint16_t(f.Word | (operands & f.OperandMask));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpFuzzMachine();
  constexpr uint32_t Start = 0x8C010000;
  size_t n = size < 4096 ? size : 4096;
  uint8_t pick[4] = {};
  std::memcpy(pick, data, n < 4 ? n : 4);
  // Unassigned and slot-illegal words are skipped, or they end the run as they end the
  // emulation thread.
  Settings.AdvancePCOnUnhandled = !(pick[0] & 0x80);
  // The first 64 bytes seed the registers, the rest is the program.
  size_t seed = n < 64 ? n : 64;
  std::memcpy(CpuState.R[0], data, seed / 2);
  std::memcpy(CpuState.R[1], data + seed / 2, seed - seed / 2);
  uint8_t* ram = MachineMemory.SystemRam + (Start - 0x8C000000);
  std::memcpy(ram, data + seed, n - seed);
  uint16_t operands = uint16_t(pick[2] | pick[3] << 8);
  uint16_t pair[2] = {Pick(DelayedBranches, pick[0], operands),
                      Pick(SlotWords, pick[1], uint16_t(operands << 4 | operands >> 12))};
  std::memcpy(ram + ((n - seed + 1) & ~size_t(1)), pair, sizeof pair);
  CpuState.PC = Start;
  CpuState.FPSCR &= 0x003FFFFF;
  LastStopReason = StopReason::None;
  for (int i = 0; i < 1000 && LastStopReason != StopReason::Unhandled; ++i) PerformCpuStep();
  HeadlessClearMessageBoxes();
  return 0;
}
