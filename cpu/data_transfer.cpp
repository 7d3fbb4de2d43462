// MOV family, MOVA, MOVT, SWAP and XTRCT. None of them touches SR.
#include "cpu/cpu_state.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"
#include "machine/memory.h"

namespace {

// Long PC-relative forms and MOVA count from the long word holding the instruction.
inline uint32_t PcRelativeLongAddress(const BlockOp* op) { return (CpuState.PC & ~3u) + 4 + OpD8(op) * 4; }

}  // namespace

KESTROVA_HANDLER(MovImmediate) {
  Rn(op, r) = OpSImm8(op);
  NextInstruction();
}

// PC is the address of this instruction, and the base is PC + 4 without the rounding that the long
// form does. At 0x8C010002 a displacement of 1 reads the word at 0x8C010008.
KESTROVA_HANDLER(MovWordLoadPcRelative) {
  uint32_t value = SignExtend16(ReadWord(CpuState.PC + 4 + OpD8(op) * 2));
  Rn(op, r) = value;
  NextInstruction();
}

// The base is rounded down to a long word, so an instruction at 0x8C010000 and one at 0x8C010002
// with the same displacement read the same constant; with displacement 1 that is 0x8C010008.
KESTROVA_HANDLER(MovLongLoadPcRelative) {
  uint32_t value = ReadLongWord(PcRelativeLongAddress(op));
  Rn(op, r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovRegister) {
  Rn(op, r) = Rm(op, r);
  NextInstruction();
}

// The whole register is passed on; the stored byte is its low one.
KESTROVA_HANDLER(MovByteStore) {
  WriteByte(Rn(op, r), Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovWordStore) {
  WriteWord(Rn(op, r), Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovLongStore) {
  WriteLongWord(Rn(op, r), Rm(op, r));
  NextInstruction();
}

// Byte and word loads fill the whole register with the sign: 0x80 arrives as 0xFFFFFF80. Code that
// wants the unsigned value follows with EXTU.
KESTROVA_HANDLER(MovByteLoad) {
  uint32_t value = SignExtend8(ReadByte(Rm(op, r)));
  Rn(op, r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordLoad) {
  uint32_t value = SignExtend16(ReadWord(Rm(op, r)));
  Rn(op, r) = value;
  NextInstruction();
}

// The read ends before Rn is written, so with m = n the old register value is the address and the
// loaded value replaces it.
KESTROVA_HANDLER(MovLongLoad) {
  uint32_t value = ReadLongWord(Rm(op, r));
  Rn(op, r) = value;
  NextInstruction();
}

// @-Rn: the source is read before Rn moves, so with m = n the old Rn is stored.
KESTROVA_HANDLER(MovByteStorePreDecrement) {
  uint32_t& rn = Rn(op, r);
  // The write uses the lowered address while Rn still has its old value; the register moves only
  // afterwards. Rn = 0x1000 stores at 0x0FFF and ends as 0x0FFF.
  WriteByte(rn - 1, Rm(op, r));
  rn -= 1;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordStorePreDecrement) {
  uint32_t& rn = Rn(op, r);
  WriteWord(rn - 2, Rm(op, r));
  rn -= 2;
  NextInstruction();
}

KESTROVA_HANDLER(MovLongStorePreDecrement) {
  uint32_t& rn = Rn(op, r);
  WriteLongWord(rn - 4, Rm(op, r));
  rn -= 4;
  NextInstruction();
}

// @Rm+: with m = n the loaded value wins and there is no increment.
KESTROVA_HANDLER(MovByteLoadPostIncrement) {
  uint32_t m = OpM(op), n = OpN(op);
  uint32_t value = SignExtend8(ReadByte(r[m]));
  r[n] = value;
  if (m != n) r[m] += 1;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordLoadPostIncrement) {
  uint32_t m = OpM(op), n = OpN(op);
  uint32_t value = SignExtend16(ReadWord(r[m]));
  r[n] = value;
  if (m != n) r[m] += 2;
  NextInstruction();
}

KESTROVA_HANDLER(MovLongLoadPostIncrement) {
  uint32_t m = OpM(op), n = OpN(op);
  uint32_t value = ReadLongWord(r[m]);
  r[n] = value;
  // Reached with the loaded value already in r[n]; without the test, m = n would add 4 to that
  // value.
  if (m != n) r[m] += 4;
  NextInstruction();
}

// The .B and .W forms with R0 take their base register from bits 7-4.
KESTROVA_HANDLER(MovByteStoreDisplacement) {
  WriteByte(Rm(op, r) + OpD4(op), R0(r));
  NextInstruction();
}

// The four-bit displacement counts words, so it reaches 0 to 30 bytes past the base.
KESTROVA_HANDLER(MovWordStoreDisplacement) {
  WriteWord(Rm(op, r) + OpD4(op) * 2, R0(r));
  NextInstruction();
}

// Unlike the byte and word forms, this one has room for both registers: Rn is the base and Rm the
// source. The displacement counts long words and reaches 60 bytes.
KESTROVA_HANDLER(MovLongStoreDisplacement) {
  WriteLongWord(Rn(op, r) + OpD4(op) * 4, Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovByteLoadDisplacement) {
  uint32_t value = SignExtend8(ReadByte(Rm(op, r) + OpD4(op)));
  R0(r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordLoadDisplacement) {
  uint32_t value = SignExtend16(ReadWord(Rm(op, r) + OpD4(op) * 2));
  R0(r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovLongLoadDisplacement) {
  uint32_t value = ReadLongWord(Rm(op, r) + OpD4(op) * 4);
  Rn(op, r) = value;
  NextInstruction();
}

// R0 is an unscaled byte offset in the indexed forms, whatever the size of the access. The sum
// wraps at 32 bits, so a negative R0 reaches below the base.
KESTROVA_HANDLER(MovByteStoreIndexed) {
  WriteByte(Rn(op, r) + R0(r), Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovWordStoreIndexed) {
  WriteWord(Rn(op, r) + R0(r), Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovLongStoreIndexed) {
  WriteLongWord(Rn(op, r) + R0(r), Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(MovByteLoadIndexed) {
  uint32_t value = SignExtend8(ReadByte(Rm(op, r) + R0(r)));
  Rn(op, r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordLoadIndexed) {
  uint32_t value = SignExtend16(ReadWord(Rm(op, r) + R0(r)));
  Rn(op, r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovLongLoadIndexed) {
  uint32_t value = ReadLongWord(Rm(op, r) + R0(r));
  Rn(op, r) = value;
  NextInstruction();
}

// The GBR forms always use R0 for the data. Their eight-bit displacement is scaled by the access
// size and reaches 255 bytes here, 510 for words and 1020 for long words.
KESTROVA_HANDLER(MovByteStoreGbr) {
  WriteByte(CpuState.GBR + OpD8(op), R0(r));
  NextInstruction();
}

KESTROVA_HANDLER(MovWordStoreGbr) {
  WriteWord(CpuState.GBR + OpD8(op) * 2, R0(r));
  NextInstruction();
}

KESTROVA_HANDLER(MovLongStoreGbr) {
  WriteLongWord(CpuState.GBR + OpD8(op) * 4, R0(r));
  NextInstruction();
}

KESTROVA_HANDLER(MovByteLoadGbr) {
  uint32_t value = SignExtend8(ReadByte(CpuState.GBR + OpD8(op)));
  R0(r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovWordLoadGbr) {
  uint32_t value = SignExtend16(ReadWord(CpuState.GBR + OpD8(op) * 2));
  R0(r) = value;
  NextInstruction();
}

KESTROVA_HANDLER(MovLongLoadGbr) {
  uint32_t value = ReadLongWord(CpuState.GBR + OpD8(op) * 4);
  R0(r) = value;
  NextInstruction();
}

// Yields the address itself and reads no memory; MovLongLoadPcRelative with the same displacement
// would load from that address.
KESTROVA_HANDLER(Mova) {
  R0(r) = PcRelativeLongAddress(op);
  NextInstruction();
}

// Relies on T being kept as exactly 0 or 1, since it is copied without a mask.
KESTROVA_HANDLER(Movt) {
  Rn(op, r) = CpuState.T;
  NextInstruction();
}

KESTROVA_HANDLER(SwapByte) {
  uint32_t m = Rm(op, r);
  // Only the two low bytes trade places: 0x11223344 becomes 0x11224433.
  Rn(op, r) = (m & 0xFFFF0000u) | ((m & 0xFF) << 8) | ((m >> 8) & 0xFF);
  NextInstruction();
}

// Trades the halves, so 0x11223344 becomes 0x33441122. The copy in m keeps both shifts on the old
// value when m = n.
KESTROVA_HANDLER(SwapWord) {
  uint32_t m = Rm(op, r);
  Rn(op, r) = (m << 16) | (m >> 16);
  NextInstruction();
}

KESTROVA_HANDLER(Xtrct) {
  uint32_t& rn = Rn(op, r);
  // Takes the middle 32 bits of the pair Rm:Rn. Rm = 0x55667788 and Rn = 0x11223344 give
  // 0x77881122; with m = n the result is that of SwapWord.
  rn = (rn >> 16) | (Rm(op, r) << 16);
  NextInstruction();
}
