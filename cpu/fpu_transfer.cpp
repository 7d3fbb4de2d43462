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
inline uint32_t* PairOperand(uint32_t fpscr, uint32_t field) {
  return CpuState.FR[((fpscr >> 21) ^ field) & 1] + (field & 14);
}

inline bool PairMoves() { return CpuState.FPSCR & FpscrSz; }

// The lower-numbered register goes with the lower address: FR2p (or XF2p) at a,
// FR2p+1 at a + 4. Out of line, so that the single moves stay small.
[[gnu::noinline]] void LoadPair(uint32_t field, uint32_t address) {
  uint32_t* pair = PairOperand(CpuState.FPSCR, field);
  pair[0] = ReadLongWord(address);
  pair[1] = ReadLongWord(address + 4);
}

[[gnu::noinline]] void StorePair(uint32_t field, uint32_t address) {
  const uint32_t* pair = PairOperand(CpuState.FPSCR, field);
  uint32_t low = pair[1];
  WriteLongWord(address, pair[0]);
  WriteLongWord(address + 4, low);
}

}  // namespace

KESTROVA_HANDLER(FmovRegister) {
  uint32_t fpscr = CpuState.FPSCR;
  if (fpscr & FpscrSz) {
    const uint32_t* from = PairOperand(fpscr, OpM(op));
    uint32_t* to = PairOperand(fpscr, OpN(op));
    uint32_t high = from[0], low = from[1];
    to[0] = high;
    to[1] = low;
  } else {
    uint32_t* bank = FpuBank(fpscr);
    bank[OpN(op)] = bank[OpM(op)];
  }
  NextInstruction();
}

// The single loads read memory first and find the register after.
KESTROVA_HANDLER(FmovLoad) {
  uint32_t address = Rm(op, r);
  if (PairMoves()) {
    LoadPair(OpN(op), address);
  } else {
    uint32_t value = ReadLongWord(address);
    FpuBank()[OpN(op)] = value;
  }
  NextInstruction();
}

KESTROVA_HANDLER(FmovLoadIndexed) {
  uint32_t address = R0(r) + Rm(op, r);
  if (PairMoves()) {
    LoadPair(OpN(op), address);
  } else {
    uint32_t value = ReadLongWord(address);
    FpuBank()[OpN(op)] = value;
  }
  NextInstruction();
}

KESTROVA_HANDLER(FmovLoadPostIncrement) {
  uint32_t& base = Rm(op, r);
  if (PairMoves()) {
    LoadPair(OpN(op), base);
    base += 8;
  } else {
    uint32_t value = ReadLongWord(base);
    FpuBank()[OpN(op)] = value;
    base += 4;
  }
  NextInstruction();
}

KESTROVA_HANDLER(FmovStore) {
  uint32_t address = Rn(op, r);
  if (PairMoves()) {
    StorePair(OpM(op), address);
  } else {
    WriteLongWord(address, FpuBank()[OpM(op)]);
  }
  NextInstruction();
}

KESTROVA_HANDLER(FmovStoreIndexed) {
  uint32_t address = R0(r) + Rn(op, r);
  if (PairMoves()) {
    StorePair(OpM(op), address);
  } else {
    WriteLongWord(address, FpuBank()[OpM(op)]);
  }
  NextInstruction();
}

KESTROVA_HANDLER(FmovStorePreDecrement) {
  uint32_t& base = Rn(op, r);
  if (PairMoves()) {
    base -= 8;
    StorePair(OpM(op), base);
  } else {
    base -= 4;
    WriteLongWord(base, FpuBank()[OpM(op)]);
  }
  NextInstruction();
}

KESTROVA_HANDLER(Fsts) {
  FpuBank()[OpN(op)] = CpuState.FPUL;
  NextInstruction();
}

KESTROVA_HANDLER(Flds) {
  CpuState.FPUL = FpuBank()[OpN(op)];
  NextInstruction();
}

KESTROVA_HANDLER(Fldi0) {
  FpuBank()[OpN(op)] = 0x00000000;
  NextInstruction();
}

KESTROVA_HANDLER(Fldi1) {
  FpuBank()[OpN(op)] = 0x3F800000;
  NextInstruction();
}

// FRn as bits 11-8 name it, whatever PR holds: GCC's -m4 code keeps singles in odd
// registers while PR = 1, and for an even n this is the sign of DRn.
KESTROVA_HANDLER(Fabs) {
  FpuBank()[OpN(op)] &= 0x7FFFFFFF;
  NextInstruction();
}

KESTROVA_HANDLER(Fneg) {
  FpuBank()[OpN(op)] ^= 0x80000000;
  NextInstruction();
}

// FRCHG and FSCHG are undefined with PR = 1 and then change nothing.
KESTROVA_HANDLER(Frchg) {
  if (!(CpuState.FPSCR & FpscrPr)) CpuState.FPSCR ^= FpscrFr;
  NextInstruction();
}

KESTROVA_HANDLER(Fschg) {
  if (!(CpuState.FPSCR & FpscrPr)) CpuState.FPSCR ^= FpscrSz;
  NextInstruction();
}

// FVn = XMTRX x FVn, XMTRX held column by column in XF0-XF15. Each element is an
// inner product of a matrix row and the vector, computed and checked as FIPR does, its
// underflow test seeing only its own inexact cause; the cause field ends as the union.
// All inputs are read before any element is written. Undefined with PR = 1: no change.
KESTROVA_HANDLER(Ftrv) {
  CpuStateRecord& c = CpuState;
  c.PC += 2;
  if (c.FPSCR & FpscrPr) return;
  c.FPSCR &= ~FpscrCauseMask;
  uint32_t* vector = FpuBank() + ((op->Opcode >> 8) & 12);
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

KESTROVA_HANDLER(LdsFpul) {
  CpuState.FPUL = Rn(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsFpscr) {
  CpuState.FPSCR = Rn(op, r) & FpscrStoredMask;
  NextInstruction();
}

KESTROVA_HANDLER(LdsLFpul) {
  uint32_t& base = Rn(op, r);
  CpuState.FPUL = ReadLongWord(base);
  base += 4;
  NextInstruction();
}

KESTROVA_HANDLER(LdsLFpscr) {
  uint32_t& base = Rn(op, r);
  CpuState.FPSCR = ReadLongWord(base) & FpscrStoredMask;
  base += 4;
  NextInstruction();
}

KESTROVA_HANDLER(StsFpul) {
  Rn(op, r) = CpuState.FPUL;
  NextInstruction();
}

KESTROVA_HANDLER(StsFpscr) {
  Rn(op, r) = CpuState.FPSCR & FpscrStoredMask;
  NextInstruction();
}

KESTROVA_HANDLER(StsLFpul) {
  uint32_t& base = Rn(op, r);
  base -= 4;
  WriteLongWord(base, CpuState.FPUL);
  NextInstruction();
}

KESTROVA_HANDLER(StsLFpscr) {
  uint32_t& base = Rn(op, r);
  base -= 4;
  WriteLongWord(base, CpuState.FPSCR & FpscrStoredMask);
  NextInstruction();
}
