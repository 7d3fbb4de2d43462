// Small SH ELF executables for tests: a header, program headers and their bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace test_elf {

inline void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); }
inline void Put16(std::vector<uint8_t>& f, size_t at, uint16_t v) { std::memcpy(&f[at], &v, 2); }

struct Segment {
  uint32_t Type, Address, FileSize, MemorySize;
};

// An SH executable with the given program headers; segment i's bytes follow the headers
// (0xA0 + i + n, or `bytes` for every segment when given).
inline std::vector<uint8_t> BuildElf(const std::vector<Segment>& segments, uint32_t entry,
                                     const std::vector<uint8_t>& bytes = {}) {
  const size_t headers = 52 + 32 * segments.size();
  size_t payload = 0;
  for (const Segment& s : segments) payload += s.FileSize;
  std::vector<uint8_t> f(headers + payload);
  std::memcpy(f.data(),
              "\x7F"
              "ELF\x01\x01\x01",
              7);
  Put16(f, 16, 2);   // executable
  Put16(f, 18, 42);  // SH
  Put32(f, 20, 1);
  Put32(f, 24, entry);
  Put32(f, 28, 52);
  Put16(f, 40, 52);
  Put16(f, 42, 32);
  Put16(f, 44, uint16_t(segments.size()));
  size_t offset = headers;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& s = segments[i];
    size_t ph = 52 + 32 * i;
    Put32(f, ph, s.Type);
    Put32(f, ph + 4, uint32_t(offset));
    Put32(f, ph + 8, s.Address);
    Put32(f, ph + 12, s.Address);
    Put32(f, ph + 16, s.FileSize);
    Put32(f, ph + 20, s.MemorySize);
    for (uint32_t b = 0; b < s.FileSize; ++b)
      f[offset + b] = b < bytes.size() ? bytes[b] : uint8_t(0xA0 + i + b);
    offset += s.FileSize;
  }
  return f;
}

}  // namespace test_elf
