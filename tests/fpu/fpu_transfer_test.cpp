// FMOV in single and pair form, FPUL/FPSCR transfers, sign operations, bank and size
// switches, FTRV.
#include <vector>

#include "tests/fpu/fpu_test.h"

namespace {

using FpuTransferTest = FpuTest;

TEST_F(FpuTransferTest, SingleMovesFollowSzAloneEvenInDoubleMode) {
  // GCC's -m4 code moves single words with FMOV.S while PR = 1 and SZ = 0.
  for (uint32_t fpscr : {0u, PR}) {
    SCOPED_TRACE(fpscr);
    CpuState.FPSCR = fpscr;
    Reg(0) = 4;
    Reg(4) = DataAddress;
    Reg(5) = DataAddress + 0x100;
    WriteLongWord(DataAddress, 0x11111111);
    WriteLongWord(DataAddress + 4, 0x22222222);
    WriteLongWord(DataAddress + 8, 0x33333333);
    for (int k = 0; k < 16; ++k) FR(k) = 0;

    Execute(Word(0xF008, 3, 4));  // FMOV.S @R4,FR3
    EXPECT_HEX(FR(3), 0x11111111);
    Execute(Word(0xF009, 5, 4));  // FMOV.S @R4+,FR5
    EXPECT_HEX(FR(5), 0x11111111);
    EXPECT_HEX(Reg(4), DataAddress + 4);
    Execute(Word(0xF006, 6, 4));  // FMOV.S @(R0,R4),FR6: R4 + 4
    EXPECT_HEX(FR(6), 0x33333333);
    EXPECT_HEX(FR(7), 0u);        // a single word, not a pair
    Execute(Word(0xF00C, 7, 6));  // FMOV FR6,FR7
    EXPECT_HEX(FR(7), 0x33333333);
    EXPECT_HEX(FR(6), 0x33333333);

    Execute(Word(0xF00A, 5, 3));  // FMOV.S FR3,@R5
    EXPECT_HEX(ReadLongWord(DataAddress + 0x100), 0x11111111);
    Execute(Word(0xF00B, 5, 6));  // FMOV.S FR6,@-R5
    EXPECT_HEX(Reg(5), DataAddress + 0xFC);
    EXPECT_HEX(ReadLongWord(DataAddress + 0xFC), 0x33333333);
    EXPECT_HEX(ReadLongWord(DataAddress + 0xF8), 0u);
    Execute(Word(0xF007, 5, 7));  // FMOV.S FR7,@(R0,R5): R5 + 4
    EXPECT_HEX(ReadLongWord(DataAddress + 0x100), 0x33333333);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
    EXPECT_HEX(CpuState.FPSCR, fpscr);
  }
}

// With SZ = 1 the even register of a pair goes with the lower address, FR2p at a and
// FR2p+1 at a + 4, in the FR bank (DR) and the XF bank (XD) alike.
TEST_F(FpuTransferTest, PairMovesPutTheEvenRegisterAtTheLowerAddress) {
  constexpr uint32_t Base = DataAddress + 0x40;
  struct Case {
    const char* Name;
    uint16_t Word;
    bool Store, Xd;
    uint32_t Pair, Address, BaseAfter;
  } cases[] = {
      {"FMOV @R4,DR2", Word(0xF008, 2, 4), false, false, 2, Base, Base},
      {"FMOV @R4,XD6", Word(0xF008, 7, 4), false, true, 6, Base, Base},
      {"FMOV @R4+,DR0", Word(0xF009, 0, 4), false, false, 0, Base, Base + 8},
      {"FMOV @R4+,XD14", Word(0xF009, 15, 4), false, true, 14, Base, Base + 8},
      {"FMOV @(R0,R4),DR10", Word(0xF006, 10, 4), false, false, 10, Base + 0x10, Base},
      {"FMOV @(R0,R4),XD2", Word(0xF006, 3, 4), false, true, 2, Base + 0x10, Base},
      {"FMOV DR2,@R4", Word(0xF00A, 4, 2), true, false, 2, Base, Base},
      {"FMOV XD8,@R4", Word(0xF00A, 4, 9), true, true, 8, Base, Base},
      {"FMOV DR4,@-R4", Word(0xF00B, 4, 4), true, false, 4, Base - 8, Base - 8},
      {"FMOV XD12,@-R4", Word(0xF00B, 4, 13), true, true, 12, Base - 8, Base - 8},
      {"FMOV DR14,@(R0,R4)", Word(0xF007, 4, 14), true, false, 14, Base + 0x10, Base},
      {"FMOV XD0,@(R0,R4)", Word(0xF007, 4, 1), true, true, 0, Base + 0x10, Base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = SZ;
    Reg(0) = 0x10;
    Reg(4) = Base;
    for (uint32_t a = Base - 8; a < Base + 0x18; a += 4) WriteLongWord(a, 0);
    for (int k = 0; k < 16; ++k) FR(k) = XF(k) = 0x5A5A0000 | k;
    uint32_t& even = c.Xd ? XF(int(c.Pair)) : FR(int(c.Pair));
    uint32_t& odd = c.Xd ? XF(int(c.Pair) + 1) : FR(int(c.Pair) + 1);
    if (c.Store) {
      even = 0xAAAA0000;
      odd = 0xBBBB0001;
    } else {
      WriteLongWord(c.Address, 0xAAAA0000);
      WriteLongWord(c.Address + 4, 0xBBBB0001);
    }
    Execute(c.Word);
    EXPECT_HEX(even, 0xAAAA0000);
    EXPECT_HEX(odd, 0xBBBB0001);
    EXPECT_HEX(ReadLongWord(c.Address), 0xAAAA0000);
    EXPECT_HEX(ReadLongWord(c.Address + 4), 0xBBBB0001);
    EXPECT_HEX(Reg(4), c.BaseAfter);
    // The pair of the other bank is untouched.
    uint32_t& otherEven = c.Xd ? FR(int(c.Pair)) : XF(int(c.Pair));
    EXPECT_HEX(otherEven, 0x5A5A0000 | c.Pair);
  }

  // A vertex {x, y, z, w} loaded as console code does: fmov.d @r0+,dr0; fmov.d @r0+,dr2
  // gives x in FR0 and w in FR3.
  CpuState.FPSCR = SZ;
  const float vertex[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) WriteLongWord(DataAddress + 4 * i, Bits(vertex[i]));
  Reg(0) = DataAddress;
  Execute(0xF009);  // FMOV @R0+,DR0
  Execute(0xF209);  // FMOV @R0+,DR2
  for (int i = 0; i < 4; ++i) EXPECT_HEX(FR(i), Bits(vertex[i]));
}

// The register form copies both words in order, between the banks too.
TEST_F(FpuTransferTest, PairRegisterMovesCopyBothWords) {
  CpuState.FPSCR = SZ;
  XF(2) = 0xAAAA0002;
  XF(3) = 0xBBBB0003;
  Execute(Word(0xF00C, 6, 3));  // FMOV XD2,DR6
  EXPECT_HEX(FR(6), 0xAAAA0002);
  EXPECT_HEX(FR(7), 0xBBBB0003);
  Execute(Word(0xF00C, 9, 6));  // FMOV DR6,XD8
  EXPECT_HEX(XF(8), 0xAAAA0002);
  EXPECT_HEX(XF(9), 0xBBBB0003);
}

TEST_F(FpuTransferTest, FpulAndFpscrTransfers) {
  Execute(Word(0xF09D, 3));  // FLDI1 FR3
  Execute(Word(0xF01D, 3));  // FLDS FR3,FPUL
  Execute(Word(0x005A, 1));  // STS FPUL,R1
  EXPECT_HEX(Reg(1), 0x3F800000);

  Reg(1) = 0xC0490FDB;
  Execute(Word(0x405A, 1));  // LDS R1,FPUL
  Execute(Word(0xF00D, 2));  // FSTS FPUL,FR2
  EXPECT_HEX(FR(2), 0xC0490FDB);
  FR(2) = 0x12345678;
  Execute(Word(0xF08D, 2));  // FLDI0 FR2
  EXPECT_HEX(FR(2), 0u);

  Reg(1) = 0xFFFFFFFF;
  Execute(Word(0x406A, 1));  // LDS R1,FPSCR
  EXPECT_HEX(CpuState.FPSCR, 0x003FFFFF);
  CpuState.FPSCR = 0x00040001;
  for (uint16_t sts : {uint16_t(0x006A), uint16_t(0x007A)}) {
    Reg(2) = 0;
    Execute(Word(sts, 2));  // STS FPSCR,R2
    EXPECT_HEX(Reg(2), 0x00040001);
  }

  // The memory forms: STS.L pre-decrements, LDS.L post-increments.
  Reg(3) = DataAddress + 0x10;
  Execute(Word(0x4062, 3));  // STS.L FPSCR,@-R3
  EXPECT_HEX(Reg(3), DataAddress + 0x0C);
  EXPECT_HEX(ReadLongWord(DataAddress + 0x0C), 0x00040001);
  CpuState.FPUL = 0xCAFEF00D;
  Execute(Word(0x4052, 3));  // STS.L FPUL,@-R3
  EXPECT_HEX(ReadLongWord(DataAddress + 0x08), 0xCAFEF00D);
  WriteLongWord(DataAddress + 0x0C, 0xFFC80000);
  CpuState.FPUL = 0;
  Execute(Word(0x4056, 3));  // LDS.L @R3+,FPUL
  EXPECT_HEX(CpuState.FPUL, 0xCAFEF00D);
  Execute(Word(0x4066, 3));  // LDS.L @R3+,FPSCR
  EXPECT_HEX(CpuState.FPSCR, 0x00080000);
  EXPECT_HEX(Reg(3), DataAddress + 0x10);
  EXPECT_HEX(CpuState.PC, CodeAddress + 2);
}

TEST_F(FpuTransferTest, SignOperationsTouchOnlyTheSignBit) {
  struct Case {
    uint16_t Word;
    uint32_t Before, After;
  } cases[] = {
      {0xF05D, 0x80000000, 0x00000000},  // FABS -0
      {0xF04D, 0x3F800000, 0xBF800000},  // FNEG 1.0
      {0xF05D, 0xFFC00001, 0x7FC00001},  // FABS of a signalling NaN: no quieting
      {0xF04D, 0x7FBFFFFF, 0xFFBFFFFF},  // FNEG of a quiet NaN
      {0xF04D, 0x00000001, 0x80000001},  // denormals are not flushed, even with DN = 1
  };
  for (const Case& c : cases) {
    CpuState.FPSCR = DN | 0x1000;  // a set cause bit stays
    FR(5) = c.Before;
    Execute(Word(c.Word, 5));
    EXPECT_HEX(FR(5), c.After);
    EXPECT_HEX(CpuState.FPSCR, DN | 0x1000);
  }
}

// Whatever PR holds they change the sign of FRn as bits 11-8 name it: an odd n is the
// single GCC's -m4 code keeps there, an even n the sign of DRn.
TEST_F(FpuTransferTest, SignOperationsNameFrnInDoubleModeToo) {
  struct Case {
    const char* Name;
    uint16_t Word;
    int N;
    uint32_t Before, After;
  } cases[] = {
      {"FNEG FR1: -0 of +0", 0xF14D, 1, 0x00000000, 0x80000000},
      {"FNEG FR5: +0 of -0", 0xF54D, 5, 0x80000000, 0x00000000},
      {"FABS FR1: -0", 0xF15D, 1, 0x80000000, 0x00000000},
      {"FABS FR15: -1.5", 0xFF5D, 15, 0xBFC00000, 0x3FC00000},
      {"FNEG DR4: sign of FR4", 0xF44D, 4, 0x40000000, 0xC0000000},
      {"FABS DR14: sign of FR14", 0xFE5D, 14, 0xC0000000, 0x40000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = PR | DN;
    for (int k = 0; k < 16; ++k) FR(k) = 0x80000000 | k;
    FR(c.N) = c.Before;
    Execute(c.Word);
    for (int k = 0; k < 16; ++k) EXPECT_HEX(FR(k), k == c.N ? c.After : 0x80000000 | k);
    EXPECT_HEX(CpuState.FPSCR, PR | DN);
  }
}

TEST_F(FpuTransferTest, FrchgSwapsBanksAndFschgFlipsSizeOnlyInSingleMode) {
  FR(0) = 0x11111111;
  XF(0) = 0x22222222;
  Execute(0xFBFD);  // FRCHG
  EXPECT_HEX(CpuState.FPSCR, FRBIT);
  EXPECT_HEX(XF(0), 0x11111111);
  EXPECT_HEX(FR(0), 0x22222222);
  Execute(0xF3FD);  // FSCHG
  EXPECT_HEX(CpuState.FPSCR, FRBIT | SZ);

  // Undefined with PR = 1: nothing changes, execution goes on.
  CpuState.FPSCR = PR;
  Execute(0xFBFD);
  EXPECT_HEX(CpuState.FPSCR, PR);
  EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  Execute(0xF3FD);
  EXPECT_HEX(CpuState.FPSCR, PR);
  EXPECT_HEX(CpuState.PC, CodeAddress + 2);
}

// XMTRX is held column by column: XF0-XF3 is the first column.
void LoadMatrix(const float (&rows)[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) XF(4 * j + i) = Bits(rows[i][j]);
}

TEST_F(FpuTransferTest, FtrvTransformsTheVectorInPlace) {
  const float m[4][4] = {{1, 2, 3, 4}, {0, 1, 0, 0}, {-1, 0, 0.5f, 0}, {0, 0, 0, 2}};
  LoadMatrix(m);
  const float v[4] = {1, 2, 3, 4};
  for (int j = 0; j < 4; ++j) FR(8 + j) = Bits(v[j]);
  FR(7) = 0x12345678;
  CpuState.FPSCR = 0x00001000;  // the cause field is cleared first
  Execute(Ftrv(2));             // FTRV XMTRX,FV8
  // Every element reads the old vector, so an element written first does not feed the next.
  EXPECT_HEX(FR(8), Bits(30.0f));
  EXPECT_HEX(FR(9), Bits(2.0f));
  EXPECT_HEX(FR(10), Bits(0.5f));
  EXPECT_HEX(FR(11), Bits(8.0f));
  EXPECT_HEX(FR(7), 0x12345678);
  EXPECT_HEX(CpuState.FPSCR, 0u);
  EXPECT_HEX(CpuState.PC, CodeAddress + 2);

  // Rounded per element; an exact zero element after an inexact one is no underflow.
  const float rows[4][4] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
  LoadMatrix(rows);
  const float w[4] = {-1, 0x1p-30f, 3, 4};
  for (int j = 0; j < 4; ++j) FR(j) = Bits(w[j]);
  CpuState.FPSCR = RM;
  Execute(Ftrv(0));
  EXPECT_HEX(FR(0), 0xBF7FFFFF);
  EXPECT_HEX(FR(1), 0u);
  EXPECT_HEX(FR(2), Bits(0x1p-30f));
  EXPECT_HEX(FR(3), Bits(7.0f));
  EXPECT_HEX(CpuState.FPSCR, RM | Inexact);
}

TEST_F(FpuTransferTest, FtrvChecksEachElementLikeFipr) {
  // The vector holds +inf in element 2. Row 0 meets 0 x inf (invalid), row 1 an infinite
  // product, row 2 infinite products of both signs (invalid), row 3 a quiet NaN as well as
  // an infinite product (the NaN wins).
  const float m[4][4] = {{1, 1, 0, 1}, {0, 0, 2, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}};
  for (uint32_t fpscr : {0u, EnableV}) {
    SCOPED_TRACE(fpscr);
    LoadMatrix(m);
    XF(4 * 3 + 2) = PInf;  // row 2, column 3
    XF(4 * 3 + 3) = QNaN;  // row 3, column 3
    FR(12) = One;
    FR(13) = One;
    FR(14) = PInf;
    FR(15) = One;
    CpuState.FPSCR = fpscr;
    Execute(Ftrv(3));
    // With enable V the invalid elements keep their old values; the others are written.
    EXPECT_HEX(FR(12), fpscr ? One : QNaN);
    EXPECT_HEX(FR(13), PInf);
    EXPECT_HEX(FR(14), fpscr ? PInf : QNaN);
    EXPECT_HEX(FR(15), QNaN);
    EXPECT_HEX(CpuState.FPSCR, fpscr | Invalid);
  }
}

TEST_F(FpuTransferTest, FtrvAndFiprChangeNothingWithPrSet) {
  for (uint16_t word : {Ftrv(1), Fipr(1, 1)}) {
    CpuState.FPSCR = PR | 0x1000;
    for (int k = 0; k < 16; ++k) FR(k) = XF(k) = One;
    Execute(word);
    for (int k = 0; k < 16; ++k) EXPECT_HEX(FR(k), One);
    EXPECT_HEX(CpuState.FPSCR, PR | 0x1000);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

}  // namespace
