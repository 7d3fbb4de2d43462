/*
 * Checks the SH-4 instructions that add, subtract, compare, extend, combine, test and shift, with
 * most rows chosen at the edges where sign, carry or count handling goes wrong. Instructions that
 * work on registers are written as table rows and handed to RunRegisterCases. Those that read and
 * write a byte in memory have their own loops, which set up CpuState and the byte, load one
 * instruction word, step once and compare. The T flag is part of each expectation, whether the
 * instruction sets it or must leave it alone.
 */
#include "tests/cpu/cpu_test_fixture.h"

namespace {

using ArithmeticLogicTest = CpuTest;

// ADDC and SUBC use T as carry or borrow in and out, ADDV and SUBV set it on signed overflow, DT
// sets it when the count reaches zero, and ADD, SUB and NEG leave it as it was. The carry must
// come from the full sum: 0 - 0xFFFFFFFF - 1 gives 0 and still borrows, which is lost if the
// operand and T are first added in 32 bits.
TEST_F(ArithmeticLogicTest, AdditionSubtractionAndNegation) {
  // A row holds the word, the destination and source values, T before, the expected destination
  // and the expected T. Two more numbers name the destination and source registers when they are
  // not R1 and R2: 1, 1 for one register used twice, 0, 0 for the immediate forms on R0.
  RunRegisterCases({
      {"ADD wraps, T kept", 0x312C, 0xFFFFFFFF, 2, 1, 1, 1},
      {"ADD #-1", 0x71FF, 5, 0, 0, 4, 0},
      {"ADD #0x7F", 0x717F, 0xFFFFFF81, 0, 0, 0, 0},
      {"ADDC -1 + 0 + T", 0x312E, 0xFFFFFFFF, 0, 1, 0, 1},
      {"ADDC -1 + 1 + T", 0x312E, 0xFFFFFFFF, 1, 1, 1, 1},
      {"ADDC no carry", 0x312E, 1, 2, 0, 3, 0},
      {"ADDC carry without T", 0x312E, 0x80000000, 0x80000000, 0, 0, 1},
      {"ADDC R1,R1", 0x311E, 0x80000001, 0, 1, 3, 1, 1, 1},
      {"ADDV 0x7FFFFFFF + 1", 0x312F, 0x7FFFFFFF, 1, 0, 0x80000000, 1},
      {"ADDV -1 + 1", 0x312F, 0xFFFFFFFF, 1, 1, 0, 0},
      {"ADDV min + min", 0x312F, 0x80000000, 0x80000000, 0, 0, 1},
      {"ADDV -1 + min", 0x312F, 0xFFFFFFFF, 0x80000000, 0, 0x7FFFFFFF, 1},
      {"SUB", 0x3128, 3, 5, 1, 0xFFFFFFFE, 1},
      {"SUB R1,R1", 0x3118, 0x1234, 0, 0, 0, 0, 1, 1},
      {"SUBC 0 - 0 - T", 0x312A, 0, 0, 1, 0xFFFFFFFF, 1},
      {"SUBC 5 - 3 - T", 0x312A, 5, 3, 1, 1, 0},
      {"SUBC 0 - 1", 0x312A, 0, 1, 0, 0xFFFFFFFF, 1},
      {"SUBC 1 - 0 - T", 0x312A, 1, 0, 1, 0, 0},
      {"SUBC 0 - 0xFFFFFFFF - T", 0x312A, 0, 0xFFFFFFFF, 1, 0, 1},
      {"SUBV min - 1", 0x312B, 0x80000000, 1, 0, 0x7FFFFFFF, 1},
      {"SUBV max - (-1)", 0x312B, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0x80000000, 1},
      {"SUBV 0 - min", 0x312B, 0, 0x80000000, 0, 0x80000000, 1},
      {"SUBV 5 - 3", 0x312B, 5, 3, 1, 2, 0},
      {"SUBV -1 - min", 0x312B, 0xFFFFFFFF, 0x80000000, 1, 0x7FFFFFFF, 0},
      {"NEG 1", 0x612B, 0, 1, 1, 0xFFFFFFFF, 1},
      {"NEG min", 0x612B, 0, 0x80000000, 0, 0x80000000, 0},
      {"NEGC 0, T = 0", 0x612A, 7, 0, 0, 0, 0},
      {"NEGC 0, T = 1", 0x612A, 7, 0, 1, 0xFFFFFFFF, 1},
      {"NEGC 1, T = 0", 0x612A, 7, 1, 0, 0xFFFFFFFF, 1},
      {"NEGC -1, T = 1", 0x612A, 7, 0xFFFFFFFF, 1, 0, 1},
      {"DT 1", 0x4110, 1, 0, 0, 0, 1},
      {"DT 0", 0x4110, 0, 0, 1, 0xFFFFFFFF, 0},
      {"DT 2", 0x4110, 2, 0, 1, 1, 0},
  });
}

// Each row starts with T opposite to the expected result, so a compare that fails to write T is
// caught, and expects the first operand back unchanged. HS and HI compare unsigned, GE and GT
// signed. CMP/STR needs just one equal byte in the same position: 0x12345678 and 0xAB34CDEF share
// 0x34.
TEST_F(ArithmeticLogicTest, ComparesWriteOnlyT) {
  RunRegisterCases({
      {"CMP/EQ #-128 on 0xFFFFFF80", 0x8880, 0xFFFFFF80, 0, 0, 0xFFFFFF80, 1, 0, 0},
      {"CMP/EQ #-128 on 0x80", 0x8880, 0x80, 0, 1, 0x80, 0, 0, 0},
      {"CMP/EQ equal", 0x3120, 9, 9, 0, 9, 1},
      {"CMP/EQ differ", 0x3120, 9, 8, 1, 9, 0},
      {"CMP/HS 1 >= -1 unsigned", 0x3122, 1, 0xFFFFFFFF, 1, 1, 0},
      {"CMP/HS equal", 0x3122, 5, 5, 0, 5, 1},
      {"CMP/GE 1 >= -1", 0x3123, 1, 0xFFFFFFFF, 0, 1, 1},
      {"CMP/GE min >= max", 0x3123, 0x80000000, 0x7FFFFFFF, 1, 0x80000000, 0},
      {"CMP/GE equal", 0x3123, 5, 5, 0, 5, 1},
      {"CMP/HI equal", 0x3126, 5, 5, 1, 5, 0},
      {"CMP/HI -1 > 1 unsigned", 0x3126, 0xFFFFFFFF, 1, 0, 0xFFFFFFFF, 1},
      {"CMP/GT equal", 0x3127, 5, 5, 1, 5, 0},
      {"CMP/GT 0 > -1", 0x3127, 0, 0xFFFFFFFF, 0, 0, 1},
      {"CMP/PZ 0", 0x4111, 0, 0, 0, 0, 1},
      {"CMP/PZ min", 0x4111, 0x80000000, 0, 1, 0x80000000, 0},
      {"CMP/PL 0", 0x4115, 0, 0, 1, 0, 0},
      {"CMP/PL 1", 0x4115, 1, 0, 0, 1, 1},
      {"CMP/PL min", 0x4115, 0x80000000, 0, 1, 0x80000000, 0},
      {"CMP/STR bits 23-16 equal", 0x212C, 0x12345678, 0xAB34CDEF, 0, 0x12345678, 1},
      {"CMP/STR no byte equal", 0x212C, 0x12345678, 0xAB35CDEF, 1, 0x12345678, 0},
      {"CMP/STR bits 7-0 equal", 0x212C, 0x11111178, 0x22222278, 0, 0x11111178, 1},
      {"CMP/STR bits 31-24 equal", 0x212C, 0x12000000, 0x12FFFFFF, 0, 0x12000000, 1},
  });
}

// The bits above the source byte or word must be ignored: 0x12345680 extends to 0xFFFFFF80 from
// its low byte alone. T keeps its value.
TEST_F(ArithmeticLogicTest, SignAndZeroExtension) {
  RunRegisterCases({
      {"EXTS.B 0x80", 0x612E, 0, 0x12345680, 0, 0xFFFFFF80, 0},
      {"EXTS.B 0x7F", 0x612E, 0, 0xFFFFFF7F, 1, 0x7F, 1},
      {"EXTS.W 0x8000", 0x612F, 0, 0x00018000, 0, 0xFFFF8000, 0},
      {"EXTS.W 0x7FFF", 0x612F, 0, 0xFFFF7FFF, 0, 0x7FFF, 0},
      {"EXTU.B", 0x612C, 0, 0xFFFFFF80, 0, 0x80, 0},
      {"EXTU.W", 0x612D, 0, 0xFFFF8001, 1, 0x8001, 1},
  });
}

// Immediates are zero-extended here, unlike those of ADD and CMP/EQ. A sign-extended 0x80 would
// leave 0xFFFFFF80 after AND and make TST find bits in 0xFFFFFF7F. Only TST writes T.
TEST_F(ArithmeticLogicTest, LogicOnRegistersAndImmediates) {
  RunRegisterCases({
      {"AND", 0x2129, 0xFF00FF00, 0x0FF00FF0, 1, 0x0F000F00, 1},
      {"AND #0x0F clears bits 31-4", 0xC90F, 0xFFFFFFFF, 0, 0, 0x0F, 0, 0, 0},
      {"AND #0x80 is not sign-extended", 0xC980, 0xFFFFFFFF, 0, 0, 0x80, 0, 0, 0},
      {"OR", 0x212B, 0xF0000000, 0x0000000F, 0, 0xF000000F, 0},
      {"OR #0x80", 0xCB80, 0x12340001, 0, 0, 0x12340081, 0, 0, 0},
      {"XOR", 0x212A, 0xFFFF0000, 0xF0F0F0F0, 0, 0x0F0FF0F0, 0},
      {"XOR #0xFF", 0xCAFF, 0x0000FF00, 0, 1, 0x0000FFFF, 1, 0, 0},
      {"NOT", 0x6127, 0, 0x0F0F0F0F, 0, 0xF0F0F0F0, 0},
      {"TST zero", 0x2128, 0xF0, 0x0F, 0, 0xF0, 1},
      {"TST non-zero", 0x2128, 0xF0, 0x10, 1, 0xF0, 0},
      {"TST #0x80 zero-extends", 0xC880, 0xFFFFFF7F, 0, 0, 0xFFFFFF7F, 1, 0, 0},
      {"TST #0x80 hit", 0xC880, 0x80, 0, 1, 0x80, 0, 0, 0},
  });
}

// The operand is the byte at GBR + R0. TST.B writes T and leaves the byte alone; the other three
// change the byte and keep T.
TEST_F(ArithmeticLogicTest, ByteLogicThroughGbrAndR0) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint8_t Before, After;
    uint32_t TBefore, TAfter;
  };
  const Case cases[] = {
      {"TST.B #0x80 zero", 0xCC80, 0x7F, 0x7F, 0, 1}, {"TST.B #0x80 set", 0xCC80, 0x80, 0x80, 1, 0},
      {"AND.B #0x0F", 0xCD0F, 0xF5, 0x05, 1, 1},      {"OR.B #0x80", 0xCF80, 0x01, 0x81, 0, 0},
      {"XOR.B #0xFF", 0xCEFF, 0x0F, 0xF0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fill has to come before the operand is written, or it would overwrite it. The 0x5A
    // neighbours then reveal an access wider than a byte.
    FillBytes(DataAddress, 8, 0x5A);
    WriteByte(DataAddress + 3, c.Before);
    CpuState.GBR = DataAddress;
    Reg(0) = 3;
    CpuState.T = c.TBefore;
    LoadProgram(CodeAddress, {c.Word});
    StepInstruction();
    EXPECT_HEX(ReadByte(DataAddress + 3), c.After);
    EXPECT_HEX(ReadByte(DataAddress + 2), 0x5A);
    EXPECT_HEX(ReadByte(DataAddress + 4), 0x5A);
    EXPECT_EQ(CpuState.T, c.TAfter);
    // R0 is only the index here, so the result must not land in it as it does in the register
    // forms.
    EXPECT_HEX(Reg(0), 3);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

// T reports whether the byte was zero before the write, and bit 7 is set either way: 0x05 becomes
// 0x85 with T = 0.
TEST_F(ArithmeticLogicTest, TasSetsBitSevenAndReportsItself) {
  const struct {
    uint8_t Before, After;
    uint32_t T;
  } cases[] = {{0x00, 0x80, 1}, {0x05, 0x85, 0}, {0x80, 0x80, 0}};
  for (const auto& c : cases) {
    // The cast prints a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(int(c.Before));
    WriteByte(DataAddress, c.Before);
    WriteByte(DataAddress + 1, 0x33);
    Reg(1) = DataAddress;
    // Starts T at the wrong value so that the instruction has to write it.
    CpuState.T = 1 - c.T;
    LoadProgram(CodeAddress, {0x411B});  // TAS.B @R1
    StepInstruction();
    EXPECT_HEX(ReadByte(DataAddress), c.After);
    EXPECT_HEX(ReadByte(DataAddress + 1), 0x33);
    EXPECT_EQ(CpuState.T, c.T);
    EXPECT_HEX(Reg(1), DataAddress);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
  EXPECT_TRUE(DebugListContains("*TAS.B instruction may give incorrect results"));
}

// SHAD and SHLD take the direction from the count's sign and the distance from its low five bits.
// A negative count shifts right by 32 minus those bits: 0xFFFFFFDF (-33) has 31 there and shifts
// by 1, while -32 has 0 and shifts by all 32, which a plain 32-bit C++ shift leaves undefined. +32
// also has 0 there but shifts by nothing. Neither writes T, nor do the fixed shifts by 2, 8 and
// 16.
TEST_F(ArithmeticLogicTest, ShiftsAndRotates) {
  RunRegisterCases({
      {"SHLL", 0x4100, 0x80000001, 0, 0, 2, 1},
      {"SHAL", 0x4120, 0x40000000, 0, 1, 0x80000000, 0},
      {"SHLR", 0x4101, 0x80000001, 0, 0, 0x40000000, 1},
      {"SHAR negative", 0x4121, 0x80000001, 0, 0, 0xC0000000, 1},
      {"SHAR positive", 0x4121, 0x40000000, 0, 1, 0x20000000, 0},
      {"SHLL2 keeps T", 0x4108, 0xC0000001, 0, 1, 4, 1},
      {"SHLL8", 0x4118, 0x12345678, 0, 0, 0x34567800, 0},
      {"SHLL16", 0x4128, 0x12345678, 0, 0, 0x56780000, 0},
      {"SHLR2 is logical", 0x4109, 0x80000003, 0, 0, 0x20000000, 0},
      {"SHLR8", 0x4119, 0x80000000, 0, 1, 0x00800000, 1},
      {"SHLR16", 0x4129, 0x87654321, 0, 0, 0x00008765, 0},
      {"ROTL", 0x4104, 0x80000000, 0, 0, 1, 1},
      {"ROTL bit 31 clear", 0x4104, 0x40000001, 0, 1, 0x80000002, 0},
      {"ROTR", 0x4105, 1, 0, 0, 0x80000000, 1},
      {"ROTCL out", 0x4124, 0x80000000, 0, 0, 0, 1},
      {"ROTCL in", 0x4124, 0, 0, 1, 1, 0},
      {"ROTCR out", 0x4125, 1, 0, 0, 0, 1},
      {"ROTCR in", 0x4125, 0, 0, 1, 0x80000000, 0},
      {"SHAD -32 on negative", 0x412C, 0x80000000, 0xFFFFFFE0, 0, 0xFFFFFFFF, 0},
      {"SHAD -32 on positive", 0x412C, 0x7FFFFFFF, 0xFFFFFFE0, 1, 0, 1},
      {"SHAD -1", 0x412C, 0x80000000, 0xFFFFFFFF, 0, 0xC0000000, 0},
      {"SHAD -31", 0x412C, 0x80000000, 0xFFFFFFE1, 0, 0xFFFFFFFF, 0},
      {"SHAD +31", 0x412C, 1, 31, 0, 0x80000000, 0},
      {"SHAD +32 is a shift by 0", 0x412C, 0x12345678, 32, 0, 0x12345678, 0},
      {"SHAD -33 acts as -1", 0x412C, 0x80000000, 0xFFFFFFDF, 0, 0xC0000000, 0},
      {"SHLD -32", 0x412D, 0x80000000, 0xFFFFFFE0, 0, 0, 0},
      {"SHLD -1", 0x412D, 0x80000000, 0xFFFFFFFF, 1, 0x40000000, 1},
      {"SHLD -31", 0x412D, 0x80000000, 0xFFFFFFE1, 0, 1, 0},
      {"SHLD +4", 0x412D, 1, 4, 0, 0x10, 0},
      {"SHLD +36 shifts by 4", 0x412D, 1, 36, 0, 0x10, 0},
      {"SHAD R1,R1", 0x411C, 4, 0, 0, 0x40, 0, 1, 1},
      {"SHLD R1,R1 by -2", 0x411D, 0xFFFFFFFE, 0, 0, 0x3FFFFFFF, 0, 1, 1},
  });
}

}  // namespace
