// The boot ROM's format for scrambled boot files. The file is cut into blocks of
// 2 MB, 1 MB, ... 32 bytes, largest first; within a block its 32-byte slices are
// permuted by a generator seeded from the file size, and the seed runs on from one
// block to the next. A tail below 32 bytes stays in place.
#include <cstring>
#include <mutex>

#include "media/boot_file.h"

namespace {

constexpr uint32_t kLargestBlock = 0x200000;
constexpr uint32_t kSliceSize = 32;

// One entry per slice of the largest block, kept for the program's lifetime.
uint16_t SliceIndexTable[kLargestBlock / kSliceSize];
std::mutex s_sliceIndexTableLock;

// Walks the slices in source order; `move(sourceOffset, destOffset)` is called
// for each 32-byte slice, and `tail(offset, length)` once for the tail.
template <typename Move, typename Tail>
void WalkScrambledLayout(uint64_t size, Move move, Tail tail) {
  std::lock_guard<std::mutex> hold(s_sliceIndexTableLock);
  uint32_t seed = uint32_t(size) & 0xFFFF;
  uint64_t tailBytes = size & (kSliceSize - 1);
  uint64_t left = size - tailBytes;
  uint64_t src = 0;
  uint64_t dst = 0;
  for (uint32_t block = kLargestBlock; block >= kSliceSize; block >>= 1) {
    while (left >= block) {
      uint32_t n = block / kSliceSize;
      for (uint32_t k = 0; k < n; ++k) SliceIndexTable[k] = uint16_t(k);
      for (uint32_t i = n; i-- > 0;) {
        seed = (seed * 2109 + 9273) & 0x7FFF;
        uint32_t r = (seed + 0xC000) & 0xFFFF;
        uint32_t x = (r * i) >> 16;
        uint16_t swap = SliceIndexTable[i];
        SliceIndexTable[i] = SliceIndexTable[x];
        SliceIndexTable[x] = swap;
        move(src, dst + uint64_t(kSliceSize) * SliceIndexTable[i]);
        src += kSliceSize;
      }
      dst += block;
      left -= block;
    }
  }
  if (tailBytes > 0) tail(src, tailBytes);
}

}  // namespace

void DescrambleBootFilePart(const uint8_t* source, size_t available, uint64_t fileSize,
                            uint8_t* dest, size_t capacity) {
  // Blocks start at the same offset in the file and in the output, so every byte
  // that lands below `capacity` comes from below capacity + 2 MB.
  auto place = [&](uint64_t from, uint64_t to, uint64_t length) {
    if (to >= capacity) return;
    if (length > capacity - to) length = capacity - to;
    if (from >= available || length > available - from) return;
    std::memcpy(dest + to, source + from, size_t(length));
  };
  WalkScrambledLayout(
      fileSize, [&](uint64_t from, uint64_t to) { place(from, to, kSliceSize); },
      [&](uint64_t offset, uint64_t length) { place(offset, offset, length); });
}

void DescrambleBootFile(const uint8_t* source, size_t size, uint8_t* dest, size_t capacity) {
  DescrambleBootFilePart(source, size, size, dest, capacity);
}

void ScrambleBootFile(const uint8_t* plain, size_t size, uint8_t* scrambled) {
  WalkScrambledLayout(
      size,
      [&](uint64_t from, uint64_t to) { std::memcpy(scrambled + from, plain + to, kSliceSize); },
      [&](uint64_t offset, uint64_t length) {
        std::memcpy(scrambled + offset, plain + offset, size_t(length));
      });
}
