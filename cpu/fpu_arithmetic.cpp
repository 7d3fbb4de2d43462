// FPU arithmetic, comparison and conversion.
//
// Operands are sorted into classes first; special classes are settled by per-instruction
// tables and only normal operands (and zeros, where a table says so) reach a computation. The
// computations never change the host rounding mode: single operations run in double, where the sum,
// product and the error of a sum are exact, and are then rounded once to single by FPSCR.RM; double
// multiply and divide round an exact integer result. The inexact flag is exact in both.
#include <bit>
#include <cmath>
#include <cstdint>

#include "cpu/decode.h"
#include "cpu/fpu_registers.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint32_t SingleSign = 0x80000000;
constexpr uint32_t SingleInfinity = 0x7F800000;
constexpr uint64_t DoubleSign = 0x8000000000000000ull;
constexpr uint64_t DoubleInfinity = 0x7FF0000000000000ull;
constexpr uint64_t DoubleFraction = 0x000FFFFFFFFFFFFFull;

inline uint32_t& Fpscr() { return CpuState.FPSCR; }
inline bool RoundTowardZero() { return CpuState.FPSCR & FpscrRoundToZero; }

// Starts every instruction of this family: PC to the next instruction, cause cleared.
inline void BeginFpuInstruction() {
  NextInstruction();
  CpuState.FPSCR &= ~FpscrCauseMask;
}

// A zero or a normal number (no denormal, infinity or NaN).
inline bool IsZeroOrNormal(uint32_t bits) {
  uint32_t a = bits & 0x7FFFFFFF;
  return (a == 0) | (a - 0x00800000u < 0x7F000000u);
}
inline bool IsZeroSingle(uint32_t bits) { return (bits << 1) == 0; }

// Exact error of s = x + y (s rounded to nearest, no overflow).
inline double SumError(double x, double y, double s) {
  double yy = s - x;
  return (x - (s - yy)) + (y - yy);
}

// ---------------------------------------------------------------------------------------
// Rounding

// Rounds to single the exact value d + err, where d is that value rounded to nearest
// double and err its (exact) remainder. When err is not zero and d is even, d is replaced
// by its odd neighbour on the side of the exact value (round to odd): that keeps all that
// rounding to single needs in either mode. Sets inexact; returns the infinity of the sign
// on overflow.
inline uint32_t RoundToSingle(double d, double err) {
  uint64_t bits = std::bit_cast<uint64_t>(d);
  if (err != 0 && !(bits & 1)) bits += ((err > 0) == (d > 0)) ? 1 : ~uint64_t(0);
  double odd = std::bit_cast<double>(bits);
  float f = float(odd);
  uint32_t result = std::bit_cast<uint32_t>(f);
  if (double(f) != odd) {
    Fpscr() |= FpuInexact;
    // Toward zero: the nearest single may lie beyond the value; below 2^128 an
    // infinity from rounding to nearest is the largest finite number.
    if (RoundTowardZero() && std::fabs(double(f)) > std::fabs(odd) && std::fabs(odd) < 0x1p128)
      result -= 1;
  }
  return result;
}

// x + y rounded to single (x and y exact in double, the sum below overflow in double).
inline uint32_t RoundedSum(double x, double y) {
  double s = x + y;
  return RoundToSingle(s, SumError(x, y, s));
}

inline int BitLength(u128 v) {
  uint64_t high = uint64_t(v >> 64);
  if (high) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(uint64_t(v));
}

// Rounds mag * 2^exp (mag > 0) by FPSCR.RM to a binary format with `fractionBits`
// fraction bits and exponent bias `bias`, denormal results included. Returns the bits
// without sign, the infinity pattern on overflow; sets inexact.
uint64_t RoundMagnitude(u128 mag, int exp, int fractionBits, int bias) {
  const uint64_t infinity = uint64_t(2 * bias + 1) << fractionBits;
  int top = exp + BitLength(mag) - 1;
  if (top > bias) {
    Fpscr() |= FpuInexact;
    return infinity;
  }
  int lsb = (top > 1 - bias ? top : 1 - bias) - fractionBits;
  int shift = lsb - exp;
  uint64_t kept = 0;
  if (shift <= 0) {
    kept = uint64_t(mag << -shift);
  } else {
    // Dropped bits against half a unit of the last kept place.
    bool aboveHalf, atHalf;
    if (shift > 128) {
      aboveHalf = atHalf = false;
    } else if (shift == 128) {
      aboveHalf = mag > (u128(1) << 127);
      atHalf = mag == (u128(1) << 127);
    } else {
      kept = uint64_t(mag >> shift);
      u128 rest = mag & ((u128(1) << shift) - 1);
      u128 half = u128(1) << (shift - 1);
      aboveHalf = rest > half;
      atHalf = rest == half;
      if (rest == 0) shift = 0;
    }
    if (shift) {
      Fpscr() |= FpuInexact;
      if (!RoundTowardZero() && (aboveHalf || (atHalf && (kept & 1)))) kept += 1;
    }
  }
  // Biased exponent minus one above the significand with its leading bit: a carry out of
  // the significand moves into the exponent, and a denormal has a zero field.
  uint64_t bits = (uint64_t(lsb + fractionBits + bias - 1) << fractionBits) + kept;
  return bits < infinity ? bits : infinity;
}

// Integer significand and exponent of a normal double: value = m * 2^e.
inline uint64_t Significand(uint64_t bits) {
  return (bits & DoubleFraction) | (DoubleFraction + 1);
}
inline int Exponent(uint64_t bits) { return int((bits >> 52) & 0x7FF) - 1075; }

// ---------------------------------------------------------------------------------------
// Result checks

// Overflow, underflow and the enable bits for a computed single result.
inline void CheckSingleResult(uint32_t& destination, uint32_t result) {
  uint32_t& fpscr = Fpscr();
  uint32_t a = result & 0x7FFFFFFF;
  if (a - 0x00800000u >= 0x7F000000u) {
    if (a == SingleInfinity) {
      fpscr |= FpuOverflow;
      if (fpscr & FpscrRoundToZero) result -= 1;
    } else if (a < 0x00800000) {
      if ((fpscr & FpscrDn) && a != 0) {
        fpscr |= FpuInexact;
        result &= SingleSign;  // flushed to the zero of the result's sign
      }
      if (fpscr & FpscrCauseI) fpscr |= FpuUnderflow;
    }
  }
  if (fpscr & FpscrEnableOui) return;
  destination = result;
}

// The same for a pair; `pair` points at the high word.
void CheckDoubleResult(uint32_t* pair, uint64_t result) {
  uint32_t& fpscr = Fpscr();
  uint64_t a = result & ~DoubleSign;
  if (a == DoubleInfinity) {
    fpscr |= FpuOverflow;
    if (fpscr & FpscrRoundToZero) result -= 1;
  } else if (a < 0x0010000000000000ull) {
    if ((fpscr & FpscrDn) && a != 0) {
      fpscr |= FpuInexact;
      result &= DoubleSign;
    }
    if (fpscr & FpscrCauseI) fpscr |= FpuUnderflow;
  }
  if (fpscr & FpscrEnableOui) return;
  WritePair(pair, 0, result);
}

// ---------------------------------------------------------------------------------------
// Operands of either width: a single register, or a pair addressed by its high word.

inline FpuClass Classify(const uint32_t* r, bool pair) {
  return pair ? ClassifyOperand(r[0], r[1]) : ClassifyOperand(r[0]);
}
// What the operand counts as (OperandValue): a denormal is a zero with DN = 1.
inline uint64_t Value(const uint32_t* r, bool pair) {
  return pair ? OperandValue(ReadPair(r, 0)) : OperandValue(r[0]);
}
inline void Store(uint32_t* r, bool pair, uint64_t v) {
  if (pair) {
    WritePair(r, 0, v);
  } else {
    r[0] = uint32_t(v);
  }
}
inline uint64_t SignBit(bool pair) { return pair ? DoubleSign : SingleSign; }
inline uint64_t Infinity(bool pair) { return pair ? DoubleInfinity : SingleInfinity; }
inline uint64_t QuietNan(bool pair) { return pair ? DoubleQuietNan : SingleQuietNan; }

void SignalInvalid(uint32_t* destination, bool pair) {
  Fpscr() |= FpuInvalid;
  if (!(Fpscr() & FpscrEnableV)) Store(destination, pair, QuietNan(pair));
}

// PR = 0: FRn; PR = 1: DR2p with p in bits 11-9 (destination) or 7-5 (source).
inline bool PairMode() { return CpuState.FPSCR & FpscrPr; }
inline uint32_t* RegisterN(const BlockOp* op, bool pair) {
  uint32_t n = OpN(op);
  return FpuBank() + (pair ? (n & 14) : n);
}
inline uint32_t* RegisterM(const BlockOp* op, bool pair) {
  uint32_t m = OpM(op);
  return FpuBank() + (pair ? (m & 14) : m);
}

// ---------------------------------------------------------------------------------------
// Computations on normal operands

void SingleAdd(uint32_t& dst, uint32_t src) {
  CheckSingleResult(dst, RoundedSum(SingleValue(dst), SingleValue(src)));
}

void SingleSub(uint32_t& dst, uint32_t src) { SingleAdd(dst, src ^ SingleSign); }

void SingleMul(uint32_t& dst, uint32_t src) {
  CheckSingleResult(dst, RoundToSingle(double(SingleValue(dst)) * SingleValue(src), 0));
}

// The single nearest the quotient is the double quotient rounded again to single
// (53 >= 2 * 24 + 1 bits); the product of that single and the divisor is exact in
// double and tells whether the quotient was exact and on which side it lies.
void SingleDiv(uint32_t& dst, uint32_t src) {
  double x = SingleValue(dst), y = SingleValue(src);
  float q = float(x / y);
  uint32_t result = std::bit_cast<uint32_t>(q);
  if (std::isinf(q)) {
    Fpscr() |= FpuInexact;
    if (RoundTowardZero() && std::fabs(x) < std::fabs(y) * 0x1p128) result -= 1;
  } else {
    double back = double(q) * y;
    if (back != x) {
      Fpscr() |= FpuInexact;
      if (RoundTowardZero() && std::fabs(back) > std::fabs(x)) result -= 1;
    }
  }
  CheckSingleResult(dst, result);
}

// Double sum rounded by RM; infinity on overflow.
uint64_t DoubleSum(double x, double y) {
  double s = x + y;
  uint64_t bits = std::bit_cast<uint64_t>(s);
  if (std::isinf(s)) {
    Fpscr() |= FpuInexact;
    if (!RoundTowardZero()) return bits;
    // Overflow toward zero only from 2^1024 on; halving is exact for such operands.
    double hx = x * 0.5, hy = y * 0.5, h = hx + hy;
    double herr = SumError(hx, hy, h);
    bool below =
        std::fabs(h) < 0x1p1023 || (std::fabs(h) == 0x1p1023 && herr != 0 && (herr > 0) != (h > 0));
    return below ? bits - 1 : bits;
  }
  double err = SumError(x, y, s);
  if (err != 0) {
    Fpscr() |= FpuInexact;
    if (RoundTowardZero() && (err > 0) != (s > 0)) bits -= 1;
  }
  return bits;
}

uint64_t DoubleProduct(uint64_t a, uint64_t b) {
  u128 mag = u128(Significand(a)) * Significand(b);
  uint64_t sign = (a ^ b) & DoubleSign;
  return sign | RoundMagnitude(mag, Exponent(a) + Exponent(b), 52, 1023);
}

uint64_t DoubleQuotient(uint64_t a, uint64_t b) {
  u128 numerator = u128(Significand(a)) << 74;
  uint64_t divisor = Significand(b);
  u128 q = numerator / divisor;
  int exp = Exponent(a) - Exponent(b) - 74;
  if (numerator % divisor != 0) {
    q = (q << 1) | 1;  // a sticky bit below the 74-bit quotient
    exp -= 1;
  }
  uint64_t sign = (a ^ b) & DoubleSign;
  return sign | RoundMagnitude(q, exp, 52, 1023);
}

void ComputeBinary(int op, uint32_t* dst, uint32_t* src, bool pair) {
  if (!pair) {
    switch (op) {
      case 0: SingleAdd(*dst, *src); break;
      case 1: SingleSub(*dst, *src); break;
      case 2: SingleMul(*dst, *src); break;
      default: SingleDiv(*dst, *src); break;
    }
    return;
  }
  uint64_t a = ReadPair(dst, 0), b = ReadPair(src, 0);
  uint64_t r;
  switch (op) {
    case 0: r = DoubleSum(DoubleValue(a), DoubleValue(b)); break;
    case 1: r = DoubleSum(DoubleValue(a), -DoubleValue(b)); break;
    case 2: r = DoubleProduct(a, b); break;
    default: r = DoubleQuotient(a, b); break;
  }
  CheckDoubleResult(dst, r);
}

// ---------------------------------------------------------------------------------------
// Special cases of FADD, FSUB, FMUL and FDIV

enum Action : uint8_t {
  Keep,     // destination unchanged
  Compute,  // both normal
  Invalid,
  MakePlusZero,
  MakePlusInfinity,
  MakeMinusInfinity,
  CopySource,
  NegateSource,
  ZeroOfSign,  // sign = exclusive OR of the operand signs
  InfinityOfSign,
  DivideByZero,
  DenormalError,  // cause E
};

// Rows: class of FRm (source); columns: class of FRn (destination); by the six
// non-NaN classes +0, -0, denormal, normal, +inf, -inf.
using ActionTable = Action[6][6];

constexpr Action E = DenormalError;

constexpr ActionTable AddActions = {
    {Keep, MakePlusZero, E, Keep, Keep, Keep},
    {Keep, Keep, E, Keep, Keep, Keep},
    {E, E, E, E, E, E},
    {CopySource, CopySource, E, Compute, Keep, Keep},
    {MakePlusInfinity, MakePlusInfinity, E, MakePlusInfinity, MakePlusInfinity, Invalid},
    {MakeMinusInfinity, MakeMinusInfinity, E, MakeMinusInfinity, Invalid, MakeMinusInfinity},
};

constexpr ActionTable SubActions = {
    {Keep, Keep, E, Keep, Keep, Keep},
    {Keep, MakePlusZero, E, Keep, Keep, Keep},
    {E, E, E, E, E, E},
    {NegateSource, NegateSource, E, Compute, Keep, Keep},
    {MakeMinusInfinity, MakeMinusInfinity, E, MakeMinusInfinity, Invalid, MakeMinusInfinity},
    {MakePlusInfinity, MakePlusInfinity, E, MakePlusInfinity, MakePlusInfinity, Invalid},
};

constexpr ActionTable MulActions = {
    {ZeroOfSign, ZeroOfSign, E, ZeroOfSign, Invalid, Invalid},
    {ZeroOfSign, ZeroOfSign, E, ZeroOfSign, Invalid, Invalid},
    {E, E, E, E, E, E},
    {ZeroOfSign, ZeroOfSign, E, Compute, InfinityOfSign, InfinityOfSign},
    {Invalid, Invalid, E, InfinityOfSign, InfinityOfSign, InfinityOfSign},
    {Invalid, Invalid, E, InfinityOfSign, InfinityOfSign, InfinityOfSign},
};

constexpr ActionTable DivActions = {
    {Invalid, Invalid, DivideByZero, DivideByZero, Keep, Keep},
    {Invalid, Invalid, DivideByZero, DivideByZero, InfinityOfSign, InfinityOfSign},
    {E, E, E, E, E, E},
    {ZeroOfSign, ZeroOfSign, E, Compute, InfinityOfSign, InfinityOfSign},
    {ZeroOfSign, ZeroOfSign, E, ZeroOfSign, Invalid, Invalid},
    {ZeroOfSign, ZeroOfSign, E, ZeroOfSign, Invalid, Invalid},
};

constexpr const ActionTable* BinaryActions[4] = {&AddActions, &SubActions, &MulActions,
                                                 &DivActions};

// FDIV has no general denormal step: its table settles denormal operands. Kept out of
// line, so that the fast paths stay small. Only the destination is ever written, and
// only with the result: "FRn unchanged" writes FRn as the operation saw it, which is
// the zero of its sign for a denormal FRn with DN = 1.
[[gnu::noinline]] void BinarySpecialCase(int op, uint32_t* dst, uint32_t* src, bool pair) {
  FpuClass cn = Classify(dst, pair);
  FpuClass cm = Classify(src, pair);
  if (cn == ClassSignallingNan || cm == ClassSignallingNan) return SignalInvalid(dst, pair);
  if (cn == ClassQuietNan || cm == ClassQuietNan) return Store(dst, pair, QuietNan(pair));
  if (op != 3 && (cn == ClassDenormal || cm == ClassDenormal)) {
    Fpscr() |= FpuError;
    return;
  }
  uint64_t a = Value(dst, pair), b = Value(src, pair);
  uint64_t sign = (a ^ b) & SignBit(pair);
  switch ((*BinaryActions[op])[cm][cn]) {
    case Keep: Store(dst, pair, a); break;
    case Compute: ComputeBinary(op, dst, src, pair); break;
    case Invalid: SignalInvalid(dst, pair); break;
    case MakePlusZero: Store(dst, pair, 0); break;
    case MakePlusInfinity: Store(dst, pair, Infinity(pair)); break;
    case MakeMinusInfinity: Store(dst, pair, SignBit(pair) | Infinity(pair)); break;
    case CopySource: Store(dst, pair, b); break;
    case NegateSource: Store(dst, pair, b ^ SignBit(pair)); break;
    case ZeroOfSign: Store(dst, pair, sign); break;
    case InfinityOfSign: Store(dst, pair, sign | Infinity(pair)); break;
    case DivideByZero:
      Fpscr() |= FpuDivideByZero;
      if (!(Fpscr() & FpscrEnableZ)) Store(dst, pair, sign | Infinity(pair));
      break;
    case DenormalError: Fpscr() |= FpuError; break;
  }
}

// ---------------------------------------------------------------------------------------
// Fast paths: normal operands, RM to nearest, enables O, U and I clear. The host computes
// in its own rounding mode, to nearest, and the result is taken only when it is a normal
// number (or an exact zero), where no overflow or underflow can have happened and the
// host's rounding is the one the general code would do; the inexact flag comes from an
// exact check of the error. Otherwise nothing is written and the general code runs.

inline bool IsNormalOrZeroSingle(uint32_t bits) { return IsNormalSingle(bits) || (bits << 1) == 0; }
inline bool IsNormalOrZeroDouble(uint64_t bits) {
  return IsNormalDouble(uint32_t(bits >> 32)) || (bits << 1) == 0;
}

// FADD and FSUB (y negated): the error of a float sum is a float, found exactly. A zero
// sum of two numbers is always exact.
inline bool FastSingleSum(uint32_t& dst, float x, float y) {
  float s = x + y;
  uint32_t result = std::bit_cast<uint32_t>(s);
  if (!IsNormalOrZeroSingle(result)) return false;
  float yy = s - x;
  if ((x - (s - yy)) + (y - yy) != 0) Fpscr() |= FpuInexact;
  dst = result;
  return true;
}

// FMUL: the product of two singles is exact in double, and a single when the 29 bits
// a single drops are zero. The smallest normal magnitude is left to the general code: a
// product below it that rounds up to it is judged at the precision of denormals.
inline bool FastSingleProduct(uint32_t& dst, float x, float y) {
  double p = double(x) * y;
  uint32_t result = std::bit_cast<uint32_t>(float(p));
  if ((result & 0x7FFFFFFF) - 0x00800001u >= 0x7EFFFFFFu) return false;
  if (std::bit_cast<uint64_t>(p) & 0x1FFFFFFF) Fpscr() |= FpuInexact;
  dst = result;
  return true;
}

// FDIV: the quotient times the divisor is exact in double; equal to the dividend only
// when the quotient is.
inline bool FastSingleQuotient(uint32_t& dst, float x, float y) {
  float q = x / y;
  uint32_t result = std::bit_cast<uint32_t>(q);
  if (!IsNormalSingle(result)) return false;
  if (double(q) * double(y) != double(x)) Fpscr() |= FpuInexact;
  dst = result;
  return true;
}

inline bool FastDoubleSum(uint32_t* dst, double x, double y) {
  double s = x + y;
  uint64_t result = std::bit_cast<uint64_t>(s);
  if (!IsNormalOrZeroDouble(result)) return false;
  if (SumError(x, y, s) != 0) Fpscr() |= FpuInexact;
  WritePair(dst, 0, result);
  return true;
}

// Trailing zeros of a normal double's 53-bit significand.
inline int SignificandTrailingZeros(uint64_t bits) {
  return std::countr_zero(bits | (DoubleFraction + 1));
}

// The 106-bit product of the significands keeps 53 bits; exact when the rest is zero.
// Its largest odd factor, the product of the operands' own, has as many bits as those
// two together or one fewer: the trailing zeros of the significands settle all but one
// count.
inline bool FastDoubleProduct(uint32_t* dst, uint64_t a, uint64_t b) {
  double p = DoubleValue(a) * DoubleValue(b);
  uint64_t result = std::bit_cast<uint64_t>(p);
  if (!IsNormalDouble(uint32_t(result >> 32))) return false;
  int zeros = SignificandTrailingZeros(a) + SignificandTrailingZeros(b);
  bool exact = zeros >= 53;
  if (zeros == 52) {
    u128 mag = u128(Significand(a)) * Significand(b);
    int dropped = 52 + int(mag >> 105);
    exact = !(uint64_t(mag) & ((uint64_t(1) << dropped) - 1));
  }
  if (!exact) Fpscr() |= FpuInexact;
  WritePair(dst, 0, result);
  return true;
}

// Exact when quotient x divisor, in integers, equals the dividend. Then the largest odd
// factor of the dividend is the product of the quotient's and the divisor's: it has at
// most one bit fewer than those two together, which most inexact quotients fail.
inline bool FastDoubleQuotient(uint32_t* dst, uint64_t a, uint64_t b) {
  double q = DoubleValue(a) / DoubleValue(b);
  uint64_t result = std::bit_cast<uint64_t>(q);
  if (!IsNormalDouble(uint32_t(result >> 32))) return false;
  bool exact = false;
  if (SignificandTrailingZeros(result) + SignificandTrailingZeros(b) >=
      SignificandTrailingZeros(a) + 52) {
    int shift = Exponent(a) - Exponent(result) - Exponent(b);
    exact = shift >= 0 && shift < 75 &&
            u128(Significand(result)) * Significand(b) == u128(Significand(a)) << shift;
  }
  if (!exact) Fpscr() |= FpuInexact;
  WritePair(dst, 0, result);
  return true;
}

template <int Op>
inline bool FastSingle(uint32_t& dst, uint32_t src) {
  float x = SingleValue(dst), y = SingleValue(src);
  if constexpr (Op == 0) return FastSingleSum(dst, x, y);
  if constexpr (Op == 1) return FastSingleSum(dst, x, -y);
  if constexpr (Op == 2) return FastSingleProduct(dst, x, y);
  return FastSingleQuotient(dst, x, y);
}

template <int Op>
inline bool FastDouble(uint32_t* dst, const uint32_t* src) {
  uint64_t a = ReadPair(dst, 0), b = ReadPair(src, 0);
  if constexpr (Op == 0) return FastDoubleSum(dst, DoubleValue(a), DoubleValue(b));
  if constexpr (Op == 1) return FastDoubleSum(dst, DoubleValue(a), -DoubleValue(b));
  if constexpr (Op == 2) return FastDoubleProduct(dst, a, b);
  return FastDoubleQuotient(dst, a, b);
}

// The shared body of FADD, FSUB, FMUL, FDIV: normal operands go to the fast path or
// straight to the computation, everything else through the tables.
template <int Op>
inline void BinaryInstruction(const BlockOp* op) {
  CpuStateRecord& c = CpuState;
  c.PC += 2;
  uint32_t fpscr = c.FPSCR & ~FpscrCauseMask;
  c.FPSCR = fpscr;
  bool fast = FpuFastPathAllowed(fpscr);
  uint32_t* bank = c.FR[(fpscr >> 21) & 1];
  if (!(fpscr & FpscrPr)) {
    uint32_t& dst = bank[OpN(op)];
    uint32_t& src = bank[OpM(op)];
    uint32_t x = dst, y = src;
    if (IsNormalSingle(x) && IsNormalSingle(y)) {
      if (fast && FastSingle<Op>(dst, src)) return;
      if constexpr (Op == 0) SingleAdd(dst, src);
      if constexpr (Op == 1) SingleSub(dst, src);
      if constexpr (Op == 2) SingleMul(dst, src);
      if constexpr (Op == 3) SingleDiv(dst, src);
      return;
    }
    // FMUL with a zero factor among normal numbers: the zero of the signs' parity.
    if (Op == 2 && fast && IsZeroOrNormal(x) && IsZeroOrNormal(y)) {
      dst = (x ^ y) & SingleSign;
      return;
    }
    return BinarySpecialCase(Op, &dst, &src, false);
  }
  uint32_t* dst = bank + (OpN(op) & 14);
  uint32_t* src = bank + (OpM(op) & 14);
  if (IsNormalDouble(dst[0]) && IsNormalDouble(src[0])) {
    if (fast && FastDouble<Op>(dst, src)) return;
    return ComputeBinary(Op, dst, src, true);
  }
  BinarySpecialCase(Op, dst, src, true);
}

// ---------------------------------------------------------------------------------------
// FMAC

// FR0 x FRm + addend for normal factors into FRn: the product is exact in double, the sum
// rounded once.
inline void SingleMultiplyAdd(uint32_t f0, uint32_t fm, uint32_t addend, uint32_t& fn) {
  CheckSingleResult(fn, RoundedSum(double(SingleValue(f0)) * SingleValue(fm), SingleValue(addend)));
}

// FR0 and FRm come as values: only FRn is written.
[[gnu::noinline]] void FmacSpecialCase(uint32_t f0, uint32_t fm, uint32_t& fn) {
  // Zeros among normal numbers, common in real code, before the full classification.
  if (IsZeroOrNormal(f0) && IsZeroOrNormal(fm) && IsZeroOrNormal(fn)) {
    if (!(IsZeroSingle(f0) || IsZeroSingle(fm))) return SingleMultiplyAdd(f0, fm, fn, fn);
    if (IsZeroSingle(fn)) fn = (f0 ^ fm ^ fn) & SingleSign;
    return;
  }
  FpuClass c0 = ClassifyOperand(f0), cm = ClassifyOperand(fm), cn = ClassifyOperand(fn);
  if (c0 == ClassSignallingNan || cm == ClassSignallingNan || cn == ClassSignallingNan)
    return SignalInvalid(&fn, false);
  if (c0 == ClassQuietNan || cm == ClassQuietNan) {
    fn = SingleQuietNan;
    return;
  }
  if (c0 == ClassDenormal || cm == ClassDenormal) {
    Fpscr() |= FpuError;
    return;
  }
  uint32_t productSign = (f0 ^ fm) & SingleSign;
  if ((IsZero(c0) && IsInfinity(cm)) || (IsInfinity(c0) && IsZero(cm)))
    return SignalInvalid(&fn, false);
  if (cn == ClassDenormal) {
    Fpscr() |= FpuError;
    return;
  }
  if (cn == ClassQuietNan) {
    fn = SingleQuietNan;
    return;
  }
  if (IsZero(c0) || IsZero(cm)) {
    if (IsZero(cn)) fn = productSign ^ (fn & SingleSign);
    return;
  }
  if (IsInfinity(c0) || IsInfinity(cm)) {
    if (IsInfinity(cn) && (fn & SingleSign) != productSign) return SignalInvalid(&fn, false);
    fn = productSign | SingleInfinity;
    return;
  }
  // Normal product: an infinite FRn stays; a zero FRn (a flushed denormal too) adds as 0.0.
  if (IsInfinity(cn)) return;
  SingleMultiplyAdd(f0, fm, OperandValue(fn), fn);
}

// ---------------------------------------------------------------------------------------
// Inner product

// Four products, each exact in double, summed exactly in a fixed-point accumulator whose
// last bit is 2^-350 (below the last bit of any product of two singles), then rounded once.
uint32_t ExactSumToSingle(const double* p) {
  constexpr int Limbs = 11;  // the largest sum needs 609 bits and a sign
  uint64_t acc[Limbs] = {};
  for (int i = 0; i < 4; ++i) {
    uint64_t bits = std::bit_cast<uint64_t>(p[i]);
    if ((bits & ~DoubleSign) == 0) continue;
    uint64_t m = Significand(bits);
    int offset = Exponent(bits) + 350;
    int limb = offset >> 6, shift = offset & 63;
    uint64_t part[2] = {m << shift, shift ? m >> (64 - shift) : 0};
    if (bits & DoubleSign) {
      uint64_t borrow = 0;
      for (int k = limb; k < Limbs; ++k) {
        uint64_t sub = (k - limb < 2 ? part[k - limb] : 0);
        uint64_t before = acc[k];
        acc[k] = before - sub - borrow;
        borrow = (before < sub) || (before - sub < borrow);
      }
    } else {
      uint64_t carry = 0;
      for (int k = limb; k < Limbs; ++k) {
        uint64_t add = (k - limb < 2 ? part[k - limb] : 0);
        uint64_t sum = acc[k] + add;
        uint64_t c1 = sum < add;
        acc[k] = sum + carry;
        carry = c1 | (acc[k] < carry);
      }
    }
  }
  uint32_t sign = 0;
  if (acc[Limbs - 1] >> 63) {
    sign = SingleSign;
    uint64_t carry = 1;
    for (int k = 0; k < Limbs; ++k) {
      acc[k] = ~acc[k] + carry;
      carry = carry && acc[k] == 0;
    }
  }
  int top = Limbs - 1;
  while (top >= 0 && acc[top] == 0) --top;
  if (top < 0) return 0;  // an exact zero from nonzero products is +0
  int high = top * 64 + 63 - std::countl_zero(acc[top]);
  int low = high - 63;
  uint64_t window;
  bool sticky = false;
  if (low <= 0) {
    window = acc[0];
    low = 0;
  } else {
    int limb = low >> 6, shift = low & 63;
    window = acc[limb] >> shift;
    if (shift) window |= acc[limb + 1] << (64 - shift);
    sticky = shift && (acc[limb] << (64 - shift)) != 0;
    for (int k = 0; k < limb; ++k) sticky |= acc[k] != 0;
  }
  return sign | uint32_t(RoundMagnitude(window | sticky, low - 350, 23, 127));
}

// The four products summed in double with the exact errors of each addition. When the
// errors vanish the sum is exact; when they are small and the double sum lies clearly
// between a single and the midpoint of two singles, its rounding is certain; otherwise
// the exact sum decides.
uint32_t RoundedSumOfProducts(const double* p) {
  double s1 = p[0] + p[1], e1 = SumError(p[0], p[1], s1);
  double s2 = p[2] + p[3], e2 = SumError(p[2], p[3], s2);
  double s = s1 + s2, e3 = SumError(s1, s2, s);
  if (e1 == 0 && e2 == 0) return RoundToSingle(s, e3);
  double d = s + ((e1 + e2) + e3);
  // |exact - d| < 3 units in the last place of d when the errors sum below |d|.
  if (std::fabs(e1) + std::fabs(e2) + std::fabs(e3) <= std::fabs(d)) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    uint32_t exponent = uint32_t(bits >> 52) & 0x7FF;
    uint32_t rest = uint32_t(bits) & 0x1FFFFFFF;  // the 29 bits a single drops
    constexpr uint32_t Half = 0x10000000, Margin = 8;
    bool clear = (rest >= Margin && rest <= Half - Margin) ||
                 (rest >= Half + Margin && rest <= 2 * Half - Margin);
    if (exponent >= 1023 - 126 && exponent <= 1023 + 127 && clear) {
      uint32_t result = uint32_t(bits >> 63) << 31 | (exponent - 1023 + 127) << 23 |
                        (uint32_t(bits >> 29) & 0x7FFFFF);
      if (!RoundTowardZero() && rest > Half) result += 1;
      Fpscr() |= FpuInexact;
      return result;
    }
  }
  return ExactSumToSingle(p);
}

}  // namespace

uint32_t FpuFastPathBlockers = FpuFastPathBlockersOn;

void InnerProductToRegister(const uint32_t* x, const uint32_t* y, uint32_t& destination) {
  bool finite = true;
  for (int i = 0; i < 4; ++i)
    finite &=
        (x[i] & SingleInfinity) != SingleInfinity && (y[i] & SingleInfinity) != SingleInfinity;
  if (!finite) {
    bool signalling = false, zeroTimesInfinity = false, quiet = false;
    uint32_t infiniteSigns = 0;  // bit 0: a +inf product, bit 1: a -inf product
    for (int i = 0; i < 4; ++i) {
      uint32_t a = x[i], b = y[i];
      FpuClass ca = ClassifyOperand(a), cb = ClassifyOperand(b);
      signalling |= ca == ClassSignallingNan || cb == ClassSignallingNan;
      quiet |= ca == ClassQuietNan || cb == ClassQuietNan;
      if (IsNan(ca) || IsNan(cb)) continue;
      if ((IsZero(ca) && IsInfinity(cb)) || (IsInfinity(ca) && IsZero(cb))) {
        zeroTimesInfinity = true;
      } else if (IsInfinity(ca) || IsInfinity(cb)) {
        infiniteSigns |= 1u << ((a ^ b) >> 31);
      }
    }
    if (signalling || zeroTimesInfinity) return SignalInvalid(&destination, false);
    if (quiet) {
      destination = SingleQuietNan;
      return;
    }
    if (infiniteSigns == 3) return SignalInvalid(&destination, false);
    destination = (infiniteSigns == 2 ? SingleSign : 0) | SingleInfinity;
    return;
  }
  double p[4];
  for (int i = 0; i < 4; ++i) p[i] = double(SingleValue(x[i])) * SingleValue(y[i]);
  CheckSingleResult(destination, RoundedSumOfProducts(p));
}

KESTROVA_HANDLER(Fadd) { BinaryInstruction<0>(op); }
KESTROVA_HANDLER(Fsub) { BinaryInstruction<1>(op); }
KESTROVA_HANDLER(Fmul) { BinaryInstruction<2>(op); }
KESTROVA_HANDLER(Fdiv) { BinaryInstruction<3>(op); }

// FR0 x FRm + FRn, rounded once. With PR = 1 it only clears the cause field.
KESTROVA_HANDLER(Fmac) {
  CpuStateRecord& c = CpuState;
  c.PC += 2;
  uint32_t fpscr = c.FPSCR & ~FpscrCauseMask;
  c.FPSCR = fpscr;
  if (fpscr & FpscrPr) return;
  uint32_t* bank = c.FR[(fpscr >> 21) & 1];
  uint32_t f0 = bank[0], fm = bank[OpM(op)];
  uint32_t& fn = bank[OpN(op)];
  uint32_t addend = fn;
  bool fast = FpuFastPathAllowed(fpscr);
  if (IsNormalSingle(f0) && IsNormalSingle(fm)) {
    // Normal factors onto a normal number or a zero: the product is exact in double and
    // the double sum s within half a unit of the exact value. Unless the 29 bits a single
    // drops from s are zero or a half, both lie strictly between the same neighbouring
    // singles and on the same side of their midpoint: the single nearest s is the one
    // nearest the value, and inexact. Otherwise the error of the sum decides: none, and
    // s is the value. The smallest normal magnitude is left to the general code, as a
    // rounding up of a value below it is judged at the precision of denormals.
    if (fast && (IsNormalSingle(addend) || IsZeroSingle(addend))) {
      double p = double(SingleValue(f0)) * SingleValue(fm), z = SingleValue(addend);
      double s = p + z;
      uint64_t bits = std::bit_cast<uint64_t>(s);
      uint32_t result = std::bit_cast<uint32_t>(float(s));
      if ((result & 0x7FFFFFFF) - 0x00800001u < 0x7EFFFFFFu) {
        if (bits & 0x0FFFFFFF) {
          c.FPSCR = fpscr | FpuInexact;
          fn = result;
          return;
        }
        if (SumError(p, z, s) == 0) {
          if (bits & 0x1FFFFFFF) c.FPSCR = fpscr | FpuInexact;
          fn = result;
          return;
        }
      }
    }
  } else if (fast && IsZeroOrNormal(f0) && IsZeroOrNormal(fm) && IsZeroOrNormal(addend)) {
    // A zero factor among normal numbers: FRn stays, a zero takes the signs' parity.
    if (IsZeroSingle(addend)) fn = (f0 ^ fm ^ addend) & SingleSign;
    return;
  }
  FmacSpecialCase(f0, fm, fn);
}

// r = the square root rounded to nearest; r * r against the operand gives the inexact
// flag and, toward zero, whether r must step down. Enable I alone withholds the result.
KESTROVA_HANDLER(Fsqrt) {
  BeginFpuInstruction();
  bool pair = PairMode();
  uint32_t* fr = RegisterN(op, pair);
  FpuClass c = Classify(fr, pair);
  bool negative = fr[0] >> 31;
  switch (c) {
    case ClassPlusZero:
    case ClassMinusZero: return Store(fr, pair, Value(fr, pair));  // a flushed denormal: its zero
    case ClassPlusInfinity: return;
    case ClassQuietNan: return Store(fr, pair, QuietNan(pair));
    case ClassSignallingNan:
    case ClassMinusInfinity: return SignalInvalid(fr, pair);
    case ClassDenormal:
      if (negative) return SignalInvalid(fr, pair);
      Fpscr() |= FpuError;
      return;
    case ClassNormal:
      if (negative) return SignalInvalid(fr, pair);
      break;
  }
  uint64_t result;
  if (!pair) {
    double a = SingleValue(fr[0]);
    float root = float(std::sqrt(a));
    result = std::bit_cast<uint32_t>(root);
    double square = double(root) * root;
    if (square != a) {
      Fpscr() |= FpuInexact;
      if (RoundTowardZero() && a < square) result -= 1;
    }
  } else {
    uint64_t a = ReadPair(fr, 0);
    result = std::bit_cast<uint64_t>(std::sqrt(DoubleValue(a)));
    // root^2 = mr^2 * 2^(2 er) against ma * 2^ea, compared exactly.
    u128 square = u128(Significand(result)) * Significand(result);
    int shift = Exponent(a) - 2 * Exponent(result);
    u128 operand = u128(Significand(a));
    if (shift >= 0) {
      operand <<= shift;
    } else {
      square <<= -shift;
    }
    if (square != operand) {
      Fpscr() |= FpuInexact;
      if (RoundTowardZero() && operand < square) result -= 1;
    }
  }
  if (Fpscr() & FpscrEnableI) return;
  Store(fr, pair, result);
}

namespace {

// The shared start of FCMP/EQ and FCMP/GT: 1 when both operands are numbers, with the
// NaN rules applied otherwise. `quietIsInvalid` for FCMP/GT.
bool CompareOperands(const BlockOp* op, bool quietIsInvalid, double& x, double& y) {
  BeginFpuInstruction();
  bool pair = PairMode();
  uint32_t* n = RegisterN(op, pair);
  uint32_t* m = RegisterM(op, pair);
  // Zeros and normal singles, and normal doubles, the common cases, compare as they are.
  if (!pair && IsZeroOrNormal(*n) && IsZeroOrNormal(*m)) {
    x = SingleValue(*n);
    y = SingleValue(*m);
    return true;
  }
  if (pair && IsNormalDouble(n[0]) && IsNormalDouble(m[0])) {
    x = DoubleValue(ReadPair(n, 0));
    y = DoubleValue(ReadPair(m, 0));
    return true;
  }
  FpuClass cn = Classify(n, pair), cm = Classify(m, pair);
  bool signalling = cn == ClassSignallingNan || cm == ClassSignallingNan;
  bool quiet = cn == ClassQuietNan || cm == ClassQuietNan;
  if (signalling || (quiet && quietIsInvalid)) {
    Fpscr() |= FpuInvalid;
    if (!(Fpscr() & FpscrEnableV)) CpuState.T = 0;
    return false;
  }
  if (quiet) {
    CpuState.T = 0;
    return false;
  }
  x = pair ? DoubleValue(Value(n, true)) : SingleValue(uint32_t(Value(n, false)));
  y = pair ? DoubleValue(Value(m, true)) : SingleValue(uint32_t(Value(m, false)));
  return true;
}

}  // namespace

KESTROVA_HANDLER(FcmpEq) {
  double x, y;
  if (CompareOperands(op, false, x, y)) CpuState.T = x == y;
}

KESTROVA_HANDLER(FcmpGt) {
  double x, y;
  if (CompareOperands(op, true, x, y)) CpuState.T = x > y;
}

KESTROVA_HANDLER(Float) {
  BeginFpuInstruction();
  int32_t value = int32_t(CpuState.FPUL);
  if (PairMode()) {
    WritePair(RegisterN(op, true), 0, std::bit_cast<uint64_t>(double(value)));
  } else {
    *RegisterN(op, false) = std::bit_cast<uint32_t>(float(value));
  }
}

// Toward zero to a signed 32-bit integer; NaN and out-of-range values are invalid.
KESTROVA_HANDLER(Ftrc) {
  BeginFpuInstruction();
  bool pair = PairMode();
  uint32_t* fr = RegisterN(op, pair);
  FpuClass c = Classify(fr, pair);
  uint32_t result;
  bool invalid = true;
  if (IsNan(c)) {
    result = 0x80000000;
  } else {
    double v = pair ? DoubleValue(Value(fr, true)) : SingleValue(uint32_t(Value(fr, false)));
    if (v >= 0x1p31) {
      result = 0x7FFFFFFF;
    } else if (v < -0x1p31) {
      result = 0x80000000;
    } else {
      result = uint32_t(int32_t(v));
      invalid = false;
    }
  }
  if (invalid) {
    Fpscr() |= FpuInvalid;
    if (Fpscr() & FpscrEnableV) return;
  }
  CpuState.FPUL = result;
}

// FPUL (a single) widened into DR2p, p = bits 11-9; FPUL keeps its bits.
KESTROVA_HANDLER(Fcnvsd) {
  BeginFpuInstruction();
  uint32_t* dst = RegisterN(op, true);
  uint32_t word = CpuState.FPUL;
  switch (ClassifyOperand(word)) {
    case ClassDenormal: Fpscr() |= FpuError; return;
    case ClassQuietNan: WritePair(dst, 0, DoubleQuietNan); return;
    case ClassSignallingNan: return SignalInvalid(dst, true);
    default:
      WritePair(dst, 0, std::bit_cast<uint64_t>(double(SingleValue(OperandValue(word)))));
      return;
  }
}

// DR2p, p = bits 11-9, narrowed into FPUL by RM.
KESTROVA_HANDLER(Fcnvds) {
  BeginFpuInstruction();
  uint32_t* src = RegisterN(op, true);
  switch (ClassifyOperand(src[0], src[1])) {
    case ClassPlusZero:
    case ClassMinusZero:
    case ClassNormal:
      CheckSingleResult(CpuState.FPUL, RoundToSingle(DoubleValue(Value(src, true)), 0));
      return;
    case ClassDenormal: Fpscr() |= FpuError; return;
    case ClassPlusInfinity: CpuState.FPUL = SingleInfinity; return;
    case ClassMinusInfinity: CpuState.FPUL = SingleSign | SingleInfinity; return;
    case ClassQuietNan: CpuState.FPUL = SingleQuietNan; return;
    case ClassSignallingNan: return SignalInvalid(&CpuState.FPUL, false);
  }
}

// FR[4n+3] = FVm . FVn (n = bits 11-10, m = bits 9-8). Undefined with PR = 1: no change.
KESTROVA_HANDLER(Fipr) {
  CpuStateRecord& c = CpuState;
  c.PC += 2;
  if (c.FPSCR & FpscrPr) return;
  c.FPSCR &= ~FpscrCauseMask;
  uint32_t* bank = FpuBank();
  uint32_t* vn = bank + ((op->Opcode >> 8) & 12);
  const uint32_t* vm = bank + ((op->Opcode >> 6) & 12);
  uint32_t x[4], y[4];
  for (int i = 0; i < 4; ++i) {
    x[i] = OperandValue(vm[i]);
    y[i] = OperandValue(vn[i]);
  }
  InnerProductToRegister(x, y, vn[3]);
}

namespace {

// sin and cos of x in [0, pi/4] from their Taylor series, in double: the terms left out
// are below 2^-60 there, far below what rounding to single keeps.
double SineSeries(double x) {
  double x2 = x * x, term = x, sum = x;
  for (int k = 2; k <= 16; k += 2) {
    term *= -x2 / (k * (k + 1));
    sum += term;
  }
  return sum;
}

double CosineSeries(double x) {
  double x2 = x * x, term = 1, sum = 1;
  for (int k = 1; k <= 17; k += 2) {
    term *= -x2 / (k * (k + 1));
    sum += term;
  }
  return sum;
}

// A result of either sign without a negative zero.
inline double Negated(double v) { return v == 0 ? 0 : -v; }

}  // namespace

// FR2p = sin, FR2p+1 = cos of the angle in the low 16 bits of FPUL (0x10000 a full turn).
// The angle is folded into the first eighth of a turn exactly, as integers, so the
// quarter turns give 0 and 1 exactly and both results are the series rounded once to
// single (to nearest; inexact unless the angle is a multiple of a quarter turn). Undefined
// with PR = 1: reported as an unhandled word.
KESTROVA_HANDLER(Fsca) {
  if (PairMode()) return UnhandledInstruction(op, r);
  BeginFpuInstruction();
  uint32_t angle = CpuState.FPUL & 0xFFFF;
  uint32_t quadrant = angle >> 14, offset = angle & 0x3FFF;
  constexpr double Step = 3.14159265358979323846 / 32768;  // one unit of angle
  double s, c;
  if (offset <= 0x2000) {
    s = SineSeries(offset * Step);
    c = CosineSeries(offset * Step);
  } else {
    s = CosineSeries((0x4000 - offset) * Step);
    c = SineSeries((0x4000 - offset) * Step);
  }
  double sine = quadrant == 0 ? s : quadrant == 1 ? c : quadrant == 2 ? Negated(s) : Negated(c);
  double cosine = quadrant == 0 ? c : quadrant == 1 ? Negated(s) : quadrant == 2 ? Negated(c) : s;
  if (offset != 0) {
    Fpscr() |= FpuInexact;
    if (Fpscr() & FpscrEnableI) return;
  }
  uint32_t* pair = RegisterN(op, true);
  pair[0] = std::bit_cast<uint32_t>(float(sine));
  pair[1] = std::bit_cast<uint32_t>(float(cosine));
}

// FRn = 1 / sqrt(FRn): the double quotient of the correctly rounded double root, rounded
// to single (to nearest; within one unit in the last place). Exact only for powers of
// four. Zeros divide by zero, negative numbers are invalid, +inf gives +0. Undefined with
// PR = 1: reported as an unhandled word.
KESTROVA_HANDLER(Fsrra) {
  if (PairMode()) return UnhandledInstruction(op, r);
  BeginFpuInstruction();
  uint32_t& fr = FpuBank()[OpN(op)];
  bool negative = fr >> 31;
  switch (ClassifyOperand(fr)) {
    case ClassPlusZero:
    case ClassMinusZero:
      Fpscr() |= FpuDivideByZero;
      if (!(Fpscr() & FpscrEnableZ)) fr = (fr & SingleSign) | SingleInfinity;
      return;
    case ClassPlusInfinity: fr = 0; return;
    case ClassQuietNan: fr = SingleQuietNan; return;
    case ClassMinusInfinity:
    case ClassSignallingNan: return SignalInvalid(&fr, false);
    case ClassDenormal:
      if (negative) return SignalInvalid(&fr, false);
      Fpscr() |= FpuError;
      return;
    case ClassNormal:
      if (negative) return SignalInvalid(&fr, false);
      break;
  }
  uint32_t result = std::bit_cast<uint32_t>(float(1.0 / std::sqrt(double(SingleValue(fr)))));
  bool powerOfFour = (fr & 0x7FFFFF) == 0 && ((fr >> 23) & 1);  // even exponent: odd biased
  if (!powerOfFour) {
    Fpscr() |= FpuInexact;
    if (Fpscr() & FpscrEnableI) return;
  }
  fr = result;
}
