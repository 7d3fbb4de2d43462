// The descrambler on arbitrary data and capacities; the scrambler must undo it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/boot_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes cut the capacity; the rest is the file.
  size_t cut = size_t(data[0]) | size_t(data[1]) << 8;
  data += 2;
  size -= 2;
  size_t capacity = cut < size ? size - cut : size;

  std::vector<uint8_t> plain(size), partial(capacity + 1, 0xA5), scrambled(size);
  DescrambleBootFile(data, size, plain.data(), size);
  DescrambleBootFile(data, size, partial.data(), capacity);
  if (capacity && std::memcmp(plain.data(), partial.data(), capacity) != 0) __builtin_trap();
  if (partial[capacity] != 0xA5) __builtin_trap();

  ScrambleBootFile(plain.data(), size, scrambled.data());
  if (size && std::memcmp(scrambled.data(), data, size) != 0) __builtin_trap();
  return 0;
}
