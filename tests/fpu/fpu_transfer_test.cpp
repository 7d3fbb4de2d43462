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

TEST_F(FpuTransferTest, PairMovesKeepTheLowWordAtTheLowerAddress) {
  CpuState.FPSCR = SZ;
  Reg(4) = DataAddress;
  FR(2) = 0xAAAA0002;
  FR(3) = 0xBBBB0003;
  Execute(Word(0xF00A, 4, 2));  // FMOV DR2,@R4
  EXPECT_HEX(ReadLongWord(DataAddress), 0xBBBB0003);
  EXPECT_HEX(ReadLongWord(DataAddress + 4), 0xAAAA0002);

  Execute(Word(0xF009, 3, 4));  // FMOV @R4+,XD2 (bit 8 selects the XF bank)
  EXPECT_HEX(XF(3), 0xBBBB0003);
  EXPECT_HEX(XF(2), 0xAAAA0002);
  EXPECT_HEX(Reg(4), DataAddress + 8);

  // FMOV XD2,DR6 and back as FMOV DR6,XD8.
  Execute(Word(0xF00C, 6, 3));
  EXPECT_HEX(FR(6), 0xAAAA0002);
  EXPECT_HEX(FR(7), 0xBBBB0003);
  Execute(Word(0xF00C, 9, 6));
  EXPECT_HEX(XF(8), 0xAAAA0002);
  EXPECT_HEX(XF(9), 0xBBBB0003);

  // FMOV XD8,@-R4 stores below the decremented base; FMOV @(R0,R4),DR10 reads it back.
  Execute(Word(0xF00B, 4, 9));
  EXPECT_HEX(Reg(4), DataAddress);
  EXPECT_HEX(ReadLongWord(DataAddress), 0xBBBB0003);
  EXPECT_HEX(ReadLongWord(DataAddress + 4), 0xAAAA0002);
  Reg(0) = 0;
  Execute(Word(0xF006, 10, 4));
  EXPECT_HEX(FR(10), 0xAAAA0002);
  EXPECT_HEX(FR(11), 0xBBBB0003);
  Reg(0) = 0x20;
  Execute(Word(0xF007, 4, 10));  // FMOV DR10,@(R0,R4)
  EXPECT_HEX(ReadLongWord(DataAddress + 0x20), 0xBBBB0003);
  EXPECT_HEX(ReadLongWord(DataAddress + 0x24), 0xAAAA0002);
  Execute(Word(0xF008, 13, 4));  // FMOV @R4,XD12
  EXPECT_HEX(XF(12), 0xAAAA0002);
  EXPECT_HEX(XF(13), 0xBBBB0003);
  EXPECT_HEX(Reg(4), DataAddress);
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
  // With PR = 1 they work on the high word of DR2p: FABS DR4 even when written with n = 5.
  CpuState.FPSCR = PR;
  FR(4) = 0xC0000000;
  FR(5) = 0x80000000;
  Execute(Word(0xF05D, 5));
  EXPECT_HEX(FR(4), 0x40000000);
  EXPECT_HEX(FR(5), 0x80000000);
  Execute(Word(0xF04D, 4));
  EXPECT_HEX(FR(4), 0xC0000000);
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
