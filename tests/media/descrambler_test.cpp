// The boot ROM's descrambler and our scrambler, as pure functions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/boot_file.h"
#include "tests/media/media_test.h"

namespace {

// A file whose 32-byte slice k holds the word k + 1 eight times.
std::vector<uint8_t> NumberedSlices(size_t size) {
  std::vector<uint8_t> bytes(size, 0xEE);
  for (size_t k = 0; k < size / 32; ++k)
    for (size_t w = 0; w < 8; ++w) {
      uint32_t v = uint32_t(k + 1);
      std::memcpy(&bytes[k * 32 + w * 4], &v, 4);
    }
  return bytes;
}

// Where each source slice landed: slots[k] is the output slot of source slice k.
std::vector<int> LandingSlots(const std::vector<uint8_t>& out) {
  std::vector<int> slots(out.size() / 32, -1);
  for (size_t s = 0; s < out.size() / 32; ++s) {
    uint32_t v;
    std::memcpy(&v, &out[s * 32], 4);
    if (v >= 1 && v <= slots.size()) slots[v - 1] = int(s);
  }
  return slots;
}

std::vector<uint8_t> Descrambled(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(in.size(), 0);
  DescrambleBootFile(in.data(), in.size(), out.data(), out.size());
  return out;
}

TEST(Descrambler, SlicesLandInTheBootRomOrder) {
  struct Case {
    size_t size;
    std::vector<int> slots;
  } cases[] = {
      {32, {0}},
      {64, {0, 1}},
      {96, {0, 1, 2}},
      {128, {0, 3, 2, 1}},
      {256, {0, 5, 3, 7, 4, 1, 6, 2}},
      // One 128-byte block and one 32-byte block: the seed runs on into the second.
      {160, {0, 1, 3, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(LandingSlots(Descrambled(NumberedSlices(c.size))), c.slots);
  }
}

TEST(Descrambler, FilesBelowOneSliceAndTailsStayInPlace) {
  for (size_t size : {0, 1, 17, 31}) {
    std::vector<uint8_t> in = PatternBytes(size, uint32_t(size));
    EXPECT_EQ(Descrambled(in), in) << size;
  }
  // 128 + 5 bytes: the tail follows the permuted block unchanged.
  std::vector<uint8_t> in = PatternBytes(133, 7);
  std::vector<uint8_t> out = Descrambled(in);
  EXPECT_TRUE(std::equal(in.begin() + 128, in.end(), out.begin() + 128));
}

TEST(Descrambler, TwoMegabytesAndFortyBytes) {
  const size_t block = 0x200000;
  std::vector<uint8_t> in = NumberedSlices(block + 40);
  for (size_t i = block + 32; i < in.size(); ++i) in[i] = uint8_t(i * 7);
  std::vector<uint8_t> out = Descrambled(in);
  std::vector<int> slots = LandingSlots(out);
  // The 2 MB block is a permutation of its own 65,536 slices.
  std::vector<bool> used(block / 32, false);
  size_t moved = 0;
  for (size_t k = 0; k < block / 32; ++k) {
    ASSERT_GE(slots[k], 0);
    ASSERT_LT(size_t(slots[k]), block / 32);
    ASSERT_FALSE(used[size_t(slots[k])]);
    used[size_t(slots[k])] = true;
    if (size_t(slots[k]) != k) ++moved;
  }
  EXPECT_GT(moved, block / 32 / 2);
  // Then one 32-byte block in its own place and 8 bytes in order.
  EXPECT_EQ(slots[block / 32], int(block / 32));
  EXPECT_TRUE(std::equal(in.begin() + block + 32, in.end(), out.begin() + block + 32));
}

TEST(Descrambler, ScramblerIsItsExactInverse) {
  for (size_t size :
       {size_t(0), size_t(5), size_t(32), size_t(33), size_t(100), size_t(160), size_t(255),
        size_t(4096 + 7), size_t(65536), size_t(0x1FFFFF), size_t(0x200000), size_t(0x200000 + 40),
        size_t(0x300000 + 12345), size_t(0x500000 + 96)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> plain = PatternBytes(size, uint32_t(size));
    std::vector<uint8_t> scrambled(size);
    ScrambleBootFile(plain.data(), size, scrambled.data());
    if (size >= 128) {
      EXPECT_NE(scrambled, plain);
    }
    EXPECT_EQ(Descrambled(scrambled), plain);
  }
}

TEST(Descrambler, WritesNothingAtOrBeyondTheCapacity) {
  const size_t size = 0x180000 + 72;
  std::vector<uint8_t> in = PatternBytes(size, 3);
  std::vector<uint8_t> full = Descrambled(in);
  for (size_t capacity : {size_t(0), size_t(1000), size_t(0x100000), size - 5}) {
    SCOPED_TRACE(capacity);
    std::vector<uint8_t> out(size, 0xA5);
    DescrambleBootFile(in.data(), size, out.data(), capacity);
    EXPECT_TRUE(std::equal(full.begin(), full.begin() + long(capacity), out.begin()));
    EXPECT_TRUE(
        std::all_of(out.begin() + long(capacity), out.end(), [](uint8_t b) { return b == 0xA5; }));
  }
  // A file known only up to capacity + 2 MB still gives every byte below capacity.
  std::vector<uint8_t> big = PatternBytes(0x600000 + 40, 9);
  std::vector<uint8_t> whole(big.size());
  DescrambleBootFile(big.data(), big.size(), whole.data(), whole.size());
  const size_t capacity = 0x280000;
  std::vector<uint8_t> part(capacity);
  DescrambleBootFilePart(big.data(), capacity + 0x200000, big.size(), part.data(), capacity);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin()));
}

}  // namespace
