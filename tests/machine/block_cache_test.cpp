// The decoded-block cache on its own: where blocks end, what a store into code drops,
// and that a full pool starts afresh without losing a block.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/decode.h"
#include "machine/block_cache.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kBase = 0x8C020000;

void PutWord(uint32_t address, uint16_t word) {
  std::memcpy(MachineMemory.SystemRam + SystemRamOffset(address), &word, 2);
}

class BlockCache : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    FlushDecodedBlocks();
  }
};

TEST_F(BlockCache, BlocksEndAfterBranchesAtLineEndsAndBeforeSpecialAddresses) {
  struct Case {
    const char* Name;
    uint32_t Pc;
    std::initializer_list<uint16_t> Words;
    uint32_t Count;
  } cases[] = {
      {"branch with its slot", kBase, {0x7001, 0x7002, 0xA000, 0x7003, 0x7004}, 3},
      {"BT ends the block", kBase, {0x7001, 0x8900, 0x7002}, 2},
      {"LDC Rm,SR ends the block", kBase, {0x7001, 0x410E, 0x7002}, 2},
      {"the end of a code line", kBase + 0x3FC, {0x7001, 0x7002, 0x7003}, 2},
      {"the exit address", ProgramExitAddress - 4, {0x7001, 0x7002, 0x7003}, 2},
  };
  for (const Case& c : cases) {
    FlushDecodedBlocks();
    uint32_t at = c.Pc;
    for (uint16_t w : c.Words) {
      PutWord(at, w);
      at += 2;
    }
    const DecodedBlock* b = FindBlock(c.Pc, false);
    ASSERT_NE(b, nullptr) << c.Name;
    EXPECT_EQ(b->Count, c.Count) << c.Name;
    EXPECT_EQ(FindBlock(c.Pc, false), b) << c.Name << ": found again, not decoded again";
  }
  // No block starts where the per-step path must look first.
  EXPECT_EQ(FindBlock(BiosCallAddress, false), nullptr);
  EXPECT_EQ(FindBlock(ProgramExitAddress, false), nullptr);
  EXPECT_EQ(FindBlock(0xA0000000, false), nullptr);  // boot ROM, not system RAM
  EXPECT_EQ(FindBlock(kBase + 1, false), nullptr);    // odd
}

TEST_F(BlockCache, StoresDropTheBlocksOfTheirCodeLineOnly) {
  LoadProgram(kBase, {0x7001, 0x7002, 0x000B, 0x0009});
  const DecodedBlock* b = FindBlock(kBase, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Ops[1].Opcode, 0x7002u);
  // Data in the same line, beside the code: the block stays.
  StepAttention = 0;
  WriteLongWord(kBase + 0x100, 0x12345678);
  EXPECT_EQ(StepAttention & AttentionCode, 0u);
  EXPECT_EQ(FindBlock(kBase, false), b);
  // A store into the code: decoded again with the new word, and the loop is told.
  WriteWord(kBase + 2, 0x7005);
  EXPECT_NE(StepAttention & AttentionCode, 0u);
  const DecodedBlock* again = FindBlock(kBase, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Ops[1].Opcode, 0x7005u);
  // The one notification of the other writers, and the debugger's byte write.
  SystemRamWritten(SystemRamOffset(kBase), 2);
  EXPECT_NE(FindBlock(kBase, false), again);
  const DecodedBlock* third = FindBlock(kBase, false);
  ASSERT_TRUE(DebuggerWriteByte(kBase, 0x03));
  EXPECT_NE(FindBlock(kBase, false), third);
  StepAttention = 0;
}

TEST_F(BlockCache, AFullPoolStartsAfreshAndEveryBlockIsStillRight) {
  // More one-instruction blocks (RTS; NOP) than the pool holds.
  constexpr uint32_t kBlocks = 70000;
  for (uint32_t i = 0; i < kBlocks; ++i) {
    PutWord(kBase + 4 * i, 0x000B);
    PutWord(kBase + 4 * i + 2, 0x0009);
  }
  for (uint32_t i = 0; i < kBlocks; ++i) {
    const DecodedBlock* b = FindBlock(kBase + 4 * i, false);
    ASSERT_NE(b, nullptr) << i;
    ASSERT_EQ(b->Pc, kBase + 4 * i);
    ASSERT_EQ(b->Count, 1u);
    ASSERT_EQ(b->Ops[0].Opcode, 0x000Bu);
    ASSERT_EQ(b->Ops[1].Opcode, 0x0009u) << "the slot decoded with its branch";
  }
  const DecodedBlock* first = FindBlock(kBase, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Pc, kBase);
}

}  // namespace
