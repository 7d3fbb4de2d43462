// Shared set-up for the instruction tests: a reset machine on the headless backend,
// bank 0 active, program at CodeAddress, operands around DataAddress.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "cpu/operands.h"
#include "machine/memory.h"
#include "tests/support/test_machine.h"

constexpr uint32_t CodeAddress = 0x8C010000;
constexpr uint32_t DataAddress = 0x8C020000;

inline void UseBank(uint32_t bank) {
  CpuState.RB = bank;
  CpuState.PreviousBank = bank;
}

// Fills the bytes [address, address + size) through the bus.
inline void FillBytes(uint32_t address, uint32_t size, uint8_t value) {
  for (uint32_t i = 0; i < size; ++i) WriteByte(address + i, value);
}

inline void WriteSized(uint32_t address, int size, uint32_t value) {
  if (size == 1) WriteByte(address, value);
  if (size == 2) WriteWord(address, value);
  if (size == 4) WriteLongWord(address, value);
}

inline uint32_t ReadSized(uint32_t address, int size) {
  if (size == 1) return ReadByte(address);
  if (size == 2) return ReadWord(address);
  return ReadLongWord(address);
}

// For generated programs (LoadProgram takes a fixed list).
inline void LoadWords(uint32_t address, const std::vector<uint16_t>& words) {
  for (size_t i = 0; i < words.size(); ++i) WriteWord(address + uint32_t(2 * i), words[i]);
  CpuState.PC = address;
}

inline ::testing::AssertionResult HexEqual(const char* actualText, const char* expectedText,
                                           uint64_t actual, uint64_t expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  char text[200];
  std::snprintf(text, sizeof text, "%s is 0x%llX, expected %s = 0x%llX", actualText,
                static_cast<unsigned long long>(actual), expectedText,
                static_cast<unsigned long long>(expected));
  return ::testing::AssertionFailure() << text;
}
#define EXPECT_HEX(actual, expected) EXPECT_PRED_FORMAT2(HexEqual, actual, expected)
#define ASSERT_HEX(actual, expected) ASSERT_PRED_FORMAT2(HexEqual, actual, expected)

class CpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    BuildDecodeTables();
    CpuState.MD = 1;
    CpuState.BL = 0;
    CpuState.S = CpuState.T = CpuState.M = CpuState.Q = 0;
    UseBank(0);
    CpuState.GBR = DataAddress;
  }
};

// One instruction on R1 (n) and R2 (m) unless n and m say otherwise; R0 forms use n = 0.
struct RegisterCase {
  const char* Name;
  uint16_t Word;
  uint32_t RnBefore, RmBefore, TBefore;
  uint32_t RnAfter, TAfter;
  uint32_t N = 1, M = 2;
};

// Sets Rm, then Rn (so with m = n the Rn value is the one used), runs the word once and
// checks Rn, T, that Rm is untouched when m != n, and PC + 2.
inline void RunRegisterCases(const std::vector<RegisterCase>& cases) {
  for (const RegisterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Reg(c.M) = c.RmBefore;
    Reg(c.N) = c.RnBefore;
    CpuState.T = c.TBefore;
    LoadProgram(CodeAddress, {c.Word});
    StepInstruction();
    EXPECT_HEX(Reg(c.N), c.RnAfter);
    EXPECT_HEX(CpuState.T, c.TAfter);
    if (c.M != c.N) {
      EXPECT_HEX(Reg(c.M), c.RmBefore);
    }
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}
