// Normal-operand computations against the host's IEEE arithmetic, run in the host's own
// rounding mode for each FPSCR.RM: result bits and the cause field must match for
// operands that hit ties, sticky bits, cancellation, overflow and underflow.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "tests/fpu/fpu_test.h"

namespace {

using FpuReferenceTest = FpuTest;

constexpr int kCasesPerMode = 4000;

struct Random : XorShift {
  Random() : XorShift(0x9E3779B97F4A7C15ull) {}
  // A normal single with exponent in [lo, hi] and few significant bits now and then,
  // so that exact results and ties are common.
  uint32_t Single(int lo, int hi) {
    int e = Range(lo, hi);
    int bits = Range(0, 3) ? 23 : Range(0, 23);
    uint32_t fraction = uint32_t(Next()) & 0x7FFFFF;
    fraction &= ~((1u << (23 - bits)) - 1);
    return uint32_t(Next() & 1) << 31 | uint32_t(e + 127) << 23 | fraction;
  }
  uint64_t Double(int lo, int hi) {
    int e = Range(lo, hi);
    int bits = Range(0, 3) ? 52 : Range(0, 52);
    uint64_t fraction = Next() & 0xFFFFFFFFFFFFFull;
    if (bits < 52) fraction &= ~((uint64_t(1) << (52 - bits)) - 1);
    return (Next() & 1) << 63 | uint64_t(e + 1023) << 52 | fraction;
  }
};

struct Expected {
  uint64_t Bits;
  uint32_t Flags;
};

// The host result under `towardZero`, with the SH-4 rules for tiny results and flags.
template <class Compute>
Expected Host(bool towardZero, bool dn, bool isDouble, Compute compute) {
  std::fesetround(towardZero ? FE_TOWARDZERO : FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
  uint64_t bits = compute();
  int raised = std::fetestexcept(FE_INEXACT | FE_OVERFLOW);
  std::fesetround(FE_TONEAREST);
  if (raised & FE_OVERFLOW) return {bits, Overflow};
  uint32_t flags = (raised & FE_INEXACT) ? Inexact : 0;
  uint64_t magnitude = bits & (isDouble ? 0x7FFFFFFFFFFFFFFFull : 0x7FFFFFFFull);
  if (magnitude < (isDouble ? 0x0010000000000000ull : 0x00800000ull)) {
    if (dn && magnitude != 0) {
      flags |= Inexact;
      bits &= isDouble ? 0x8000000000000000ull : 0x80000000ull;  // the zero of its sign
    }
    if (flags) flags |= Underflow;
  }
  return {bits, flags};
}

// Runs FRn op FRm (FR1, FR2; FR0 for FMAC) and compares with the host.
template <class Operands, class Compute>
void CompareSingle(uint16_t base, Operands operands, Compute compute) {
  Random random;
  for (uint32_t fpscr : {0u, RM, DN, DN | RM}) {
    for (int i = 0; i < kCasesPerMode; ++i) {
      uint32_t fr0, fn, fm;
      operands(random, fr0, fn, fm);
      Expected e = Host(fpscr & RM, fpscr & DN, false, [&] {
        volatile float a = Single(fr0), b = Single(fn), c = Single(fm);
        volatile float r = compute(a, b, c);
        return uint64_t(Bits(r));
      });
      CpuState.FPSCR = fpscr;
      FR(0) = fr0;
      FR(1) = fn;
      FR(2) = fm;
      Execute(Word(base, 1, 2));
      if (FR(1) != uint32_t(e.Bits) || CpuState.FPSCR != (fpscr | e.Flags)) {
        ADD_FAILURE() << std::hex << "word " << Word(base, 1, 2) << " FPSCR " << fpscr << " FR0 "
                      << fr0 << " FRn " << fn << " FRm " << fm << ": got " << FR(1) << " / "
                      << CpuState.FPSCR << ", host " << e.Bits << " / " << (fpscr | e.Flags);
        return;
      }
    }
  }
}

// Addends whose exponents differ by up to 60, with near-cancellation now and then.
void AddOperands(Random& r, uint32_t& fr0, uint32_t& fn, uint32_t& fm) {
  fr0 = One;
  fn = r.Single(-60, 100);
  int e = std::clamp(int(fn >> 23 & 0xFF) - 127 - r.Range(-30, 60), -126, 127);
  fm = r.Single(e, e);
  if (r.Range(0, 7) == 0) fm = (fn ^ 0x80000000) + uint32_t(r.Range(-3, 3));
}

void WideOperands(Random& r, uint32_t& fr0, uint32_t& fn, uint32_t& fm) {
  fr0 = r.Single(-126, 127);
  fn = r.Single(-126, 127);
  fm = r.Single(-126, 127);
}

TEST_F(FpuReferenceTest, SingleAddSubMatchTheHost) {
  CompareSingle(FADD, AddOperands, [](float, float b, float c) { return b + c; });
  CompareSingle(FSUB, AddOperands, [](float, float b, float c) { return b - c; });
}

TEST_F(FpuReferenceTest, SingleMulDivMatchTheHost) {
  CompareSingle(FMUL, WideOperands, [](float, float b, float c) { return b * c; });
  CompareSingle(FDIV, WideOperands, [](float, float b, float c) { return b / c; });
}

TEST_F(FpuReferenceTest, FmacMatchesTheHostFusedMultiplyAdd) {
  auto operands = [](Random& r, uint32_t& fr0, uint32_t& fn, uint32_t& fm) {
    if (r.Range(0, 1)) {
      WideOperands(r, fr0, fn, fm);
      return;
    }
    fr0 = r.Single(-40, 40);
    fm = r.Single(-40, 40);
    // FRn close to minus the product: the fused result keeps the low product bits.
    float p = Single(fr0) * Single(fm);
    fn = (Bits(p) ^ 0x80000000) + uint32_t(r.Range(-2, 2));
    if (!(std::fabs(p) >= 0x1p-126f)) fn = r.Single(-40, 40);
  };
  CompareSingle(FMAC, operands, [](float a, float b, float c) { return std::fmaf(a, c, b); });
}

TEST_F(FpuReferenceTest, SingleSquareRootMatchesTheHost) {
  auto operands = [](Random& r, uint32_t& fr0, uint32_t& fn, uint32_t& fm) {
    fr0 = fm = One;
    fn = r.Single(-126, 127) & 0x7FFFFFFF;
    if (r.Range(0, 3) == 0) {  // perfect squares
      float root = Single(r.Single(-60, 60) & 0x7FFF0000);
      fn = Bits(root * root);
    }
  };
  Random random;
  for (uint32_t fpscr : {0u, RM}) {
    for (int i = 0; i < kCasesPerMode; ++i) {
      uint32_t fr0, fn, fm;
      operands(random, fr0, fn, fm);
      Expected e = Host(fpscr & RM, false, false, [&] {
        volatile float a = Single(fn);
        volatile float r = std::sqrt(a);
        return uint64_t(Bits(r));
      });
      CpuState.FPSCR = fpscr;
      FR(1) = fn;
      Execute(Word(FSQRT, 1));
      ASSERT_EQ(FR(1), uint32_t(e.Bits)) << std::hex << fn << " mode " << fpscr;
      ASSERT_EQ(CpuState.FPSCR, fpscr | e.Flags) << std::hex << fn << " mode " << fpscr;
    }
  }
}

TEST_F(FpuReferenceTest, DoubleArithmeticMatchesTheHost) {
  struct Op {
    uint16_t Base;
    int Kind;  // 0 add, 1 sub, 2 mul, 3 div, 4 sqrt, 5 narrowing to single
  } ops[] = {{FADD, 0}, {FSUB, 1}, {FMUL, 2}, {FDIV, 3}, {FSQRT, 4}, {FCNVDS, 5}};
  for (const Op& op : ops) {
    SCOPED_TRACE(op.Kind);
    Random random;
    for (uint32_t mode : {0u, RM, DN, DN | RM}) {
      uint32_t fpscr = PR | mode;
      for (int i = 0; i < kCasesPerMode; ++i) {
        uint64_t a, b;
        if (op.Kind <= 1) {
          a = random.Double(-500, 1000);
          int e = std::clamp(int(a >> 52 & 0x7FF) - 1023 - random.Range(-60, 120), -1022, 1023);
          b = random.Double(e, e);
          if (random.Range(0, 7) == 0) b = (a ^ (uint64_t(1) << 63)) + random.Range(-3, 3);
        } else if (op.Kind == 5) {
          a = random.Double(-160, 140);
          b = 0;
        } else {
          a = random.Double(-1022, 1023);
          b = random.Double(-1022, 1023);
        }
        if (op.Kind == 4) a &= ~(uint64_t(1) << 63);
        Expected e = Host(mode & RM, mode & DN, op.Kind != 5, [&] {
          volatile double x = Double(a), y = Double(b);
          volatile double r;
          switch (op.Kind) {
            case 0: r = x + y; break;
            case 1: r = x - y; break;
            case 2: r = x * y; break;
            case 3: r = x / y; break;
            case 4: r = std::sqrt(x); break;
            default: {
              volatile float f = float(x);
              return uint64_t(Bits(f));
            }
          }
          return Bits(r);
        });
        CpuState.FPSCR = fpscr;
        CpuState.FPUL = 0;
        SetDR(2, a);
        SetDR(4, b);
        Execute(op.Kind == 5 || op.Kind == 4 ? Word(op.Base, 2) : Word(op.Base, 2, 4));
        uint64_t got = op.Kind == 5 ? CpuState.FPUL : DR(2);
        if (got != e.Bits || CpuState.FPSCR != (fpscr | e.Flags)) {
          ADD_FAILURE() << std::hex << "FPSCR " << fpscr << " a " << a << " b " << b << ": got "
                        << got << " / " << CpuState.FPSCR << ", host " << e.Bits << " / "
                        << (fpscr | e.Flags);
          break;
        }
      }
    }
  }
}

// Elements with exponents in [-15, 15]: every partial sum of the products fits in the
// 113 bits of a host quad, so the quad sum is exact and its conversion is the reference.
void RandomVector(Random& r, uint32_t* v) {
  for (int i = 0; i < 4; ++i) v[i] = r.Range(0, 9) ? r.Single(-15, 15) : 0;
}

Expected HostInnerProduct(bool towardZero, const uint32_t* x, const uint32_t* y) {
  return Host(towardZero, false, false, [&] {
    __float128 sum = __float128(Single(x[0])) * __float128(Single(y[0]));
    for (int i = 1; i < 4; ++i) sum += __float128(Single(x[i])) * __float128(Single(y[i]));
    volatile float f = float(sum);
    return uint64_t(Bits(f));
  });
}

TEST_F(FpuReferenceTest, FiprRoundsTheExactSumOnce) {
  Random random;
  for (uint32_t fpscr : {0u, RM}) {
    for (int i = 0; i < kCasesPerMode; ++i) {
      uint32_t x[4], y[4];
      RandomVector(random, x);
      RandomVector(random, y);
      if (random.Range(0, 2) == 0) {
        // Two products that nearly cancel, so the small ones decide the rounding.
        y[2] = y[0];
        x[2] = (x[0] ^ 0x80000000) + uint32_t(random.Range(-2, 2));
        if ((x[0] & 0x7FFFFFFF) == 0) x[2] = 0;
      }
      Expected e = HostInnerProduct(fpscr & RM, x, y);
      CpuState.FPSCR = fpscr;
      for (int k = 0; k < 4; ++k) {
        FR(12 + k) = x[k];
        FR(4 + k) = y[k];
      }
      Execute(Fipr(1, 3));  // FIPR FV12,FV4
      if (FR(7) != uint32_t(e.Bits) || CpuState.FPSCR != (fpscr | e.Flags)) {
        ADD_FAILURE() << std::hex << "FPSCR " << fpscr << " x " << x[0] << " " << x[1] << " "
                      << x[2] << " " << x[3] << " y " << y[0] << " " << y[1] << " " << y[2] << " "
                      << y[3] << ": got " << FR(7) << " / " << CpuState.FPSCR << ", host " << e.Bits
                      << " / " << (fpscr | e.Flags);
        return;
      }
    }
  }
}

TEST_F(FpuReferenceTest, FtrvRoundsEachElementOnce) {
  Random random;
  for (uint32_t fpscr : {0u, RM}) {
    for (int i = 0; i < kCasesPerMode / 4; ++i) {
      uint32_t matrix[16], v[4];
      for (int k = 0; k < 4; ++k) RandomVector(random, matrix + 4 * k);
      RandomVector(random, v);
      uint32_t expected[4], flags = 0;
      for (int row = 0; row < 4; ++row) {
        uint32_t x[4] = {matrix[row], matrix[4 + row], matrix[8 + row], matrix[12 + row]};
        Expected e = HostInnerProduct(fpscr & RM, x, v);
        expected[row] = uint32_t(e.Bits);
        flags |= e.Flags;
      }
      CpuState.FPSCR = fpscr;
      for (int k = 0; k < 16; ++k) XF(k) = matrix[k];
      for (int k = 0; k < 4; ++k) FR(8 + k) = v[k];
      Execute(Ftrv(2));
      for (int row = 0; row < 4; ++row) ASSERT_EQ(FR(8 + row), expected[row]) << row;
      ASSERT_EQ(CpuState.FPSCR, fpscr | flags);
    }
  }
}

// Distance in units in the last place between two finite singles.
uint32_t UlpDistance(uint32_t a, uint32_t b) {
  auto ordered = [](uint32_t x) { return x >> 31 ? -int64_t(x & 0x7FFFFFFF) : int64_t(x); };
  int64_t d = ordered(a) - ordered(b);
  return uint32_t(d < 0 ? -d : d);
}

// Every angle against the host's sin and cos of the same angle in double, rounded to
// single. Where the reference is an exact zero in theory (sin of a half turn, cos of a
// quarter turn) the double angle is not, so those four results are checked as exact
// zeros instead (the quarter turns have their own test as well).
TEST_F(FpuReferenceTest, FscaIsWithinOneUlpOfTheHostForEveryAngle) {
  constexpr uint32_t BoundUlps = 1;
  uint32_t worst = 0;
  for (uint32_t angle = 0; angle < 0x10000; ++angle) {
    CpuState.FPSCR = 0;
    CpuState.FPUL = angle | 0x5A5A0000;
    Execute(0xF4FD);  // FSCA FPUL,DR4
    double x = double(angle) * (3.14159265358979323846 / 32768);
    float sine = float(std::sin(x)), cosine = float(std::cos(x));
    uint32_t got[2] = {FR(4), FR(5)};
    uint32_t expected[2] = {Bits(sine), Bits(cosine)};
    bool zero[2] = {(angle & 0x7FFF) == 0, (angle & 0x7FFF) == 0x4000};
    for (int k = 0; k < 2; ++k) {
      if (angle == 0 && k == 0) zero[k] = true;
      if (zero[k]) {
        ASSERT_HEX(got[k], 0u) << (k ? "cos " : "sin ") << angle;
        continue;
      }
      uint32_t d = UlpDistance(got[k], expected[k]);
      worst = std::max(worst, d);
      ASSERT_LE(d, BoundUlps) << std::hex << (k ? "cos " : "sin ") << angle << ": 0x" << got[k]
                              << ", host 0x" << expected[k];
    }
  }
  RecordProperty("WorstUlps", int(worst));
}

// Positive normal singles of every exponent against 1 / sqrt in the host's long double,
// rounded once to single; inexact is raised for all but the powers of four.
TEST_F(FpuReferenceTest, FsrraIsWithinOneUlpOfTheHost) {
  constexpr uint32_t BoundUlps = 1;
  uint32_t worst = 0;
  Random random;
  for (uint32_t exponent = 1; exponent < 255; ++exponent) {
    for (int i = 0; i < 2048; ++i) {
      uint32_t fraction = i == 0 ? 0 : i == 1 ? 0x7FFFFF : uint32_t(random.Next()) & 0x7FFFFF;
      uint32_t operand = exponent << 23 | fraction;
      CpuState.FPSCR = DN;
      FR(9) = operand;
      Execute(0xF97D);  // FSRRA FR9
      long double root = std::sqrt(static_cast<long double>(Single(operand)));
      uint32_t expected = Bits(float(1.0L / root));
      uint32_t d = UlpDistance(FR(9), expected);
      worst = std::max(worst, d);
      ASSERT_LE(d, BoundUlps) << std::hex << operand << ": 0x" << FR(9) << ", host 0x" << expected;
      bool exact = fraction == 0 && (exponent & 1);
      ASSERT_EQ(CpuState.FPSCR, DN | (exact ? 0 : Inexact)) << std::hex << operand;
      if (exact) {
        ASSERT_EQ(d, 0u) << std::hex << operand;
      }
    }
  }
  RecordProperty("WorstUlps", int(worst));
}

}  // namespace
