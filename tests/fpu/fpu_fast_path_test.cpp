// FADD, FSUB, FMUL, FDIV and FMAC with the host fast paths against the general code alone:
// the same operands, FPSCR and registers before, the same registers and FPSCR after. The
// operands cluster where the fast paths must hand over: results near overflow and
// underflow, cancellation to tiny sums, exact results and ties, zero factors and
// addends, and now and then a denormal, infinity or NaN.
#include <algorithm>
#include <vector>

#include "cpu/fpu_registers.h"
#include "tests/fpu/fpu_test.h"

namespace {

struct Random : XorShift {
  Random() : XorShift(0x2545F4914F6CDD1Dull) {}
};

struct Format {
  bool Pair;
  int MinExponent, MaxExponent, FractionBits;
};
constexpr Format SingleFormat{false, -126, 127, 23}, DoubleFormat{true, -1022, 1023, 52};

// A number with unbiased exponent e (clamped to the normal range), few significant bits
// now and then; one in sixteen is a special value instead.
uint64_t Number(Random& r, const Format& f, int e) {
  int fb = f.FractionBits;
  uint64_t sign = (r.Next() & 1) << (fb + (f.Pair ? 11 : 8));
  uint64_t maxExponent = (uint64_t(1) << (f.Pair ? 11 : 8)) - 1;
  uint64_t fraction = r.Next() & ((uint64_t(1) << fb) - 1);
  if (r.Range(0, 15) == 0) {
    switch (r.Range(0, 3)) {
      case 0: return sign | (fraction >> r.Range(0, fb));        // denormal or zero
      case 1: return sign | maxExponent << fb;                   // infinity
      case 2: return sign | maxExponent << fb | (fraction | 1);  // NaN
      default: return sign;
    }
  }
  int bits = r.Range(0, 3) ? fb : r.Range(0, fb);
  if (bits < fb) fraction &= ~((uint64_t(1) << (fb - bits)) - 1);
  e = std::clamp(e, f.MinExponent, f.MaxExponent);
  return sign | uint64_t(e - f.MinExponent + 1) << fb | fraction;
}

int ExponentOf(uint64_t v, const Format& f) {
  int width = f.Pair ? 11 : 8;
  return int((v >> f.FractionBits) & ((1u << width) - 1)) + f.MinExponent - 1;
}

// The second operand against the first: independent, of a close exponent (sums), or with
// a product or quotient right at the top or the bottom of the range; or minus the first
// plus a few units (cancellation).
uint64_t Partner(Random& r, const Format& f, uint64_t a) {
  int ea = ExponentOf(a, f), d = r.Range(-3, 3);
  switch (r.Range(0, 6)) {
    case 0: return Number(r, f, r.Range(f.MinExponent, f.MaxExponent));
    case 1: return Number(r, f, ea + r.Range(-30, 60));
    case 2: return Number(r, f, f.MaxExponent - ea + d);
    case 3: return Number(r, f, f.MinExponent - ea + d);
    case 4: return Number(r, f, ea - f.MaxExponent + d);
    case 5: return Number(r, f, ea - f.MinExponent + d);
    default: {
      uint64_t signBit = uint64_t(1) << (f.FractionBits + (f.Pair ? 11 : 8));
      return (a ^ signBit) + uint64_t(int64_t(d));
    }
  }
}

void SetOperand(int k, uint64_t v, bool pair) {
  if (pair) {
    SetDR(k, v);
  } else {
    FR(k) = uint32_t(v);
  }
}

struct State {
  uint32_t Registers[16];
  uint32_t Fpscr;
  bool operator==(const State&) const = default;
};

State RunOnce(uint16_t word, uint32_t fpscr, const uint32_t* registers, bool fast) {
  SetFpuFastPaths(fast);
  CpuState.FPSCR = fpscr;
  std::copy(registers, registers + 16, &FR(0));
  Execute(word);
  SetFpuFastPaths(true);
  State s{};
  std::copy(&FR(0), &FR(0) + 16, s.Registers);
  s.Fpscr = CpuState.FPSCR;
  return s;
}

using FpuFastPathTest = FpuTest;

TEST_F(FpuFastPathTest, FastPathsMatchTheGeneralCode) {
  struct Case {
    const char* Name;
    uint16_t Base;
    const Format& Operands;
  } cases[] = {
      {"FADD", FADD, SingleFormat},   {"FSUB", FSUB, SingleFormat},
      {"FMUL", FMUL, SingleFormat},   {"FDIV", FDIV, SingleFormat},
      {"FMAC", FMAC, SingleFormat},   {"FADD.D", FADD, DoubleFormat},
      {"FSUB.D", FSUB, DoubleFormat}, {"FMUL.D", FMUL, DoubleFormat},
      {"FDIV.D", FDIV, DoubleFormat},
  };
  // RM = 2 and 3 are rounding modes of their own only in name.
  const uint32_t modes[] = {
      0, DN, RM, 2, DN | RM, EnableI, EnableO | DN, EnableU, EnableV | EnableZ};
  Random random;
  for (const Case& c : cases) {
    const Format& f = c.Operands;
    uint32_t pr = f.Pair ? PR : 0;
    uint16_t word = Word(c.Base, 2, 4);
    for (uint32_t mode : modes) {
      for (int i = 0; i < 6000; ++i) {
        uint32_t registers[16];
        for (uint32_t& r : registers) r = uint32_t(random.Next());
        CpuState.FPSCR = pr | mode;  // FR() addresses bank 0 either way
        uint64_t a = Number(random, f, random.Range(f.MinExponent, f.MaxExponent));
        uint64_t b = Partner(random, f, a);
        std::copy(registers, registers + 16, &FR(0));
        SetOperand(2, a, f.Pair);
        SetOperand(4, b, f.Pair);
        if (c.Base == FMAC) {
          // FR0 x FR4 + FR2: FR0 of any size, a zero, or with the product near the
          // smallest normal; FR2 near minus the product, or a zero (a sum started at zero).
          switch (random.Range(0, 7)) {
            case 0: FR(0) = uint32_t(random.Next()) & 0x80000000; break;
            case 1:
            case 2: {
              int e = f.MinExponent - ExponentOf(FR(4), f) + random.Range(-2, 2);
              FR(0) = uint32_t(Number(random, f, e));
              break;
            }
            default: FR(0) = uint32_t(Number(random, f, random.Range(-126, 127)));
          }
          switch (random.Range(0, 5)) {
            case 0: {
              float p = Single(FR(0)) * Single(FR(4));
              FR(2) = (Bits(p) ^ 0x80000000) + uint32_t(random.Range(-2, 2));
              break;
            }
            case 1: FR(2) = uint32_t(random.Next()) & 0x80000000; break;
            default: break;
          }
        }
        if (c.Base == FMUL && !f.Pair && random.Range(0, 7) == 0) FR(4) = uint32_t(random.Next()) & 0x80000000;
        std::copy(&FR(0), &FR(0) + 16, registers);
        State general = RunOnce(word, pr | mode, registers, false);
        State fast = RunOnce(word, pr | mode, registers, true);
        if (!(fast == general)) {
          ADD_FAILURE() << c.Name << std::hex << " FPSCR " << (pr | mode) << " FR0 " << registers[0]
                        << " FR2 " << registers[2] << ":" << registers[3] << " FR4 " << registers[4]
                        << ":" << registers[5] << ": fast " << fast.Registers[2] << ":"
                        << fast.Registers[3] << " / " << fast.Fpscr << ", general "
                        << general.Registers[2] << ":" << general.Registers[3] << " / "
                        << general.Fpscr;
          return;
        }
      }
    }
  }
}

// Exact values just below the smallest normal that round up to it: the result is
// normal, but the value is not, and it is inexact; the fast paths must say so too. Zero
// factors and a product of normals onto a zero, which are exact, and a double product
// whose significands' trailing zeros leave its exactness to the carry. DN is set (it
// changes nothing here): with FPSCR 0 the fast paths cannot be turned off.
TEST_F(FpuFastPathTest, EdgesOfTheFastPathsMatchTheGeneralCode) {
  constexpr uint32_t BelowOne = 0x3F7FFFFF, MinNormal = 0x00800000;
  struct Case {
    const char* Name;
    uint16_t Base;
    bool Pair;
    uint32_t Fr0;
    uint64_t Fr2, Fr4, Result;
    uint32_t Flags;
  } cases[] = {
      {"FMUL (1 - 2^-24) x 2^-126", FMUL, false, 0, BelowOne, MinNormal, MinNormal, Inexact},
      {"FMUL -(1 - 2^-24) x 2^-126", FMUL, false, 0, BelowOne | NZero, MinNormal,
       MinNormal | NZero, Inexact},
      {"FMUL 0 x -3", FMUL, false, 0, PZero, Three | NZero, NZero, 0},
      {"FMAC (1 - 2^-24) x 2^-126 + 0", FMAC, false, BelowOne, PZero, MinNormal, MinNormal,
       Inexact},
      {"FMAC (1 - 2^-24) x 2^-126 - 0", FMAC, false, BelowOne, NZero, MinNormal, MinNormal,
       Inexact},
      {"FMAC 2 x 3 + 0", FMAC, false, Two, PZero, Three, 0x40C00000, 0},
      {"FMAC -0 x 3 + 0", FMAC, false, NZero, PZero, Three, NZero, 0},
      {"FMAC 0 x 3 + 1", FMAC, false, PZero, One, Three, One, 0},
      {"FMUL.D 1.5 x (2 - 2^-51)", FMUL, true, 0, 0x3FF8000000000000, 0x3FFFFFFFFFFFFFFE,
       0x4007FFFFFFFFFFFE, Inexact},
      {"FMUL.D 1.5 x (1 + 2^-51)", FMUL, true, 0, 0x3FF8000000000000, 0x3FF0000000000002,
       0x3FF8000000000003, 0},
  };
  for (const Case& c : cases) {
    uint32_t fpscr = DN | (c.Pair ? PR : 0);
    CpuState.FPSCR = fpscr;
    std::fill(&FR(0), &FR(0) + 16, 0);
    FR(0) = c.Fr0;
    SetOperand(2, c.Fr2, c.Pair);
    SetOperand(4, c.Fr4, c.Pair);
    uint32_t registers[16];
    std::copy(&FR(0), &FR(0) + 16, registers);
    uint16_t word = Word(c.Base, 2, 4);
    State general = RunOnce(word, fpscr, registers, false);
    State fast = RunOnce(word, fpscr, registers, true);
    uint64_t result = c.Pair ? uint64_t(general.Registers[2]) << 32 | general.Registers[3]
                             : general.Registers[2];
    EXPECT_EQ(result, c.Result) << c.Name;
    EXPECT_EQ(general.Fpscr & CauseAndFlags, c.Flags) << c.Name;
    EXPECT_TRUE(fast == general) << c.Name << std::hex << ": fast " << fast.Registers[2] << ":"
                                 << fast.Registers[3] << " / " << fast.Fpscr << ", general "
                                 << general.Registers[2] << ":" << general.Registers[3] << " / "
                                 << general.Fpscr;
  }
}

}  // namespace
