/*
 * Checks the instruction decoder without executing anything, comparing the flat lookup table with
 * the decode tree over all 16-bit words and the tree with a few known handlers.
 */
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
