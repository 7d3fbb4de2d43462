// Reads back the PNG files the frame dumps write (8-bit RGB, stored deflate
// blocks), checking every chunk CRC and the zlib checksum on the way.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct PngImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;  // three bytes a pixel, row after row
  // The caller keeps x and y inside the image; nothing is checked here. In a 320 pixel wide image,
  // pixel (2, 1) starts at byte (320 + 2) * 3 = 966.
  const uint8_t* Pixel(int x, int y) const { return &Rgb[(size_t(y) * Width + x) * 3]; }
};

namespace png_reader {

// Works bit by bit, low bit first, so the polynomial is in its reflected form; PNG starts the
// register at all ones and inverts it at the end.
inline uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

inline uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace png_reader

// Returns an empty string on success, else what is wrong with the file.
inline std::string ReadPng(const std::string& path, PngImage& image) {
  using namespace png_reader;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return "signature";
  std::vector<uint8_t> zlib;
  bool sawEnd = false;
  for (size_t pos = 8; pos < file.size() && !sawEnd;) {
    // Length, type and CRC take 12 bytes around the data, so a chunk without data still needs that
    // many.
    if (pos + 12 > file.size()) return "truncated chunk";
    uint32_t length = Be32(&file[pos]);
    if (pos + 12 + length > file.size()) return "chunk past end";
    std::string type(file.begin() + long(pos + 4), file.begin() + long(pos + 8));
    const uint8_t* data = &file[pos + 8];
    // The CRC covers the type and the data but not the length field.
    if (Crc32(&file[pos + 4], length + 4) != Be32(data + length)) return "CRC of " + type;
    if (type == "IHDR") {
      if (length != 13) return "IHDR length";
      image.Width = int(Be32(data));
      image.Height = int(Be32(data + 4));
      // Bit depth 8, colour type 2 (RGB without alpha) and no interlacing.
      if (data[8] != 8 || data[9] != 2 || data[12] != 0) return "not 8-bit RGB";
    } else if (type == "IDAT") {
      // The IDAT chunks together carry one zlib stream that may be cut anywhere, so they are
      // joined before parsing.
      zlib.insert(zlib.end(), data, data + length);
    } else if (type == "IEND") {
      sawEnd = true;
    }
    pos += 12 + length;
  }
  if (!sawEnd) return "no IEND";
  // Two header bytes and four checksum bytes are the minimum. The header read as a big-endian
  // number is a multiple of 31: 0x7801 = 31 * 991.
  if (zlib.size() < 6 || (zlib[0] * 256 + zlib[1]) % 31 != 0) return "zlib header";
  std::vector<uint8_t> raw;
  size_t pos = 2;
  for (bool last = false; !last;) {
    if (pos + 5 > zlib.size()) return "deflate truncated";
    // Bit 0 marks the final block and bits 1-2 give its type, 0 being stored.
    last = zlib[pos] & 1;
    if ((zlib[pos] >> 1) & 3) return "not a stored block";
    uint32_t n = zlib[pos + 1] | zlib[pos + 2] << 8;
    uint32_t nn = zlib[pos + 3] | zlib[pos + 4] << 8;
    if ((n ^ 0xFFFF) != nn) return "stored length check";
    pos += 5;
    if (pos + n > zlib.size()) return "stored block past end";
    raw.insert(raw.end(), zlib.begin() + long(pos), zlib.begin() + long(pos + n));
    pos += n;
  }
  // Adler-32 over the unpacked bytes, filter bytes included.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  if (pos + 4 > zlib.size() || Be32(&zlib[pos]) != (b << 16 | a)) return "adler32";
  size_t rowBytes = size_t(image.Width) * 3;
  // One filter byte precedes each row, so a 4 x 1 image unpacks to 13 bytes. This check keeps the
  // row loop inside raw.
  if (raw.size() != size_t(image.Height) * (rowBytes + 1)) return "image data size";
  image.Rgb.clear();
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* row = &raw[size_t(y) * (rowBytes + 1)];
    if (row[0] != 0) return "row filter";
    image.Rgb.insert(image.Rgb.end(), row + 1, row + 1 + rowBytes);
  }
  return "";
}
