// Our own IP.BIN: a header from the given fields and a bootstrap that jumps to the
// boot file. Nothing here comes from a real disc.
#include <cstdio>
#include <cstring>

#include "media/ip_bin.h"

namespace {

// The field is blanked before the text goes over it, which pads short texts. A text that is too
// long leaves the field untouched. `out` must already reach offset + width.
bool PutField(std::vector<uint8_t>& out, uint32_t offset, uint32_t width, const std::string& text,
              const char* name, std::string& error) {
  if (text.size() > width) {
    error = std::string(name) + " \"" + text + "\" is longer than " + std::to_string(width) +
            " characters";
    return false;
  }
  std::memset(out.data() + offset, ' ', width);
  std::memcpy(out.data() + offset, text.data(), text.size());
  return true;
}

// Unlike PutField this cuts long text as well as padding short text, so the result has exactly
// `width` characters.
std::string Padded(const std::string& text, size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// At 0x8C008300: MOV.L @(4,PC),R0 (the word at 0x8C008308); JMP @R0; NOP; NOP.
constexpr uint8_t kBootstrap[] = {0x01, 0xD0, 0x2B, 0x40, 0x09, 0x00,
                                  0x09, 0x00, 0x00, 0x00, 0x01, 0x8C};
constexpr uint32_t kBootstrapOffset = 0x300;

}  // namespace

// A 16-bit CRC (polynomial 0x1021, start value 0xFFFF, high bit first) over exactly 16 characters,
// for example "T0000     V1.000".
std::string IpBinCheckValue(const std::string& productNumber, const std::string& productVersion) {
  std::string text = Padded(productNumber, 10) + Padded(productVersion, 6);
  uint32_t n = 0xFFFF;
  for (unsigned char c : text) {
    n ^= uint32_t(c) << 8;
    // Bits shifted above bit 15 pile up in `n` without harm: the test looks at bit 15 alone, and
    // the final mask drops them.
    for (int bit = 0; bit < 8; ++bit) n = (n & 0x8000) ? (n << 1) ^ 0x1021 : n << 1;
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", n & 0xFFFF);
  return digits;
}

bool BuildIpBin(const IpBinBuildFields& f, std::vector<uint8_t>& out, std::string& error) {
  // PutField does not check the buffer's size, so a smaller one has to be refused before the first
  // field is written.
  if (f.Size < IpBinHeaderSize) {
    error = "size " + std::to_string(f.Size) + " is below the 256-byte header";
    return false;
  }
  // Bytes that neither a field nor the bootstrap covers stay zero.
  out.assign(f.Size, 0);
  std::string check =
      f.Checksum.empty() ? IpBinCheckValue(f.ProductNumber, f.ProductVersion) : f.Checksum;
  // The chain stops at the first text that does not fit, so `error` names that field and `out` is
  // left partly filled. The blank put before DeviceInfo takes one of its 7 bytes: "GD-ROM" just
  // fits.
  bool ok = PutField(out, 0x00, 16, f.HardwareId, "hardware ID", error) &&
            PutField(out, 0x10, 16, f.MakerId, "maker ID", error) &&
            PutField(out, 0x20, 4, check, "checksum", error) &&
            PutField(out, 0x24, 7, " " + f.DeviceInfo, "device information", error) &&
            PutField(out, 0x2B, 1, f.DiscNumber, "disc number", error) &&
            PutField(out, 0x2C, 1, "/", "separator", error) &&
            PutField(out, 0x2D, 1, f.DiscCount, "disc count", error) &&
            PutField(out, 0x2E, 2, "", "padding", error) &&
            PutField(out, 0x30, 8, f.AreaSymbols, "area symbols", error) &&
            PutField(out, 0x38, 8, f.Peripherals, "peripherals", error) &&
            PutField(out, 0x40, 10, f.ProductNumber, "product number", error) &&
            PutField(out, 0x4A, 6, f.ProductVersion, "product version", error) &&
            PutField(out, 0x50, 16, f.ReleaseDate, "release date", error) &&
            PutField(out, 0x60, 16, f.BootFileName, "boot file name", error) &&
            PutField(out, 0x70, 16, f.Company, "company", error) &&
            PutField(out, 0x80, 128, f.Title, "title", error);
  if (!ok) return false;
  // An image below 780 bytes (0x300 + 12) gets the header alone and still counts as built.
  if (f.Size >= kBootstrapOffset + sizeof kBootstrap)
    std::memcpy(out.data() + kBootstrapOffset, kBootstrap, sizeof kBootstrap);
  return true;
}
