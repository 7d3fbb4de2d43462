// Shared set-up for the FPU instruction tests: a reset machine, bank 0, FPSCR cleared,
// instructions run one at a time from CodeAddress (addresses and EXPECT_HEX are the
// integer instruction tests').
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tests/cpu/cpu_test_fixture.h"

// A small xorshift generator, so that the randomized tests repeat exactly.
struct XorShift {
  uint64_t State;
  explicit XorShift(uint64_t seed) : State(seed) {}
  uint64_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return State;
  }
  int Range(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }
};

// FPSCR fields as the tests set them.
constexpr uint32_t RM = 0x1, DN = 0x40000, PR = 0x80000, SZ = 0x100000, FRBIT = 0x200000;
constexpr uint32_t EnableI = 0x80, EnableU = 0x100, EnableO = 0x200, EnableZ = 0x400,
                   EnableV = 0x800;
// Cause and flag bits together, as the instructions set them.
constexpr uint32_t Invalid = 0x10040, DivZero = 0x8020, Inexact = 0x1004, Overflow = 0x5014,
                   Underflow = 0x2008, CauseE = 0x20000;
constexpr uint32_t CauseAndFlags = 0x3F07C;

constexpr uint32_t QNaN = 0x7FBFFFFF;  // SH-4 quiet NaN (top fraction bit clear)
constexpr uint32_t SNaN = 0x7FC00000;  // SH-4 signalling NaN
constexpr uint64_t DQNaN = 0x7FF7FFFFFFFFFFFFull;
constexpr uint64_t DSNaN = 0x7FF8000000000000ull;
constexpr uint32_t PInf = 0x7F800000, NInf = 0xFF800000;
constexpr uint32_t PZero = 0x00000000, NZero = 0x80000000;
constexpr uint32_t One = 0x3F800000, Two = 0x40000000, Three = 0x40400000;
constexpr uint32_t MinusOne = 0xBF800000;
constexpr uint32_t Denormal = 0x00000001, NegDenormal = 0x80400000;

inline uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
inline uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
inline float Single(uint32_t b) { return std::bit_cast<float>(b); }
inline double Double(uint64_t b) { return std::bit_cast<double>(b); }

// Registers of the bank FPSCR.FR selects, and of the other one.
inline uint32_t& FR(int k) { return CpuState.FR[(CpuState.FPSCR >> 21) & 1][k]; }
inline uint32_t& XF(int k) { return CpuState.FR[((CpuState.FPSCR >> 21) & 1) ^ 1][k]; }
inline uint64_t DR(int k) { return uint64_t(FR(k)) << 32 | FR(k + 1); }
inline void SetDR(int k, uint64_t v) {
  FR(k) = uint32_t(v >> 32);
  FR(k + 1) = uint32_t(v);
}

// Instruction words: base | n << 8 | m << 4.
inline uint16_t Word(uint16_t base, int n, int m = 0) { return uint16_t(base | n << 8 | m << 4); }
constexpr uint16_t FADD = 0xF000, FSUB = 0xF001, FMUL = 0xF002, FDIV = 0xF003, FCMPEQ = 0xF004,
                   FCMPGT = 0xF005, FMAC = 0xF00E;
constexpr uint16_t FSQRT = 0xF06D, FLOAT = 0xF02D, FTRC = 0xF03D, FCNVSD = 0xF0AD, FCNVDS = 0xF0BD;
inline uint16_t Fipr(int vn, int vm) { return uint16_t(0xF0ED | vn << 10 | vm << 8); }
inline uint16_t Ftrv(int vn) { return uint16_t(0xF1FD | vn << 10); }

inline void Execute(uint16_t word) {
  LoadProgram(CodeAddress, {word});
  StepInstruction();
}

class FpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    CpuState.RB = CpuState.PreviousBank = 0;
    CpuState.FPSCR = 0;
  }
};
