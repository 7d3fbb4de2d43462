// FPU register moves, loads and stores, FPUL/FPSCR transfers, sign operations,
// bank and size switches, and FTRV.
#include "cpu/decode.h"
#include "cpu/fpu_registers.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"
#include "machine/memory.h"

namespace {

// In the pair forms of FMOV a register operand is a pair field with a bank bit below it:
// bits 11-9 and bit 8 for the destination, bits 7-5 and bit 4 for the source.
// Bank bit 1 names the XD pair of the other bank.
uint32_t* PairBank(uint32_t field) { return (field & 1) ? FpuOtherBank() : FpuBank(); }

bool PairMoves() { return CpuState.FPSCR & FpscrSz; }

// The lower-numbered register goes with the lower address: FR2p (or XF2p) at a,
// FR2p+1 at a + 4.
void LoadPair(uint32_t field, uint32_t address) {
  uint32_t* bank = PairBank(field);
  uint32_t k = field & 14;
  bank[k] = ReadLongWord(address);
  bank[k + 1] = ReadLongWord(address + 4);
}

void StorePair(uint32_t field, uint32_t address) {
  const uint32_t* bank = PairBank(field);
  uint32_t k = field & 14;
  WriteLongWord(address, bank[k]);
  WriteLongWord(address + 4, bank[k + 1]);
}

}  // namespace

void FmovRegister() {
  if (PairMoves()) {
    uint32_t n = OpN(), m = OpM();
    const uint32_t* from = PairBank(m);
    uint32_t* to = PairBank(n);
    uint32_t high = from[m & 14], low = from[(m & 14) + 1];
    to[n & 14] = high;
    to[(n & 14) + 1] = low;
  } else {
    uint32_t* bank = FpuBank();
    bank[OpN()] = bank[OpM()];
  }
  NextInstruction();
}

void FmovLoad() {
  if (PairMoves()) {
    LoadPair(OpN(), Rm());
  } else {
    FpuBank()[OpN()] = ReadLongWord(Rm());
  }
  NextInstruction();
}

void FmovLoadIndexed() {
  uint32_t address = R0() + Rm();
  if (PairMoves()) {
    LoadPair(OpN(), address);
  } else {
    FpuBank()[OpN()] = ReadLongWord(address);
  }
  NextInstruction();
}

void FmovLoadPostIncrement() {
  uint32_t& base = Rm();
  if (PairMoves()) {
    LoadPair(OpN(), base);
    base += 8;
  } else {
    FpuBank()[OpN()] = ReadLongWord(base);
    base += 4;
  }
  NextInstruction();
}

void FmovStore() {
  if (PairMoves()) {
    StorePair(OpM(), Rn());
  } else {
    WriteLongWord(Rn(), FpuBank()[OpM()]);
  }
  NextInstruction();
}

void FmovStoreIndexed() {
  uint32_t address = R0() + Rn();
  if (PairMoves()) {
    StorePair(OpM(), address);
  } else {
    WriteLongWord(address, FpuBank()[OpM()]);
  }
  NextInstruction();
}

void FmovStorePreDecrement() {
  uint32_t& base = Rn();
  if (PairMoves()) {
    base -= 8;
    StorePair(OpM(), base);
  } else {
    base -= 4;
    WriteLongWord(base, FpuBank()[OpM()]);
  }
  NextInstruction();
}

void Fsts() {
  FpuBank()[OpN()] = CpuState.FPUL;
  NextInstruction();
}

void Flds() {
  CpuState.FPUL = FpuBank()[OpN()];
  NextInstruction();
}

void Fldi0() {
  FpuBank()[OpN()] = 0x00000000;
  NextInstruction();
}

void Fldi1() {
  FpuBank()[OpN()] = 0x3F800000;
  NextInstruction();
}

// FRn as bits 11-8 name it, whatever PR holds: GCC's -m4 code keeps singles in odd
// registers while PR = 1, and for an even n this is the sign of DRn.
void Fabs() {
  FpuBank()[OpN()] &= 0x7FFFFFFF;
  NextInstruction();
}

void Fneg() {
  FpuBank()[OpN()] ^= 0x80000000;
  NextInstruction();
}

// FRCHG and FSCHG are undefined with PR = 1 and then change nothing.
void Frchg() {
  if (!(CpuState.FPSCR & FpscrPr)) CpuState.FPSCR ^= FpscrFr;
  NextInstruction();
}

void Fschg() {
  if (!(CpuState.FPSCR & FpscrPr)) CpuState.FPSCR ^= FpscrSz;
  NextInstruction();
}

// FVn = XMTRX x FVn, XMTRX held column by column in XF0-XF15. Each element is an
// inner product of a matrix row and the vector, computed and checked as FIPR does, its
// underflow test seeing only its own inexact cause; the cause field ends as the union.
// All inputs are read before any element is written. Undefined with PR = 1: no change.
void Ftrv() {
  CpuStateRecord& c = CpuState;
  c.PC += 2;
  if (c.FPSCR & FpscrPr) return;
  c.FPSCR &= ~FpscrCauseMask;
  uint32_t* vector = FpuBank() + ((c.CurrentOpcode >> 8) & 12);
  const uint32_t* matrix = FpuOtherBank();
  uint32_t m[16], v[4];
  for (int i = 0; i < 16; ++i) m[i] = OperandValue(matrix[i]);
  for (int j = 0; j < 4; ++j) v[j] = OperandValue(vector[j]);
  for (int i = 0; i < 4; ++i) {
    uint32_t row[4] = {m[i], m[4 + i], m[8 + i], m[12 + i]};
    uint32_t cause = c.FPSCR & FpscrCauseMask;
    c.FPSCR &= ~FpscrCauseMask;
    InnerProductToRegister(row, v, vector[i]);
    c.FPSCR |= cause;
  }
}

void LdsFpul() {
  CpuState.FPUL = Rn();
  NextInstruction();
}

void LdsFpscr() {
  CpuState.FPSCR = Rn() & FpscrStoredMask;
  NextInstruction();
}

void LdsLFpul() {
  uint32_t& base = Rn();
  CpuState.FPUL = ReadLongWord(base);
  base += 4;
  NextInstruction();
}

void LdsLFpscr() {
  uint32_t& base = Rn();
  CpuState.FPSCR = ReadLongWord(base) & FpscrStoredMask;
  base += 4;
  NextInstruction();
}

void StsFpul() {
  Rn() = CpuState.FPUL;
  NextInstruction();
}

void StsFpscr() {
  Rn() = CpuState.FPSCR & FpscrStoredMask;
  NextInstruction();
}

void StsLFpul() {
  uint32_t& base = Rn();
  base -= 4;
  WriteLongWord(base, CpuState.FPUL);
  NextInstruction();
}

void StsLFpscr() {
  uint32_t& base = Rn();
  base -= 4;
  WriteLongWord(base, CpuState.FPSCR & FpscrStoredMask);
  NextInstruction();
}
