// MOV family, MOVA, MOVT, SWAP and XTRCT. None of them touches SR.
#include "cpu/cpu_state.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"
#include "machine/memory.h"

namespace {

// Long PC-relative forms and MOVA count from the long word holding the instruction.
inline uint32_t PcRelativeLongAddress() { return (CpuState.PC & ~3u) + 4 + OpD8() * 4; }

}  // namespace

void MovImmediate() {
  Rn() = OpSImm8();
  NextInstruction();
}

// The address must be formed before NextInstruction moves PC. Unlike the long form, PC is not
// rounded down: with PC = 0x1002 and a displacement of 3 the word comes from 0x1002 + 4 + 6 =
// 0x100C.
void MovWordLoadPcRelative() {
  uint32_t value = SignExtend16(ReadWord(CpuState.PC + 4 + OpD8() * 2));
  Rn() = value;
  NextInstruction();
}

void MovLongLoadPcRelative() {
  // With PC = 0x1002 and a displacement of 3 this reads 0x1000 + 4 + 12 = 0x1010; an instruction
  // at 0x1000 reads the same long word.
  uint32_t value = ReadLongWord(PcRelativeLongAddress());
  Rn() = value;
  NextInstruction();
}

void MovRegister() {
  Rn() = Rm();
  NextInstruction();
}

void MovByteStore() {
  WriteByte(Rn(), Rm());
  NextInstruction();
}

void MovWordStore() {
  WriteWord(Rn(), Rm());
  NextInstruction();
}

void MovLongStore() {
  WriteLongWord(Rn(), Rm());
  NextInstruction();
}

void MovByteLoad() {
  // The read finishes before Rn is written, so with m = n the loaded value replaces the address. A
  // byte of 0x80 becomes 0xFFFFFF80.
  uint32_t value = SignExtend8(ReadByte(Rm()));
  Rn() = value;
  NextInstruction();
}

void MovWordLoad() {
  uint32_t value = SignExtend16(ReadWord(Rm()));
  Rn() = value;
  NextInstruction();
}

void MovLongLoad() {
  uint32_t value = ReadLongWord(Rm());
  Rn() = value;
  NextInstruction();
}

// @-Rn: the source is read before Rn moves, so with m = n the old Rn is stored.
void MovByteStorePreDecrement() {
  uint32_t& rn = Rn();
  WriteByte(rn - 1, Rm());
  rn -= 1;
  NextInstruction();
}

void MovWordStorePreDecrement() {
  uint32_t& rn = Rn();
  // The address is the already lowered one: Rn = 0x1000 stores at 0xFFE and ends as 0xFFE. The
  // subtraction is unsigned, so it wraps below zero.
  WriteWord(rn - 2, Rm());
  rn -= 2;
  NextInstruction();
}

void MovLongStorePreDecrement() {
  uint32_t& rn = Rn();
  WriteLongWord(rn - 4, Rm());
  rn -= 4;
  NextInstruction();
}

// @Rm+: with m = n the loaded value wins and there is no increment.
void MovByteLoadPostIncrement() {
  uint32_t m = OpM(), n = OpN();
  uint32_t value = SignExtend8(ReadByte(Reg(m)));
  Reg(n) = value;
  if (m != n) Reg(m) += 1;
  NextInstruction();
}

void MovWordLoadPostIncrement() {
  // Register numbers are kept instead of references because the increment depends on whether both
  // name the same register.
  uint32_t m = OpM(), n = OpN();
  uint32_t value = SignExtend16(ReadWord(Reg(m)));
  Reg(n) = value;
  if (m != n) Reg(m) += 2;
  NextInstruction();
}

void MovLongLoadPostIncrement() {
  uint32_t m = OpM(), n = OpN();
  uint32_t value = ReadLongWord(Reg(m));
  Reg(n) = value;
  if (m != n) Reg(m) += 4;
  NextInstruction();
}

// The .B and .W forms with R0 take their base register from bits 7-4.
void MovByteStoreDisplacement() {
  WriteByte(Rm() + OpD4(), R0());
  NextInstruction();
}

void MovWordStoreDisplacement() {
  // The displacement counts words, so 3 means 6 bytes past Rm.
  WriteWord(Rm() + OpD4() * 2, R0());
  NextInstruction();
}

// This form encodes both registers, so the base is Rn and the data comes from Rm, where the
// narrower stores use Rm as base and R0 as data.
void MovLongStoreDisplacement() {
  WriteLongWord(Rn() + OpD4() * 4, Rm());
  NextInstruction();
}

void MovByteLoadDisplacement() {
  uint32_t value = SignExtend8(ReadByte(Rm() + OpD4()));
  R0() = value;
  NextInstruction();
}

void MovWordLoadDisplacement() {
  uint32_t value = SignExtend16(ReadWord(Rm() + OpD4() * 2));
  R0() = value;
  NextInstruction();
}

void MovLongLoadDisplacement() {
  uint32_t value = ReadLongWord(Rm() + OpD4() * 4);
  Rn() = value;
  NextInstruction();
}

void MovByteStoreIndexed() {
  WriteByte(Rn() + R0(), Rm());
  NextInstruction();
}

void MovWordStoreIndexed() {
  // R0 is a byte offset here and is not scaled by the access width, unlike the displacements.
  WriteWord(Rn() + R0(), Rm());
  NextInstruction();
}

void MovLongStoreIndexed() {
  WriteLongWord(Rn() + R0(), Rm());
  NextInstruction();
}

void MovByteLoadIndexed() {
  uint32_t value = SignExtend8(ReadByte(Rm() + R0()));
  Rn() = value;
  NextInstruction();
}

void MovWordLoadIndexed() {
  uint32_t value = SignExtend16(ReadWord(Rm() + R0()));
  Rn() = value;
  NextInstruction();
}

void MovLongLoadIndexed() {
  uint32_t value = ReadLongWord(Rm() + R0());
  Rn() = value;
  NextInstruction();
}

void MovByteStoreGbr() {
  WriteByte(CpuState.GBR + OpD8(), R0());
  NextInstruction();
}

void MovWordStoreGbr() {
  // The displacement is scaled by the access width, so 5 reaches GBR + 10.
  WriteWord(CpuState.GBR + OpD8() * 2, R0());
  NextInstruction();
}

void MovLongStoreGbr() {
  WriteLongWord(CpuState.GBR + OpD8() * 4, R0());
  NextInstruction();
}

void MovByteLoadGbr() {
  uint32_t value = SignExtend8(ReadByte(CpuState.GBR + OpD8()));
  R0() = value;
  NextInstruction();
}

void MovWordLoadGbr() {
  uint32_t value = SignExtend16(ReadWord(CpuState.GBR + OpD8() * 2));
  R0() = value;
  NextInstruction();
}

void MovLongLoadGbr() {
  uint32_t value = ReadLongWord(CpuState.GBR + OpD8() * 4);
  R0() = value;
  NextInstruction();
}

// Only the address is computed and memory is not read. It uses the same formula as the long
// PC-relative load, so R0 then points at the long word which that load would fetch.
void Mova() {
  R0() = PcRelativeLongAddress();
  NextInstruction();
}

void Movt() {
  Rn() = CpuState.T;
  NextInstruction();
}

void SwapByte() {
  uint32_t m = Rm();
  // The upper half comes from Rm, not from the old Rn: Rm = 0x11223344 gives 0x11224433.
  Rn() = (m & 0xFFFF0000u) | ((m & 0xFF) << 8) | ((m >> 8) & 0xFF);
  NextInstruction();
}

void SwapWord() {
  uint32_t m = Rm();
  // 0x11223344 becomes 0x33441122.
  Rn() = (m << 16) | (m >> 16);
  NextInstruction();
}

void Xtrct() {
  uint32_t& rn = Rn();
  // Takes the middle 32 bits of Rm:Rn: Rm = 0xAABBCCDD and Rn = 0x11223344 give 0xCCDD1122. Both
  // halves are read before the assignment, so m = n swaps the halves of the register.
  rn = (rn >> 16) | (Rm() << 16);
  NextInstruction();
}
