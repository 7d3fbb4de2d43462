// Operand classes and special cases of the FPU arithmetic, comparison and conversion
// instructions, instruction by instruction.
#include <cfenv>
#include <cstdio>
#include <utility>
#include <vector>

#include "tests/fpu/fpu_test.h"

namespace {

using FpuArithmeticTest = FpuTest;

// The bit pattern is itself a signalling NaN that no row expects as a result, so it can serve as a
// marker in the expected columns.
constexpr uint32_t kSame = 0xFFFFFFFE;  // "the register keeps its value"
constexpr uint32_t kMax = 0x7F7FFFFF;   // largest finite single
// A single 2^n has the exponent field n + 127, so 2^100 is 227 << 23 = 0x71800000. 2^-24 is half a
// unit in the last place of 1.0, which makes it the operand for rounding ties.
constexpr uint32_t kP2100 = 0x71800000, kP2M30 = 0x30800000, kP2M24 = 0x33800000;
constexpr uint32_t kP2M100 = 0x0D800000, kM2M100 = 0x8D800000;
// 2^-126 and 1.5 x 2^-126. Their difference, 2^-127, lies in the denormal range although both
// operands are normal.
constexpr uint32_t kMinNormal = 0x00800000, kMinNormal1_5 = 0x00C00000;
// The expected FPSCR values leave these bits out, so an instruction that merely ORs its own cause
// into the register fails the check.
constexpr uint32_t kStaleCause = 0x3F000;  // every cause bit set before the instruction

// FRn = FRn op FRm with n = 1, m = 2 (FMAC: FR0 x FRm + FRn with FR0 given).
struct SingleCase {
  const char* Name;
  uint16_t Base;
  uint32_t Fpscr;
  uint32_t Fn, Fm;
  // FnAfter is the full register value or kSame. FpscrAfter holds just the bits that are added to
  // Fpscr, not the whole register.
  uint32_t FnAfter, FpscrAfter;
  uint32_t FmAfter = kSame;
  // FR0 matters to FMAC alone, as its first factor. The other tables leave it at One.
  uint32_t Fr0 = One;
};

// Runs each row from freshly loaded registers and compares FR1, FR2 and the whole FPSCR, so a
// changed mode bit or an extra flag fails as well as a wrong result. The expectations do not stop
// the loop, and the trace names the row that failed.
void RunSingleCases(const std::vector<SingleCase>& cases) {
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    FR(0) = c.Fr0;
    FR(1) = c.Fn;
    FR(2) = c.Fm;
    Execute(Word(c.Base, 1, 2));
    EXPECT_HEX(FR(1), c.FnAfter == kSame ? c.Fn : c.FnAfter);
    EXPECT_HEX(FR(2), c.FmAfter == kSame ? c.Fm : c.FmAfter);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.FpscrAfter);
    // PC must advance by one instruction in the rows with an enabled exception too: the result is
    // withheld, but these tests expect PC to move past the word.
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

// The SH-4 tells its NaNs apart the opposite way from most hosts: bit 22 clear is quiet, bit 22
// set is signalling. 0x7F800001 is therefore quiet here and 0xFFFFFFFF signalling. The result of
// an operation on a NaN is the canonical QNaN, not the operand's payload, and a signalling operand
// raises Invalid even when the other one is quiet.
TEST_F(FpuArithmeticTest, FaddSpecialCasesAndRounding) {
  RunSingleCases({
      {"1 + 2", FADD, 0, One, Two, Three, 0},
      {"1 + 2^-30 toward zero", FADD, RM, One, kP2M30, One, Inexact},
      {"1 + 2^-30 to nearest", FADD, 0, One, kP2M30, One, Inexact},
      {"tie to even, down", FADD, 0, One, kP2M24, One, Inexact},
      {"tie to even, up", FADD, 0, 0x3F800001, kP2M24, 0x3F800002, Inexact},
      {"tie toward zero", FADD, RM, 0x3F800001, kP2M24, 0x3F800001, Inexact},
      {"just above the tie", FADD, 0, One, 0x33800001, 0x3F800001, Inexact},
      {"just above the tie toward zero", FADD, RM, One, 0x33800001, One, Inexact},
      {"far below: sticky only", FADD, RM, MinusOne, 0x0D800000, 0xBF7FFFFF, Inexact},
      {"far below, negative, toward zero", FADD, RM, One, kM2M100, 0x3F7FFFFF, Inexact},
      {"exact cancellation", FADD, 0, 0x3FC00000, 0xBFC00000, PZero, 0},
      {"exact cancellation toward zero", FADD, RM, 0x3FC00000, 0xBFC00000, PZero, 0},
      {"+inf + -inf", FADD, 0, NInf, PInf, QNaN, Invalid},
      {"+inf + -inf, enable V", FADD, EnableV, NInf, PInf, kSame, Invalid},
      {"-0 + +0", FADD, 0, NZero, PZero, PZero, 0},
      {"-0 + -0", FADD, 0, NZero, NZero, NZero, 0},
      {"+0 + -0", FADD, 0, PZero, NZero, PZero, 0},
      {"-0 + 2", FADD, 0, NZero, Two, Two, 0},
      {"2 + +0", FADD, 0, Two, PZero, Two, 0},
      {"2 + -inf", FADD, 0, Two, NInf, NInf, 0},
      {"+inf + 2", FADD, 0, PInf, Two, PInf, 0},
      {"-inf + -inf", FADD, 0, NInf, NInf, NInf, 0},
      {"signalling NaN source", FADD, 0, One, SNaN, QNaN, Invalid},
      {"signalling NaN, enable V", FADD, EnableV, SNaN, One, kSame, Invalid},
      {"quiet NaN is replaced by the canonical one", FADD, 0, 0xFF800001, One, QNaN, 0},
      {"quiet NaN with a signalling NaN", FADD, 0, 0x7F800001, 0xFFFFFFFF, QNaN, Invalid},
      {"quiet NaN + inf", FADD, 0, PInf, 0x7F812345, QNaN, 0},
      {"denormal, DN = 0", FADD, 0, One, Denormal, kSame, CauseE},
      {"denormal + inf, DN = 0", FADD, 0, Denormal, PInf, kSame, CauseE},
      {"denormal source counts as +0 and keeps its bits, DN = 1", FADD, DN, One, Denormal, One, 0},
      {"-denormal flushed to -0, then -0 + +0", FADD, DN, NegDenormal, PZero, PZero, 0},
      {"overflow to nearest", FADD, 0, kMax, kMax, PInf, Overflow},
      {"overflow toward zero", FADD, RM, kMax, kMax, kMax, Overflow},
      {"half a unit above the largest, toward zero", FADD, RM, kMax, 0x73000000, kMax, Inexact},
      {"half a unit above the largest, to nearest", FADD, 0, kMax, 0x73000000, PInf, Overflow},
      {"exactly 2^128 toward zero", FADD, RM, kMax, 0x73800000, kMax, Overflow},
      {"exact denormal result, DN = 0", FADD, 0, kMinNormal1_5, 0x80800000, 0x00400000, 0},
      {"denormal result, DN = 1", FADD, DN, kMinNormal1_5, 0x80800000, PZero, Inexact | Underflow},
      {"enable I withholds even an exact result", FADD, EnableI, One, Two, kSame, 0},
      {"enable O withholds an overflow", FADD, EnableO, kMax, kMax, kSame, Overflow},
      {"enable U withholds a normal result", FADD, EnableU, One, kP2M30, kSame, Inexact},
  });
}

// FRm is the subtrahend, so 3 - 1 catches swapped operands. Zero signs follow the addition of the
// negated FRm: -0 - -0 is -0 + +0 = +0, while -0 - +0 is -0 + -0 = -0.
TEST_F(FpuArithmeticTest, FsubSpecialCases) {
  // Below 1.0 the spacing halves to 2^-24, so 1 - 2^-30 lies between 0x3F7FFFFF and 1. Toward zero
  // must borrow and give 0x3F7FFFFF even though 2^-30 is beyond the kept bits; to nearest returns
  // to 1.
  RunSingleCases({
      {"3 - 1", FSUB, 0, Three, One, Two, 0},
      {"1 - 2^-30 toward zero", FSUB, RM, One, kP2M30, 0x3F7FFFFF, Inexact},
      {"1 - 2^-30 to nearest", FSUB, 0, One, kP2M30, One, Inexact},
      {"-0 - -0", FSUB, 0, NZero, NZero, PZero, 0},
      {"-0 - +0", FSUB, 0, NZero, PZero, NZero, 0},
      {"+0 - 2", FSUB, 0, PZero, Two, 0xC0000000, 0},
      {"2 - +0", FSUB, 0, Two, PZero, Two, 0},
      {"inf - inf", FSUB, 0, PInf, PInf, QNaN, Invalid},
      {"-inf - inf", FSUB, 0, NInf, PInf, NInf, 0},
      {"1 - -inf", FSUB, 0, One, NInf, PInf, 0},
      {"-inf - -inf", FSUB, 0, NInf, NInf, QNaN, Invalid},
      {"1 - inf", FSUB, 0, One, PInf, NInf, 0},
      {"inf - 1", FSUB, 0, PInf, One, PInf, 0},
      {"denormal, DN = 0", FSUB, 0, Denormal, One, kSame, CauseE},
      {"x - x", FSUB, RM, 0x40490FDB, 0x40490FDB, PZero, 0},
  });
}

// A denormal result counts units of 2^-149: 2^-100 x 2^-30 = 2^-130 is 2^19 units, or 0x00080000.
// With DN = 0 it is delivered exactly and without flags; with DN = 1 the same product becomes a
// signed zero with Inexact and Underflow.
TEST_F(FpuArithmeticTest, FmulSpecialCases) {
  // 0x0D80FFFF x 2^-30 shifts the significand 0x80FFFF right by four, leaving 0x80FFF and a
  // remainder of 15/16, so toward zero keeps 0x00080FFF where to nearest would give 0x00081000.
  // Underflow is judged by the delivered value: (1 - 2^-24) x 2^-126 lies below the normal range
  // but rounds to kMinNormal, and just Inexact is expected.
  RunSingleCases({
      {"2 x 3", FMUL, 0, Two, Three, 0x40C00000, 0},
      {"2^100 x 2^100 to nearest", FMUL, 0, kP2100, kP2100, PInf, Overflow},
      {"2^100 x 2^100 toward zero", FMUL, RM, kP2100, kP2100, kMax, Overflow},
      {"-2^100 x 2^100 toward zero", FMUL, RM, 0xF1800000, kP2100, 0xFF7FFFFF, Overflow},
      {"denormal register flushed, DN = 1", FMUL, DN, Denormal, One, PZero, 0},
      {"denormal, DN = 0", FMUL, 0, Denormal, One, kSame, CauseE},
      {"-0 x 3", FMUL, 0, NZero, Three, NZero, 0},
      {"3 x -0", FMUL, 0, Three, NZero, NZero, 0},
      {"-0 x -0", FMUL, 0, NZero, NZero, PZero, 0},
      {"0 x inf", FMUL, 0, PZero, PInf, QNaN, Invalid},
      {"inf x -0", FMUL, 0, PInf, NZero, QNaN, Invalid},
      {"-inf x 2", FMUL, 0, NInf, Two, NInf, 0},
      {"2 x -inf", FMUL, 0, Two, NInf, NInf, 0},
      {"inf x -inf", FMUL, 0, PInf, NInf, NInf, 0},
      {"quiet NaN x 0", FMUL, 0, PZero, 0x7F800001, QNaN, 0},
      {"exact denormal product, DN = 0", FMUL, 0, kP2M100, kP2M30, 0x00080000, 0},
      {"denormal product, DN = 1", FMUL, DN, kP2M100, kP2M30, PZero, Inexact | Underflow},
      {"negative denormal product, DN = 1", FMUL, DN, kM2M100, kP2M30, NZero, Inexact | Underflow},
      {"inexact denormal product, DN = 0", FMUL, 0, 0x0D800001, kP2M30, 0x00080000,
       Inexact | Underflow},
      {"inexact denormal product toward zero", FMUL, RM, 0x0D80FFFF, kP2M30, 0x00080FFF,
       Inexact | Underflow},
      {"product rounds up to the smallest normal: no underflow", FMUL, 0, 0x3F7FFFFF, kMinNormal,
       kMinNormal, Inexact},
      {"underflow to zero", FMUL, 0, kP2M100, kP2M100, PZero, Inexact | Underflow},
      {"enable U withholds an underflow", FMUL, EnableU, kP2M100, kP2M100, kSame,
       Inexact | Underflow},
  });
}

// The order of the checks shows in the mixed rows. A zero divisor is seen before a denormal
// dividend, so denormal / +0 with DN = 0 is DivZero and not CauseE, whereas a denormal beside an
// infinity is still CauseE. An infinite dividend over zero is an exact infinity with no flag, and
// its sign is the XOR of both signs.
TEST_F(FpuArithmeticTest, FdivSpecialCases) {
  // The largest single is 2^128 x (1 - 2^-24) and 0x3F7FFFFF is 1 - 2^-24, so their quotient is
  // exactly 2^128. It overflows with no remainder left over, which an overflow test that relies on
  // discarded bits would miss.
  RunSingleCases({
      {"6 / 3", FDIV, 0, 0x40C00000, Three, Two, 0},
      {"1 / 3 to nearest", FDIV, 0, One, Three, 0x3EAAAAAB, Inexact},
      {"1 / 3 toward zero", FDIV, RM, One, Three, 0x3EAAAAAA, Inexact},
      {"-2 / 3 toward zero", FDIV, RM, 0xC0000000, Three, 0xBF2AAAAA, Inexact},
      {"1 / +0", FDIV, 0, One, PZero, PInf, DivZero},
      {"1 / +0, enable Z", FDIV, EnableZ, One, PZero, kSame, DivZero},
      {"-1 / +0", FDIV, 0, MinusOne, PZero, NInf, DivZero},
      {"1 / -0", FDIV, 0, One, NZero, NInf, DivZero},
      {"denormal / +0, DN = 0", FDIV, 0, Denormal, PZero, PInf, DivZero},
      {"0 / 0", FDIV, 0, PZero, NZero, QNaN, Invalid},
      {"denormal / denormal, DN = 1 (0 / 0)", FDIV, DN, Denormal, Denormal, QNaN, Invalid},
      {"inf / +0", FDIV, 0, PInf, PZero, PInf, 0},
      {"inf / -0", FDIV, 0, PInf, NZero, NInf, 0},
      {"-inf / -0", FDIV, 0, NInf, NZero, PInf, 0},
      {"inf / inf", FDIV, 0, PInf, NInf, QNaN, Invalid},
      {"0 / 2", FDIV, 0, PZero, Two, PZero, 0},
      {"-0 / 2", FDIV, 0, NZero, Two, NZero, 0},
      {"2 / -inf", FDIV, 0, Two, NInf, NZero, 0},
      {"-0 / inf", FDIV, 0, NZero, PInf, NZero, 0},
      {"-inf / 2", FDIV, 0, NInf, Two, NInf, 0},
      {"1 / denormal, DN = 0", FDIV, 0, One, Denormal, kSame, CauseE},
      {"denormal / 1, DN = 0", FDIV, 0, Denormal, One, kSame, CauseE},
      {"denormal / inf, DN = 0", FDIV, 0, Denormal, PInf, kSame, CauseE},
      {"inf / denormal, DN = 0", FDIV, 0, PInf, Denormal, kSame, CauseE},
      {"quiet NaN / 0", FDIV, 0, 0x7F812345, PZero, QNaN, 0},
      {"1 / signalling NaN", FDIV, 0, One, SNaN, QNaN, Invalid},
      {"overflow to nearest", FDIV, 0, kP2100, kP2M30, PInf, Overflow},
      {"overflow toward zero", FDIV, RM, kP2100, kP2M30, kMax, Overflow},
      {"exactly 2^128 toward zero", FDIV, RM, kMax, 0x3F7FFFFF, kMax, Overflow},
      {"exactly 2^128 to nearest", FDIV, 0, kMax, 0x3F7FFFFF, PInf, Overflow},
      {"underflow, DN = 1", FDIV, DN, kP2M100, kP2100, PZero, Inexact | Underflow},
  });
}

// Fn is the addend, Fm one factor and the last column, FR0, the other. Where kSame appears beside
// no flag, as in 0 x 3 + 5, the sum simply equals the old FRn; in the enable and CauseE rows it
// means the result was withheld.
TEST_F(FpuArithmeticTest, FmacSpecialCasesAndSingleRounding) {
  // A x A - (1 + 2^-11) leaves exactly 2^-24 when product and sum are rounded once, so the row
  // expects kP2M24 and no Inexact. Rounding the product first would give zero.
  constexpr uint32_t A = 0x3F800800;   // 1 + 2^-12
  constexpr uint32_t A2 = 0xBF801000;  // -(1 + 2^-11)
  // When the product and the addend are both zero, the sign is the XOR of the three operand signs
  // rather than that of an ordinary sum: +0 x 3 + -0 gives -0, and -0 x 3 + -0 gives +0. An exact
  // cancellation of nonzero terms, 2 x -3 + 6, still gives +0. A signalling NaN or 0 x inf raises
  // Invalid even if a quiet NaN is also present.
  RunSingleCases({
      {"2 x 3 + 1", FMAC, 0, One, Three, 0x40E00000, 0, kSame, Two},
      // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24: a separately rounded product loses 2^-24.
      {"one rounding", FMAC, 0, A2, A, kP2M24, 0, kSame, A},
      {"0 x inf", FMAC, 0, One, PInf, QNaN, Invalid, kSame, PZero},
      {"inf x 0", FMAC, 0, One, PZero, QNaN, Invalid, kSame, PInf},
      {"0 x inf + quiet NaN", FMAC, 0, 0x7F800001, PInf, QNaN, Invalid, kSame, PZero},
      {"2 x inf - inf", FMAC, 0, NInf, PInf, QNaN, Invalid, kSame, Two},
      {"2 x inf + inf", FMAC, 0, PInf, PInf, PInf, 0, kSame, Two},
      {"2 x -inf + 5", FMAC, 0, 0x40A00000, NInf, NInf, 0, kSame, Two},
      {"inf x 2 + 5", FMAC, 0, 0x40A00000, Two, PInf, 0, kSame, PInf},
      {"+0 x 3 + -0: sign s0 ^ sm ^ sn", FMAC, 0, NZero, Three, NZero, 0, kSame, PZero},
      {"-0 x 3 + -0", FMAC, 0, NZero, Three, PZero, 0, kSame, NZero},
      {"+0 x 3 + 5", FMAC, 0, 0x40A00000, Three, kSame, 0, kSame, PZero},
      {"2 x 3 + inf", FMAC, 0, PInf, Three, kSame, 0, kSame, Two},
      {"2 x 3 + -0", FMAC, 0, NZero, Three, 0x40C00000, 0, kSame, Two},
      {"2 x -3 + 6", FMAC, RM, 0x40C00000, 0xC0400000, PZero, 0, kSame, Two},
      {"quiet NaN FR0", FMAC, 0, One, One, QNaN, 0, kSame, 0x7F800001},
      {"quiet NaN FRn", FMAC, 0, 0x7F800001, One, QNaN, 0, kSame, Two},
      {"signalling NaN FRn", FMAC, 0, SNaN, One, QNaN, Invalid, kSame, Two},
      {"signalling NaN FRn, enable V", FMAC, EnableV, SNaN, One, kSame, Invalid, kSame, Two},
      {"denormal FR0, DN = 0", FMAC, 0, One, One, kSame, CauseE, kSame, Denormal},
      {"denormal FRn, DN = 0", FMAC, 0, Denormal, One, kSame, CauseE, kSame, Two},
      {"denormal FRn, DN = 1", FMAC, DN, Denormal, One, Two, 0, kSame, Two},
      {"zero product, denormal FRn, DN = 0", FMAC, 0, Denormal, PZero, kSame, CauseE, kSame, Two},
      {"overflow toward zero", FMAC, RM, kMax, kMax, kMax, Overflow, kSame, Two},
      {"double mode: only the cause is cleared", FMAC, PR, One, Two, kSame, 0, kSame, Two},
  });
}

// The root of 2 lies just above 0x3FB504F3, so both rounding modes agree on it; 5 is there because
// its root rounds up to 0x400F1BBD and truncates to 0x400F1BBC. A negative denormal with DN = 0 is
// Invalid, since the sign is judged before the denormal, while with DN = 1 it counts as -0 and its
// root is -0.
TEST_F(FpuArithmeticTest, FsqrtClasses) {
  struct Case {
    const char* Name;
    // After is the literal register value with no marker, so a withheld row repeats its Before
    // value.
    uint32_t Fpscr, Before, After, FpscrAfter;
  } cases[] = {
      {"4", 0, 0x40800000, Two, 0},
      {"-4", 0, 0xC0800000, QNaN, Invalid},
      {"-4, enable V", EnableV, 0xC0800000, 0xC0800000, Invalid},
      {"2 to nearest", 0, Two, 0x3FB504F3, Inexact},
      {"5 to nearest rounds up", 0, 0x40A00000, 0x400F1BBD, Inexact},
      {"5 toward zero", RM, 0x40A00000, 0x400F1BBC, Inexact},
      {"+inf", 0, PInf, PInf, 0},
      {"-inf", 0, NInf, QNaN, Invalid},
      {"-0", 0, NZero, NZero, 0},
      {"+0", 0, PZero, PZero, 0},
      {"denormal, DN = 0", 0, Denormal, Denormal, CauseE},
      {"negative denormal, DN = 0", 0, NegDenormal, QNaN, Invalid},
      {"negative denormal, DN = 1", DN, NegDenormal, NZero, 0},
      {"quiet NaN", 0, 0xFF800001, QNaN, 0},
      {"signalling NaN", 0, SNaN, QNaN, Invalid},
      {"enable I withholds an exact root", EnableI, 0x40800000, 0x40800000, 0},
      {"enable I withholds an inexact root", EnableI, Two, Two, Inexact},
      {"enable O does not apply", EnableO, Two, 0x3FB504F3, Inexact},
      {"smallest normal", 0, kMinNormal, 0x20000000, 0},
  };
  // FSQRT works in place on a single register, so Before is both the operand and the value that
  // must survive when the result is withheld.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    FR(6) = c.Before;
    Execute(Word(FSQRT, 6));
    EXPECT_HEX(FR(6), c.After);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.FpscrAfter);
  }
}

// FCMP/EQ accepts a quiet NaN silently and answers 0, while FCMP/GT raises Invalid for it. A
// signalling NaN raises Invalid in both. With enable V the invalid compare leaves T as it was.
// Denormals with DN = 0 compare by value and do not set CauseE, unlike in the arithmetic
// instructions.
TEST_F(FpuArithmeticTest, CompareClassesAndNans) {
  struct Case {
    const char* Name;
    uint32_t Fpscr, Fn, Fm;
    uint32_t EqT, EqFlags, GtT, GtFlags;  // T after FCMP/EQ FRm,FRn and FCMP/GT FRm,FRn
  } cases[] = {
      {"1 vs 1", 0, One, One, 1, 0, 0, 0},
      {"2 vs 1", 0, Two, One, 0, 0, 1, 0},
      {"1 vs 2", 0, One, Two, 0, 0, 0, 0},
      {"-0 vs +0", 0, NZero, PZero, 1, 0, 0, 0},
      {"+0 vs -0", 0, PZero, NZero, 1, 0, 0, 0},
      {"inf vs 1", 0, PInf, One, 0, 0, 1, 0},
      {"-inf vs 1", 0, NInf, One, 0, 0, 0, 0},
      {"inf vs inf", 0, PInf, PInf, 1, 0, 0, 0},
      {"1 vs -inf", 0, One, NInf, 0, 0, 1, 0},
      {"-inf vs -inf", 0, NInf, NInf, 1, 0, 0, 0},
      {"denormals by value", 0, 0x00000002, Denormal, 0, 0, 1, 0},
      {"denormal vs 0, DN = 0", 0, Denormal, PZero, 0, 0, 1, 0},
      {"denormal vs 0, DN = 1", DN, Denormal, PZero, 1, 0, 0, 0},
      {"-1 vs -2", 0, MinusOne, 0xC0000000, 0, 0, 1, 0},
      {"quiet NaN", 0, 0x7F800001, One, 0, 0, 0, Invalid},
      {"quiet NaN, enable V", EnableV, One, 0x7F800001, 0, 0, 9, Invalid},
      {"signalling NaN", 0, One, SNaN, 0, Invalid, 0, Invalid},
      {"signalling NaN, enable V: T kept", EnableV, SNaN, SNaN, 9, Invalid, 9, Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both compares run on the same operands with all state reloaded, so the first cannot leave a
    // cause or a T value that hides an error of the second.
    for (int gt = 0; gt < 2; ++gt) {
      CpuState.FPSCR = c.Fpscr | kStaleCause;
      FR(3) = c.Fn;
      FR(4) = c.Fm;
      // The compares deliver 0 or 1, so 9 cannot be mistaken for a result.
      CpuState.T = 9;  // T unchanged shows as 9
      Execute(Word(gt ? FCMPGT : FCMPEQ, 3, 4));
      uint32_t t = gt ? c.GtT : c.EqT, flags = gt ? c.GtFlags : c.EqFlags;
      EXPECT_EQ(CpuState.T, t) << (gt ? "FCMP/GT" : "FCMP/EQ");
      EXPECT_HEX(CpuState.FPSCR, c.Fpscr | flags);
      EXPECT_HEX(FR(3), c.Fn);  // compares never write a register
      EXPECT_HEX(FR(4), c.Fm);
    }
  }
  // Double mode compares pairs.
  CpuState.FPSCR = PR;
  // 1 + 2^-40 differs from 1.0 in the low word alone, so a compare that looked just at the upper
  // register of each pair would call them equal.
  SetDR(2, Bits(1.0 + 0x1p-40));
  SetDR(4, Bits(1.0));
  Execute(Word(FCMPGT, 2, 4));
  EXPECT_EQ(CpuState.T, 1u);
  Execute(Word(FCMPEQ, 2, 4));
  EXPECT_EQ(CpuState.T, 0u);
  SetDR(4, 0x7FF0000000000001ull);  // a quiet NaN by its low word
  Execute(Word(FCMPGT, 2, 4));
  EXPECT_HEX(CpuState.FPSCR, PR | Invalid);
}

// FLOAT and FTRC move between FPUL and the registers with rules of their own: FLOAT to single
// rounds to nearest despite RM, FTRC truncates despite RM = 0, and neither row set expects Inexact
// for lost digits.
TEST_F(FpuArithmeticTest, FloatAndFtrc) {
  struct FloatCase {
    uint32_t Fpul, Single;
    uint64_t Double;
  } floats[] = {
      {0xFFFFFFFF, 0xBF800000, 0xBFF0000000000000ull},
      {0, 0, 0},
      {0x7FFFFFFF, 0x4F000000, 0x41DFFFFFFFC00000ull},
      {0x80000000, 0xCF000000, 0xC1E0000000000000ull},
      {16777217, 0x4B800000, 0x4170000010000000ull},  // to nearest even, whatever RM says
      {16777219, 0x4B800002, 0x4170000030000000ull},
  };
  // 16777219 = 2^24 + 3 is the row that exposes the rounding mode. Singles are 2 apart there, so
  // it is a tie between +2 and +4 and goes to the even 0x4B800002, while RM would truncate to
  // 0x4B800001. 0x7FFFFFFF likewise rounds up to 2^31.
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.Fpul);
    CpuState.FPUL = c.Fpul;
    CpuState.FPSCR = RM | kStaleCause;
    Execute(Word(FLOAT, 5));
    EXPECT_HEX(FR(5), c.Single);
    // Just RM remains: the stale causes are gone, and the rounded rows report no Inexact.
    EXPECT_HEX(CpuState.FPSCR, RM);
    // In double mode each 32-bit integer fits exactly. The odd register number 5 names the pair
    // DR4.
    CpuState.FPSCR = PR;
    Execute(Word(FLOAT, 5));  // FLOAT FPUL,DR4
    EXPECT_HEX(DR(4), c.Double);
  }

  // Out-of-range values saturate by sign with Invalid, and any NaN gives 0x80000000 whatever its
  // sign. The range is judged after truncation: 2147483647.75 becomes 0x7FFFFFFF without a flag,
  // and -2^31 itself still fits, but -2^31 - 1 does not. A denormal truncates to 0 without CauseE.
  struct TruncCase {
    const char* Name;
    uint32_t Fpscr;
    uint64_t Operand;  // a single, or a pair with PR
    uint32_t Fpul, Flags;
  } truncs[] = {
      {"-1.5", 0, 0xBFC00000, 0xFFFFFFFF, 0},
      {"3e9", 0, Bits(3e9f), 0x7FFFFFFF, Invalid},
      {"-3e9", 0, Bits(-3e9f), 0x80000000, Invalid},
      {"-2^31", 0, 0xCF000000, 0x80000000, 0},
      {"largest single below 2^31", 0, 0x4EFFFFFF, 0x7FFFFF80, 0},
      {"2^31", 0, 0x4F000000, 0x7FFFFFFF, Invalid},
      {"below -2^31", 0, 0xCF000001, 0x80000000, Invalid},
      {"+inf", 0, PInf, 0x7FFFFFFF, Invalid},
      {"-inf", 0, NInf, 0x80000000, Invalid},
      {"quiet NaN", 0, 0x7F800001, 0x80000000, Invalid},
      {"negative signalling NaN", 0, 0xFFC00000, 0x80000000, Invalid},
      {"enable V keeps FPUL", EnableV, PInf, 0x5A5A5A5A, Invalid},
      {"denormal", 0, Denormal, 0, 0},
      {"-0.99 toward zero", 0, Bits(-0.99f), 0, 0},
      {"double 2^31 - 0.25", PR, Bits(2147483647.75), 0x7FFFFFFF, 0},
      {"double 2^31", PR, Bits(2147483648.0), 0x7FFFFFFF, Invalid},
      {"double -2^31", PR, Bits(-2147483648.0), 0x80000000, 0},
      {"double -2^31 - 1", PR, Bits(-2147483649.0), 0x80000000, Invalid},
      {"double -7.9", PR, Bits(-7.9), 0xFFFFFFF9, 0},
      {"double quiet NaN by its low word", PR, 0x7FF0000000000001ull, 0x80000000, Invalid},
  };
  for (const TruncCase& c : truncs) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    // A value that no row computes, so that the enable V row can tell a kept FPUL from a written
    // one.
    CpuState.FPUL = 0x5A5A5A5A;
    // With PR the operand fills a register pair; without it just FR6 is loaded from the low 32
    // bits of the table's 64-bit column.
    if (c.Fpscr & PR) {
      SetDR(6, c.Operand);
    } else {
      FR(6) = uint32_t(c.Operand);
    }
    Execute(Word(FTRC, 6));
    EXPECT_HEX(CpuState.FPUL, c.Fpul);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.Flags);
  }
}

// FCNVSD widens FPUL into a pair and FCNVDS narrows a pair into FPUL. Each table has a row with PR
// clear, which must convert in the same way. Widening is exact for finite values, so its flags
// come from NaNs and denormals alone.
TEST_F(FpuArithmeticTest, FcnvsdWidensAndFcnvdsNarrows) {
  struct WidenCase {
    const char* Name;
    uint32_t Fpscr, Fpul;
    uint64_t After;
    uint32_t Flags, FpulAfter;
  } widen[] = {
      {"1.5", PR, 0x3FC00000, 0x3FF8000000000000ull, 0, 0x3FC00000},
      {"-0", PR, NZero, 0x8000000000000000ull, 0, NZero},
      {"+inf", PR, PInf, 0x7FF0000000000000ull, 0, PInf},
      {"largest single", 0, kMax, Bits(double(Single(kMax))), 0, kMax},
      {"denormal, DN = 0", PR, Denormal, 0x1111111122222222ull, CauseE, Denormal},
      {"denormal in FPUL counts as -0, DN = 1", PR | DN, NegDenormal, 0x8000000000000000ull, 0,
       NegDenormal},
      {"quiet NaN", PR, 0xFF800001, DQNaN, 0, 0xFF800001},
      {"signalling NaN", PR, SNaN, DQNaN, Invalid, SNaN},
      {"signalling NaN, enable V", PR | EnableV, SNaN, 0x1111111122222222ull, Invalid, SNaN},
  };
  for (const WidenCase& c : widen) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    CpuState.FPUL = c.Fpul;
    // Neither word matches an expected result, so a write of even half the pair shows up in the
    // rows that must withhold it.
    SetDR(8, 0x1111111122222222ull);
    Execute(Word(FCNVSD, 8));
    EXPECT_HEX(DR(8), c.After);
    EXPECT_HEX(CpuState.FPUL, c.FpulAfter);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.Flags);
  }
  // Bit 8 set reaches the same instruction and names the same pair.
  CpuState.FPSCR = PR;
  CpuState.FPUL = One;
  Execute(Word(FCNVSD, 9));
  EXPECT_HEX(DR(8), Bits(1.0));

  // The largest single plus 2^100 is well under half of its 2^104 spacing, so it rounds back to
  // kMax with Inexact and no Overflow. 2^-140 is 2^9 units of 2^-149, hence 0x00000200 with DN =
  // 0, and a flushed +0 with DN = 1. A denormal double is an operand matter instead: CauseE with
  // DN = 0, a signed zero without flags with DN = 1.
  struct NarrowCase {
    const char* Name;
    uint32_t Fpscr;
    uint64_t Operand;
    uint32_t Fpul, Flags;
  } narrow[] = {
      {"3", PR, Bits(3.0), Three, 0},
      {"1/3 to nearest", PR, Bits(1.0 / 3), 0x3EAAAAAB, Inexact},
      {"1/3 toward zero", PR | RM, Bits(1.0 / 3), 0x3EAAAAAA, Inexact},
      {"-0", PR, 0x8000000000000000ull, NZero, 0},
      {"1e300 to nearest", PR, Bits(1e300), PInf, Overflow},
      {"1e300 toward zero", PR | RM, Bits(1e300), kMax, Overflow},
      {"-1e300 toward zero", PR | RM, Bits(-1e300), 0xFF7FFFFF, Overflow},
      {"just above the largest single, to nearest", PR, Bits(double(Single(kMax)) + 0x1p100), kMax,
       Inexact},
      {"1e-300", PR, Bits(1e-300), PZero, Inexact | Underflow},
      {"exact denormal single, DN = 0", PR, Bits(0x1p-140), 0x00000200, 0},
      {"exact denormal single, DN = 1", PR | DN, Bits(0x1p-140), PZero, Inexact | Underflow},
      {"+inf", PR, 0x7FF0000000000000ull, PInf, 0},
      {"-inf", PR, 0xFFF0000000000000ull, NInf, 0},
      {"quiet NaN", PR, DQNaN, QNaN, 0},
      {"signalling NaN", PR, DSNaN, QNaN, Invalid},
      {"signalling NaN, enable V", PR | EnableV, DSNaN, 0x5A5A5A5A, Invalid},
      {"denormal double, DN = 0", PR, 0x0000000000000001ull, 0x5A5A5A5A, CauseE},
      {"denormal double, DN = 1", PR | DN, 0x800FFFFFFFFFFFFFull, NZero, 0},
      {"single mode too", 0, Bits(2.5), 0x40200000, 0},
      {"enable I withholds the result", PR | EnableI, Bits(3.0), 0x5A5A5A5A, 0},
  };
  for (const NarrowCase& c : narrow) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    CpuState.FPUL = 0x5A5A5A5A;
    SetDR(10, c.Operand);
    Execute(Word(FCNVDS, 10));
    EXPECT_HEX(CpuState.FPUL, c.Fpul);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.Flags);
  }
}

// FRn/DRn pairs with PR = 1: DR2 op DR4.
TEST_F(FpuArithmeticTest, DoubleSpecialCasesAndChecks) {
  // The bit patterns are the largest finite double, infinity, 1.0 and the smallest denormal. The
  // denormal has a zero high word, so an operand check that ignores the low word would take it for
  // zero.
  constexpr uint64_t DMax = 0x7FEFFFFFFFFFFFFFull, DInf = 0x7FF0000000000000ull;
  constexpr uint64_t DOne = 0x3FF0000000000000ull, DDenormal = 0x0000000000000001ull;
  struct Case {
    const char* Name;
    uint16_t Base;
    uint32_t Fpscr;
    // DnAfter is a literal value, so rows that withhold the result repeat Dn.
    uint64_t Dn, Dm, DnAfter;
    uint32_t Flags;
    // The default marks a source pair that must keep its bits, and every row of this table leaves
    // it at the default.
    uint64_t DmAfter = 0xFFFFFFFFFFFFFFFEull;
  } cases[] = {
      {"1 + 2", FADD, 0, DOne, Bits(2.0), Bits(3.0), 0},
      {"1 + 2^-60 toward zero", FADD, RM, DOne, Bits(0x1p-60), DOne, Inexact},
      {"-1 - 2^-60 toward zero", FSUB, RM, Bits(-1.0), Bits(-0x1p-60), 0xBFEFFFFFFFFFFFFFull,
       Inexact},
      {"inf - inf", FSUB, 0, DInf, DInf, DQNaN, Invalid},
      {"quiet NaN by its low word", FADD, 0, 0x7FF0000000000001ull, DOne, DQNaN, 0},
      {"signalling NaN", FMUL, 0, DOne, DSNaN, DQNaN, Invalid},
      {"denormal, DN = 0", FMUL, 0, DDenormal, DOne, DDenormal, CauseE},
      {"denormal low word only, DN = 1: both words cleared", FMUL, DN, 0x8000000000000005ull, DOne,
       0x8000000000000000ull, 0},
      {"overflow to nearest", FADD, 0, DMax, DMax, DInf, Overflow},
      {"overflow toward zero", FADD, RM, DMax, DMax, DMax, Overflow},
      {"sum above the largest double but below 2^1024, toward zero", FADD, RM, DMax, Bits(0x1p970),
       DMax, Inexact},
      {"product overflow toward zero", FMUL, RM, Bits(0x1p600), Bits(-0x1p600),
       0xFFEFFFFFFFFFFFFFull, Overflow},
      {"1 / 3 toward zero", FDIV, RM, DOne, Bits(3.0), 0x3FD5555555555555ull, Inexact},
      {"1 / 3 to nearest", FDIV, 0, DOne, Bits(3.0), 0x3FD5555555555555ull, Inexact},
      {"2 / 3 to nearest", FDIV, 0, Bits(2.0), Bits(3.0), 0x3FE5555555555555ull, Inexact},
      {"5 / 3 to nearest", FDIV, 0, Bits(5.0), Bits(3.0), 0x3FFAAAAAAAAAAAABull, Inexact},
      {"5 / 3 toward zero", FDIV, RM, Bits(5.0), Bits(3.0), 0x3FFAAAAAAAAAAAAAull, Inexact},
      // 1 / (2^40 + 1) = 2^-40 (1 - 2^-40 + 2^-80 ...): the 39 bits after the first 53
      // are zero and only the remainder shows that the quotient is inexact.
      {"inexact only below 90 bits", FDIV, 0, DOne, Bits(1099511627777.0),
       Bits(1.0 / 1099511627777.0), Inexact},
      {"1 / -0", FDIV, 0, DOne, 0x8000000000000000ull, 0xFFF0000000000000ull, DivZero},
      {"tiny product, DN = 1", FMUL, DN, Bits(0x1p-600), Bits(0x1p-600), 0, Inexact | Underflow},
      {"tiny product, DN = 0", FMUL, 0, Bits(0x1p-600), Bits(0x1p-450), Bits(0x1p-1050), 0},
      {"inexact tiny product, DN = 0", FMUL, 0, Bits(0x1.8p-600), Bits(0x1p-474), Bits(0x1p-1073),
       Inexact | Underflow},
      {"product to zero toward zero", FMUL, RM, Bits(0x1p-600), Bits(-0x1p-600),
       0x8000000000000000ull, Inexact | Underflow},
      {"enable I withholds a double result", FADD, EnableI, DOne, DOne, DOne, 0},
  };
  // PR is added here and not in the rows. 1 / 3 gives the same bits in both rounding modes, so 5 /
  // 3 is the quotient that separates them: ...AAB to nearest and ...AAA toward zero. 1.5 x 2^-1074
  // is a tie between one and two units of the smallest denormal and goes to the even 2^-1073.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = PR | c.Fpscr | kStaleCause;
    SetDR(2, c.Dn);
    SetDR(4, c.Dm);
    Execute(Word(c.Base, 2, 4));
    EXPECT_HEX(DR(2), c.DnAfter);
    EXPECT_HEX(DR(4), c.DmAfter == 0xFFFFFFFFFFFFFFFEull ? c.Dm : c.DmAfter);
    EXPECT_HEX(CpuState.FPSCR, PR | c.Fpscr | c.Flags);
  }

  // FSQRT DR2: classes and the rounding of an inexact root.
  struct Root {
    uint32_t Fpscr;
    uint64_t Before, After;
    uint32_t Flags;
  } roots[] = {
      {0, Bits(2.25), Bits(1.5), 0},
      {0, Bits(2.0), 0x3FF6A09E667F3BCDull, Inexact},
      {RM, Bits(2.0), 0x3FF6A09E667F3BCCull, Inexact},
      {0, Bits(0x1p-1022), Bits(0x1p-511), 0},
      {0, Bits(-1.0), DQNaN, Invalid},
      {0, DDenormal, DDenormal, CauseE},
      {DN, DDenormal, 0, 0},
  };
  for (const Root& r : roots) {
    SCOPED_TRACE(r.Before);
    CpuState.FPSCR = PR | r.Fpscr;
    SetDR(2, r.Before);
    Execute(Word(FSQRT, 2));
    EXPECT_HEX(DR(2), r.After);
    EXPECT_HEX(CpuState.FPSCR, PR | r.Fpscr | r.Flags);
  }
}

// FIPR multiplies two four-element vectors and puts the sum in the last element of the destination
// vector. The first row is 5 + 12 + 21 + 32 = 70, or 0x428C0000. Unlike FADD, it takes denormals
// by value with DN = 0 and does not set CauseE.
TEST_F(FpuArithmeticTest, FiprSpecialCases) {
  struct Case {
    const char* Name;
    uint32_t Fpscr;
    // X goes to FV4 and Y to FV8. Several rows pair 2^60 x 2^60 with its negative so that tiny
    // terms decide the result: 2^120 and 2^-24 are 144 binary places apart, far more than a 53-bit
    // double accumulator can hold. An implementation that adds in plain double would lose the tie
    // or the sticky bit.
    uint32_t X[4], Y[4];
    // Among special values the invalid operations win: 0 x inf raises Invalid even beside a quiet
    // NaN, while a quiet NaN beside a valid infinite product gives QNaN without a flag.
    uint32_t After, Flags;
  } cases[] = {
      {"1.2.3.4 . 5.6.7.8",
       0,
       {One, Two, Three, 0x40800000},
       {0x40A00000, 0x40C00000, 0x40E00000, 0x41000000},
       0x428C0000,
       0},
      {"signalling NaN", 0, {One, One, One, SNaN}, {One, One, One, One}, QNaN, Invalid},
      {"signalling NaN, enable V", EnableV, {SNaN, 0, 0, 0}, {0, 0, 0, 0}, kSame, Invalid},
      {"0 x inf before a quiet NaN",
       0,
       {PZero, 0x7F800001, 0, 0},
       {PInf, One, 0, 0},
       QNaN,
       Invalid},
      {"quiet NaN before infinite products",
       0,
       {PInf, 0x7F800001, 0, 0},
       {One, One, 0, 0},
       QNaN,
       0},
      {"infinite products of both signs", 0, {PInf, One, 0, 0}, {One, NInf, 0, 0}, QNaN, Invalid},
      {"infinite products of one sign", 0, {NInf, MinusOne, One, 0}, {Two, PInf, 0, 0}, NInf, 0},
      {"inf x denormal, DN = 0", 0, {PInf, 0, 0, 0}, {Denormal, 0, 0, 0}, PInf, 0},
      {"denormals count by value, DN = 0",
       0,
       {Denormal, 0, 0, 0},
       {0x4A800000, 0, 0, 0},
       0x00400000,
       0},
      {"denormals are flushed, DN = 1", DN, {Denormal, One, 0, 0}, {0x4B000000, One, 0, 0}, One, 0},
      {"overflow to nearest", 0, {kMax, kMax, 0, 0}, {One, One, 0, 0}, PInf, Overflow},
      {"overflow toward zero", RM, {kMax, kMax, 0, 0}, {One, One, 0, 0}, kMax, Overflow},
      {"exact zero from cancelling products", 0, {One, One, 0, 0}, {One, MinusOne, 0, 0}, PZero, 0},
      {"all -0 products", 0, {NZero, NZero, NZero, NZero}, {One, One, One, One}, NZero, 0},
      // 2^120 - 2^120 + 1 + 2^-24: the tie survives the cancellation.
      {"tie after cancellation",
       0,
       {0x5D800000, One, 0xDD800000, kP2M24},
       {0x5D800000, One, 0x5D800000, One},
       One,
       Inexact},
      {"tie after cancellation, rounded up",
       0,
       {0x5D800000, 0x3F800001, 0xDD800000, kP2M24},
       {0x5D800000, One, 0x5D800000, One},
       0x3F800002,
       Inexact},
      // 2^120 - 1 - 2^120 + 2^-100: only a sticky bit below the big terms.
      {"sticky bit after cancellation toward zero",
       RM,
       {0x5D800000, MinusOne, 0xDD800000, kP2M100},
       {0x5D800000, One, 0x5D800000, One},
       0xBF7FFFFF,
       Inexact},
      {"sticky bit after cancellation to nearest",
       0,
       {0x5D800000, MinusOne, 0xDD800000, kP2M100},
       {0x5D800000, One, 0x5D800000, One},
       MinusOne,
       Inexact},
      // 1 + 2^-60 as the sum of two exact pair sums: the last addition drops 2^-60.
      {"inexact in the last addition", 0, {One, 0, kP2M30, 0}, {One, 0, kP2M30, 0}, One, Inexact},
      {"inexact in the last addition toward zero",
       RM,
       {One, 0, kP2M30, 0},
       {One, 0, 0xB0800000, 0},
       0x3F7FFFFF,
       Inexact},
      {"underflow, DN = 1", DN, {kP2M100, 0, 0, 0}, {kP2M100, 0, 0, 0}, PZero, Inexact | Underflow},
      {"enable I withholds the result", EnableI, {One, 0, 0, 0}, {One, 0, 0, 0}, kSame, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    for (int i = 0; i < 4; ++i) {
      FR(4 + i) = c.X[i];  // FV4
      FR(8 + i) = c.Y[i];  // FV8
    }
    // FR11 is both the last input element of FV8 and the destination, so its old value is taken
    // before the instruction runs.
    uint32_t before = FR(11);
    Execute(Fipr(2, 1));  // FIPR FV4,FV8
    EXPECT_HEX(FR(11), c.After == kSame ? before : c.After);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.Flags);
  }
  // FIPR FV0,FV0 squares a vector in place.
  CpuState.FPSCR = 0;
  // The vector is 1, 2, 3, 4 and the sum of squares is 30. FR3 is a factor as well as the
  // destination, so the sum must be complete before it is written; FR2 shows that the other
  // elements stay.
  for (int i = 0; i < 4; ++i) FR(i) = Bits(float(i + 1));
  Execute(Fipr(0, 0));
  EXPECT_HEX(FR(3), Bits(30.0f));
  EXPECT_HEX(FR(2), Bits(3.0f));
}

// With DN = 1 a result in the denormal range becomes the zero of its own sign.
TEST_F(FpuArithmeticTest, FlushedResultsKeepTheirSign) {
  // Dividing -2^-100 by 2^30 gives -2^-130, below the smallest normal 2^-126.
  constexpr uint32_t P2_30 = 0x4E800000;
  struct Case {
    const char* Name;
    uint16_t Base;
    // The rows reach a tiny result from normal operands, so the flush under test is that of the
    // result and not of an operand. For FADD, -1.5 x 2^-126 + 2^-126 = -2^-127, which must become
    // -0; FSUB reaches the same value from the other side.
    uint32_t Fn, Fm, FnAfter;
    uint32_t Fr0 = One;
  } singles[] = {
      {"FMUL", FMUL, 0x1030E394, 0xACBB1947, NZero},
      {"FMUL, positive", FMUL, 0x1030E394, 0x2CBB1947, PZero},
      {"FADD", FADD, 0x80C00000, kMinNormal, NZero},
      {"FSUB", FSUB, kMinNormal, kMinNormal1_5, NZero},
      {"FDIV", FDIV, kM2M100, P2_30, NZero},
      // 1.5 x 2^-126 x 0.5 - 2^-126 = -0.25 x 2^-126
      {"FMAC", FMAC, 0x80800000, 0x3F000000, NZero, kMinNormal1_5},
  };
  for (const Case& c : singles) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = DN;
    FR(0) = c.Fr0;
    FR(1) = c.Fn;
    FR(2) = c.Fm;
    Execute(Word(c.Base, 1, 2));
    EXPECT_HEX(FR(1), c.FnAfter);
    // A flushed result reports both Inexact and Underflow, even where the tiny value was exact.
    EXPECT_HEX(CpuState.FPSCR, DN | Inexact | Underflow);
  }

  // FIPR, FCNVDS and the double forms.
  CpuState.FPSCR = DN;
  // The other three products are +0. Flushing the negative product before the addition would give
  // -0 + +0 = +0, so the expected -0 shows that the flush applies to the finished sum.
  for (int i = 0; i < 4; ++i) FR(4 + i) = FR(8 + i) = 0;
  FR(4) = kM2M100;
  FR(8) = kP2M30;
  Execute(Fipr(2, 1));  // FIPR FV4,FV8: -2^-130
  EXPECT_HEX(FR(11), NZero);
  EXPECT_HEX(CpuState.FPSCR, DN | Inexact | Underflow);

  CpuState.FPSCR = PR | DN;
  // -2^-140 is a normal double but a denormal single, so the flush happens in the narrowing.
  SetDR(10, Bits(-0x1p-140));
  Execute(Word(FCNVDS, 10));
  EXPECT_HEX(CpuState.FPUL, NZero);
  EXPECT_HEX(CpuState.FPSCR, PR | DN | Inexact | Underflow);

  // The first two rows give -2^-1050 and the last gives -2^-1023, all below the smallest normal
  // double 2^-1022. The expected value is the same -0 for each, so the rows carry no result
  // column.
  struct DoubleCase {
    const char* Name;
    uint16_t Base;
    uint64_t Dn, Dm;
  } doubles[] = {
      {"FMUL", FMUL, Bits(-0x1p-600), Bits(0x1p-450)},
      {"FDIV", FDIV, Bits(0x1p-600), Bits(-0x1p450)},
      {"FADD", FADD, Bits(-0x1.8p-1022), Bits(0x1p-1022)},
  };
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = PR | DN;
    SetDR(2, c.Dn);
    SetDR(4, c.Dm);
    Execute(Word(c.Base, 2, 4));
    EXPECT_HEX(DR(2), 0x8000000000000000ull);
    EXPECT_HEX(CpuState.FPSCR, PR | DN | Inexact | Underflow);
  }
}

// With DN = 1 a denormal operand counts as the zero of its sign, but no instruction
// rewrites a register it only reads; the destination receives the result alone.
TEST_F(FpuArithmeticTest, DenormalSourcesKeepTheirBits) {
  constexpr uint32_t NegDenormalA = 0x800B38AA, PosDenormalB = 0x00400000;
  // FR0-FR15 and XF0-XF15 before every case, FPUL a negative denormal.
  const uint32_t registers[16] = {NegDenormalA, Two,          Denormal,    Three,  //
                                  0x00000123,   One,          NegDenormal, Two,    //
                                  NegDenormalA, PosDenormalB, One,         Two,    //
                                  0x00080000,   0x80000001,   One,         One};
  constexpr uint32_t Fpul = 0x80000005;
  // A row names just the registers whose bits change. FADD FR8,FR1 computes 2 + -0 = 2, so its
  // list is empty although FR1 is written. Everything unlisted, FPUL and T included, must come
  // back bit for bit.
  struct Case {
    const char* Name;
    uint32_t Fpscr;
    uint16_t Word;
    // In a pair the even register holds the high word, so -0 as a double is {4, NZero}, {5, 0}.
    std::vector<std::pair<int, uint32_t>> Writes;  // FR registers the result goes to
    uint32_t FpulAfter = Fpul, TAfter = 9;         // 9: T unchanged
  } cases[] = {
      {"FCMP/GT FR9,FR8: -0 > +0", DN, Word(FCMPGT, 8, 9), {}, Fpul, 0},
      {"FCMP/EQ FR9,FR8: -0 = +0", DN, Word(FCMPEQ, 8, 9), {}, Fpul, 1},
      {"FADD FR8,FR1", DN, Word(FADD, 1, 8), {}},
      {"FSUB FR2,FR3", DN, Word(FSUB, 3, 2), {}},
      {"FMUL FR8,FR3: 3 x -0", DN, Word(FMUL, 3, 8), {{3, NZero}}},
      {"FDIV FR9,FR1: 2 / +0", DN, Word(FDIV, 1, 9), {{1, PInf}}},
      {"FMAC FR0,FR2,FR1: -0 x +0 + 2", DN, Word(FMAC, 1, 2), {}},
      {"FMAC FR0,FR1,FR6: -0 x 2 + -0", DN, Word(FMAC, 6, 1), {{6, PZero}}},
      {"FTRC FR8,FPUL", DN, Word(FTRC, 8), {}, 0},
      {"FCNVSD FPUL,DR4", PR | DN, Word(FCNVSD, 4), {{4, NZero}, {5, 0}}},
      {"FCNVDS DR8,FPUL", PR | DN, Word(FCNVDS, 8), {}, NZero},
      {"FADD DR8,DR10", PR | DN, Word(FADD, 10, 8), {}},
      {"FMUL DR8,DR2", PR | DN, Word(FMUL, 2, 8), {{2, NZero}, {3, 0}}},
      {"FIPR FV4,FV8", DN, Fipr(2, 1), {{11, 0x40800000}}},
      // XMTRX is the identity with denormals off the diagonal.
      {"FTRV XMTRX,FV4", DN, Ftrv(1), {{4, PZero}, {6, NZero}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr;
    for (int k = 0; k < 16; ++k) {
      FR(k) = registers[k];
      // k % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix. The negative
      // denormals elsewhere count as -0, so FTRV returns FV4 with its own denormals turned into
      // signed zeros.
      XF(k) = k % 5 == 0 ? One : 0x80000100;
    }
    CpuState.FPUL = Fpul;
    CpuState.T = 9;
    Execute(c.Word);
    // All 32 registers are compared, which also catches an instruction that flushes an operand in
    // its register or touches the other bank.
    for (int k = 0; k < 16; ++k) {
      uint32_t expected = registers[k];
      for (const auto& [r, value] : c.Writes)
        if (r == k) expected = value;
      EXPECT_HEX(FR(k), expected) << "FR" << k;
      EXPECT_HEX(XF(k), k % 5 == 0 ? One : 0x80000100) << "XF" << k;
    }
    EXPECT_HEX(CpuState.FPUL, c.FpulAfter);
    EXPECT_EQ(CpuState.T, c.TAfter);
  }
}

TEST_F(FpuArithmeticTest, FsrraClasses) {
  struct Case {
    const char* Name;
    uint32_t Fpscr, Before, After, Flags;
  } cases[] = {
      {"4: exactly 0.5", 0, 0x40800000, 0x3F000000, 0},
      {"1", 0, One, One, 0},
      {"2^-126", 0, kMinNormal, 0x5F000000, 0},
      {"2: 1/sqrt 2 to nearest", 0, Two, 0x3F3504F3, Inexact},
      {"2 toward zero, still to nearest", RM, Two, 0x3F3504F3, Inexact},
      {"enable I withholds an inexact result", EnableI, Two, Two, Inexact},
      {"enable I keeps an exact one", EnableI, 0x40800000, 0x3F000000, 0},
      {"+0", 0, PZero, PInf, DivZero},
      {"-0", 0, NZero, NInf, DivZero},
      {"+0, enable Z", EnableZ, PZero, PZero, DivZero},
      {"denormal, DN = 1: +0", DN, Denormal, PInf, DivZero},
      {"negative denormal, DN = 1: -0", DN, NegDenormal, NInf, DivZero},
      {"denormal, DN = 0", 0, Denormal, Denormal, CauseE},
      {"negative denormal, DN = 0", 0, NegDenormal, QNaN, Invalid},
      {"+inf", 0, PInf, PZero, 0},
      {"-inf", 0, NInf, QNaN, Invalid},
      {"-1", 0, MinusOne, QNaN, Invalid},
      {"-1, enable V", EnableV, MinusOne, MinusOne, Invalid},
      {"quiet NaN", 0, 0x7F800001, QNaN, 0},
      {"signalling NaN", 0, SNaN, QNaN, Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CpuState.FPSCR = c.Fpscr | kStaleCause;
    FR(7) = c.Before;
    // FR6 is the even partner of FR7 and must stay untouched, since FSRRA works on one single
    // register.
    FR(6) = 0x12345678;
    Execute(Word(0xF07D, 7));  // FSRRA FR7
    EXPECT_HEX(FR(7), c.After);
    EXPECT_HEX(FR(6), 0x12345678);
    EXPECT_HEX(CpuState.FPSCR, c.Fpscr | c.Flags);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

// The low 16 bits of FPUL are a fraction of a full turn in steps of 1/65536, so 0x4000 is a
// quarter turn. The sine goes to the even register and the cosine to the odd one. Quarter turns
// must be exact, with +0 and no Inexact, where a library sine of a rounded pi would leave a small
// residue.
TEST_F(FpuArithmeticTest, FscaAtTheQuarterTurns) {
  struct Case {
    // 0xA000 is five eighths of a turn, in the third quadrant, so sine and cosine are both
    // negative.
    uint32_t Fpul, Sine, Cosine, Flags;
  } cases[] = {
      {0x0000, PZero, One, 0},
      {0x4000, One, PZero, 0},
      {0x8000, PZero, MinusOne, 0},
      {0xC000, MinusOne, PZero, 0},
      {0xFFFF0000, PZero, One, 0},  // only the low 16 bits count
      {0x12344000, One, PZero, 0},
      {0x2000, 0x3F3504F3, 0x3F3504F3, Inexact},  // an eighth: sqrt(1/2) twice
      {0xA000, 0xBF3504F3, 0xBF3504F3, Inexact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fpul);
    CpuState.FPSCR = kStaleCause;
    CpuState.FPUL = c.Fpul;
    // FR5 and FR8 lie on either side of the destination pair and must survive.
    FR(5) = FR(8) = 0x12345678;
    Execute(0xF6FD);  // FSCA FPUL,DR6
    EXPECT_HEX(FR(6), c.Sine);
    EXPECT_HEX(FR(7), c.Cosine);
    EXPECT_HEX(FR(5), 0x12345678);
    EXPECT_HEX(FR(8), 0x12345678);
    EXPECT_HEX(CpuState.FPUL, c.Fpul);
    EXPECT_HEX(CpuState.FPSCR, c.Flags);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
  // Enable I withholds an inexact pair.
  CpuState.FPSCR = EnableI;
  // A sixteenth of a turn has an inexact sine and cosine, and neither half of the pair may be
  // written.
  CpuState.FPUL = 0x1000;
  FR(0) = FR(1) = 0x12345678;
  Execute(0xF0FD);  // FSCA FPUL,DR0
  EXPECT_HEX(FR(0), 0x12345678);
  EXPECT_HEX(FR(1), 0x12345678);
  EXPECT_HEX(CpuState.FPSCR, EnableI | Inexact);
}

// Both are undefined with PR = 1 and stop there as unhandled words.
TEST_F(FpuArithmeticTest, FscaAndFsrraAreUnhandledWithPrSet) {
  // The two words are FSCA FPUL,DR2 and FSRRA FR3, so watching FR2 and FR3 covers both
  // destinations.
  for (uint16_t word : {uint16_t(0xF2FD), uint16_t(0xF37D)}) {
    SCOPED_TRACE(word);
    // Each word starts on a newly set up machine, so the stop on the first one does not carry over
    // to the second.
    SetUpTestMachine();
    // The extra bit is a cause bit. It must still be there afterwards, because an unhandled word
    // stops before the cause field is cleared.
    CpuState.FPSCR = PR | 0x1000;
    CpuState.FPUL = 0x4000;
    FR(2) = FR(3) = 0x12345678;
    Execute(word);
    char text[64];
    std::snprintf(text, sizeof text, "Unhandled instruction H'%04X at H'%08X", word, CodeAddress);
    EXPECT_TRUE(DebugListContains(text)) << text;
    // PC stays on the word itself, in contrast to the withheld results above, which move on.
    EXPECT_HEX(CpuState.PC, CodeAddress);
    EXPECT_HEX(FR(2), 0x12345678);
    EXPECT_HEX(FR(3), 0x12345678);
    EXPECT_HEX(CpuState.FPSCR, PR | 0x1000);
  }
}

TEST_F(FpuArithmeticTest, CauseIsClearedAndFlagsAreSticky) {
  // 1 + 2 is exact and raises nothing of its own, so what remains shows the two fields apart: the
  // cause bits 12-17 are cleared and the flag bits 2-6 stay.
  CpuState.FPSCR = kStaleCause | 0x7C;  // every cause and every flag
  FR(1) = One;
  FR(2) = Two;
  Execute(Word(FADD, 1, 2));
  EXPECT_HEX(CpuState.FPSCR, 0x7Cu);
  EXPECT_HEX(FR(1), Three);
  // The FR bank used is the one FPSCR.FR selects.
  CpuState.FPSCR = FRBIT;
  // The banks are addressed directly here. FR1 of bank 0 is set to 0 so that a product of 2
  // written to the wrong bank would be noticed.
  CpuState.FR[1][1] = One;
  CpuState.FR[1][2] = Two;
  CpuState.FR[0][1] = 0;
  Execute(Word(FMUL, 1, 2));
  EXPECT_HEX(CpuState.FR[1][1], Two);
  EXPECT_HEX(CpuState.FR[0][1], 0u);
}

// Division, root and addition run toward zero in single or double mode, the cases in which an
// implementation may switch the host's rounding mode. If it were left switched, later host
// arithmetic in the same thread would round differently.
TEST_F(FpuArithmeticTest, HostRoundingModeIsLeftAlone) {
  CpuState.FPSCR = RM;
  FR(1) = One;
  FR(2) = Three;
  Execute(Word(FDIV, 1, 2));
  Execute(Word(FSQRT, 1));
  CpuState.FPSCR = RM | PR;
  SetDR(2, Bits(1.0));
  SetDR(4, Bits(3.0));
  Execute(Word(FDIV, 2, 4));
  Execute(Word(FADD, 2, 4));
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

}  // namespace
