// FPU register addressing, FPSCR fields and operand classes, shared by the FPU handlers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "cpu/cpu_state.h"

// FPSCR fields.
constexpr uint32_t FpscrRoundToZero = 0x1;
constexpr uint32_t FpscrEnableI = 0x80;
constexpr uint32_t FpscrEnableZ = 0x400;
constexpr uint32_t FpscrEnableV = 0x800;
constexpr uint32_t FpscrEnableOui = 0x380;  // enables O, U and I
constexpr uint32_t FpscrCauseI = 0x1000;
constexpr uint32_t FpscrCauseMask = 0x3F000;
constexpr uint32_t FpscrDn = 0x40000;
constexpr uint32_t FpscrPr = 0x80000;
constexpr uint32_t FpscrSz = 0x100000;
constexpr uint32_t FpscrFr = 0x200000;
constexpr uint32_t FpscrStoredMask = 0x3FFFFF;

// Cause and flag bits set together for each event.
constexpr uint32_t FpuInvalid = 0x10040;
constexpr uint32_t FpuDivideByZero = 0x8020;
constexpr uint32_t FpuInexact = 0x1004;
constexpr uint32_t FpuOverflow = 0x5014;
constexpr uint32_t FpuUnderflow = 0x2008;
constexpr uint32_t FpuError = 0x20000;

// SH-4 quiet NaNs have the top fraction bit clear.
constexpr uint32_t SingleQuietNan = 0x7FBFFFFF;
constexpr uint64_t DoubleQuietNan = 0x7FF7FFFFFFFFFFFFull;

// The bank named FR0-FR15, and the other one (XF0-XF15).
inline uint32_t* FpuBank(uint32_t fpscr) { return CpuState.FR[(fpscr >> 21) & 1]; }
inline uint32_t* FpuBank() { return FpuBank(CpuState.FPSCR); }
inline uint32_t* FpuOtherBank() { return CpuState.FR[((CpuState.FPSCR >> 21) & 1) ^ 1]; }

// A pair FRk:FRk+1 (k even) as one 64-bit value, high word in FRk. A little-endian host
// writes it as one word with its halves swapped; it reads the halves apart, as they are
// mostly written apart (loads, single moves), which one wide read could not be given.
inline uint64_t ReadPair(const uint32_t* bank, uint32_t k) {
  return uint64_t(bank[k]) << 32 | bank[k + 1];
}
inline void WritePair(uint32_t* bank, uint32_t k, uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v = std::rotl(value, 32);
    std::memcpy(bank + k, &v, 8);
    return;
  }
  bank[k] = uint32_t(value >> 32);
  bank[k + 1] = uint32_t(value);
}

// The eight operand classes; sign is part of the class only for zeros and infinities.
enum FpuClass : uint8_t {
  ClassPlusZero,
  ClassMinusZero,
  ClassDenormal,
  ClassNormal,
  ClassPlusInfinity,
  ClassMinusInfinity,
  ClassQuietNan,
  ClassSignallingNan,
};

inline bool IsNan(FpuClass c) { return c >= ClassQuietNan; }
inline bool IsZero(FpuClass c) { return c <= ClassMinusZero; }
inline bool IsInfinity(FpuClass c) { return c == ClassPlusInfinity || c == ClassMinusInfinity; }

// Classifies a single operand by its bits; with DN = 1 a denormal is of the zero class
// of its sign. The register is never changed: see OperandValue.
inline FpuClass ClassifyOperand(uint32_t word) {
  uint32_t a = word & 0x7FFFFFFF;
  uint32_t sign = word >> 31;
  if (a < 0x00800000) {
    if (a != 0 && !(CpuState.FPSCR & FpscrDn)) return ClassDenormal;
    return FpuClass(ClassPlusZero + sign);
  }
  if (a < 0x7F800000) return ClassNormal;
  if (a == 0x7F800000) return FpuClass(ClassPlusInfinity + sign);
  return a < 0x7FC00000 ? ClassQuietNan : ClassSignallingNan;
}

// The same for a pair (high word, low word).
inline FpuClass ClassifyOperand(uint32_t high, uint32_t low) {
  uint32_t a = high & 0x7FFFFFFF;
  uint32_t sign = high >> 31;
  if (a < 0x00100000) {
    if ((a != 0 || low != 0) && !(CpuState.FPSCR & FpscrDn)) return ClassDenormal;
    return FpuClass(ClassPlusZero + sign);
  }
  if (a < 0x7FF00000) return ClassNormal;
  if (a == 0x7FF00000) return low == 0 ? FpuClass(ClassPlusInfinity + sign) : ClassQuietNan;
  return a < 0x7FF80000 ? ClassQuietNan : ClassSignallingNan;
}

// The value an operand stands for in a computation: with DN = 1 a denormal counts as the
// zero of its sign; everything else as its bits.
inline uint32_t OperandValue(uint32_t word) {
  bool flushed = (word & 0x7FFFFFFF) < 0x00800000 && (CpuState.FPSCR & FpscrDn);
  return flushed ? word & 0x80000000 : word;
}
inline uint64_t OperandValue(uint64_t pair) {
  bool flushed =
      (pair & 0x7FFFFFFFFFFFFFFFull) < 0x0010000000000000ull && (CpuState.FPSCR & FpscrDn);
  return flushed ? pair & 0x8000000000000000ull : pair;
}

// Normal single or double by its bits alone (the fast paths' test).
inline bool IsNormalSingle(uint32_t bits) {
  return (bits & 0x7FFFFFFF) - 0x00800000u < 0x7F000000u;
}
inline bool IsNormalDouble(uint32_t high) {
  return (high & 0x7FFFFFFF) - 0x00100000u < 0x7FE00000u;
}

// FPSCR bits under which FADD, FSUB, FMUL, FDIV and FMAC leave their host fast paths
// (RM toward zero, enables O, U and I). All ones turns the fast paths off: the exactness
// tests run the general code that way.
constexpr uint32_t FpuFastPathBlockersOn = FpscrRoundToZero | FpscrEnableOui;
extern uint32_t FpuFastPathBlockers;
inline void SetFpuFastPaths(bool on) { FpuFastPathBlockers = on ? FpuFastPathBlockersOn : ~0u; }
// Whether the fast paths may serve an instruction under `fpscr`. Bit 31, never set in
// FPSCR, makes all ones block even FPSCR = 0.
inline bool FpuFastPathAllowed(uint32_t fpscr) {
  return !((fpscr | 0x80000000u) & FpuFastPathBlockers);
}

inline float SingleValue(uint32_t bits) { return std::bit_cast<float>(bits); }
inline double DoubleValue(uint64_t bits) { return std::bit_cast<double>(bits); }

// Writes the rounded inner product of x and y (four singles each, as OperandValue gives
// them) into `destination` by the FIPR rules; FTRV uses it for each of its four results.
void InnerProductToRegister(const uint32_t* x, const uint32_t* y, uint32_t& destination);
