#include <algorithm>
#include <iterator>

#include "cpu/handlers.h"
#include "tests/cpu/cpu_test_fixture.h"

namespace {

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override { BuildDecodeTables(); }
};

TEST_F(DecodeTest, FlatTableAgreesWithTheTreeForEveryWord) {
  int mismatches = 0;
  // The counter is 32 bits wide because a uint16_t would wrap and never reach 65536.
  for (uint32_t word = 0; word < 65536; ++word) {
    if (FlatOpcodeTable[word] != DecodeThroughTree(uint16_t(word))) {
      // Only ten words are printed, but counting continues.
      if (++mismatches <= 10) ADD_FAILURE() << std::hex << "word 0x" << word;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The slot table is the flat table with the branches, TRAPA and the SR loads taken out.
TEST_F(DecodeTest, SlotTableIsTheFlatTableWithoutTheSlotIllegalWords) {
  const OpcodeHandler illegal[] = {Jmp, Jsr, Bra, Braf, Bsr,   Bsrf,  Rts,   Rte,
                                   Bt,  Bf,  BtS, BfS,  Trapa, LdcSr, LdcLSr};
  int mismatches = 0, nulls = 0;
  for (uint32_t word = 0; word < 65536; ++word) {
    OpcodeHandler flat = FlatOpcodeTable[word];
    bool slotIllegal = std::find(std::begin(illegal), std::end(illegal), flat) != std::end(illegal);
    nulls += slotIllegal;
    if (SlotOpcodeTable[word] != (slotIllegal ? nullptr : flat)) {
      if (++mismatches <= 10) ADD_FAILURE() << std::hex << "word 0x" << word;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // JMP JSR BRAF BSRF RTS RTE LDC LDC.L: 16 words each (RTS and RTE ignore bits
  // 11-8); BT BF BT/S BF/S TRAPA: 256 each; BRA BSR: 4,096 each.
  EXPECT_EQ(nulls, 8 * 16 + 5 * 256 + 2 * 4096);
}

TEST_F(DecodeTest, TreeSpotChecks) {
  for (uint32_t n = 0; n < 16; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(DecodeThroughTree(uint16_t(0x0008 | n << 8)), &Clrt);
    EXPECT_EQ(DecodeThroughTree(uint16_t(0x0009 | n << 8)), &Nop);
    EXPECT_EQ(DecodeThroughTree(uint16_t(0x000B | n << 8)), &Rts);
    EXPECT_EQ(DecodeThroughTree(uint16_t(0x007A | n << 8)), &StsFpscr);
    EXPECT_EQ(DecodeThroughTree(uint16_t(0x006A | n << 8)), &StsFpscr);
  }
  EXPECT_EQ(DecodeThroughTree(0xF00F), &UnhandledInstruction);
  EXPECT_EQ(DecodeThroughTree(0xF003), &Fdiv);
}

}  // namespace
