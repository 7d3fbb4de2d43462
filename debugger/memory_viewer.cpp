/*
 * Copies a block of emulated memory into a MemoryViewerRecord and formats or dumps that copy.
 * DisplayMemory parses the address and count texts and replaces Address and Bytes. The line and
 * dump functions work from the copy alone, so they give memory as it was at the last
 * DisplayMemory, even if the program has run since. Choosing a location changes only the record's
 * location and address text; nothing is read until DisplayMemory is called again.
 */
#include "debugger/memory_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/hex_field.h"
#include "machine/memory.h"
#include "services/message_output.h"

uint32_t ParseDecimalCount(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + uint64_t(*p - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is:
    // "4294967296" gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  while (*p == ' ') ++p;
  return *p == '\0' ? uint32_t(value) : 0;
}

namespace {

// Video RAM is read from its region buffer: the bus has no byte path into it.
uint8_t ViewedByte(uint32_t address) {
  const uint8_t* p = RegionPointer(address, 1);
  const uint8_t* vram = MachineMemory.VideoRam;
  // Comparing the pointer instead of the address catches every address that RegionPointer maps
  // into video RAM.
  if (p && vram && p >= vram && p < vram + VideoRamSize) return *p;
  return ReadByte(address);
}

char Printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? char(byte) : '.'; }

}  // namespace

void DisplayMemory(MemoryViewerRecord& viewer) {
  const uint32_t address =
      ParseHexField(viewer.AddressText.substr(0, MemoryViewerAddressLength).c_str(), 8);
  uint32_t count = ParseDecimalCount(viewer.CountText.c_str());
  // At least two rows are shown, also for an empty or malformed count. As the comparison is
  // signed, counts from 2147483648 up become 16 too, not the limit below.
  if (int32_t(count) < 16) count = 16;
  if (count > MemoryViewerByteLimit) {
    DebugPrint("@memory viewer shows the first %u bytes only", MemoryViewerByteLimit);
    count = MemoryViewerByteLimit;
  }
  // Rounded up to whole rows: 17 bytes take 3 rows, so 24 are read. The limit is a multiple of 8,
  // so rounding does not exceed it.
  const uint32_t rows = (count + 7) / 8;

  viewer.Displayed = true;
  viewer.Address = address;
  viewer.Bytes.assign(size_t(rows) * 8, 0);
  for (uint32_t row = 0; row < rows; ++row) {
    const uint32_t o = row * 8;
    // Highest address first, so that unmapped-access reports come in that order.
    for (int i = 7; i >= 0; --i) viewer.Bytes[o + i] = ViewedByte(address + o + uint32_t(i));
  }
}

bool MemoryViewerSelectionChanged(MemoryViewerRecord& viewer, const char* locationText) {
  const std::string text = std::string(locationText).substr(0, MemoryViewerLocationLength);
  for (int i = 0; i < MemoryViewerLocationCount; ++i) {
    if (text == MemoryViewerLocationNames[i]) {
      viewer.Location = i;
      // Must be compared before the assignment; choosing the location whose address is already
      // there returns false.
      const bool changed = viewer.AddressText != MemoryViewerLocationAddresses[i];
      viewer.AddressText = MemoryViewerLocationAddresses[i];
      return changed;
    }
  }
  return false;
}

int MemoryViewerLineCount(const MemoryViewerRecord& viewer) {
  // Before the first display not even the heading counts as a line; 16 bytes give 3 lines.
  return viewer.Displayed ? 1 + int(viewer.Bytes.size() / 8) : 0;
}

void MemoryViewerLineText(const MemoryViewerRecord& viewer, int index, char* out) {
  out[0] = '\0';
  if (index < 0 || index >= MemoryViewerLineCount(viewer)) return;
  if (index == 0) {
    snprintf(out, MemoryViewerLineSize, "%s", MemoryViewerHeading);
    return;
  }
  const uint32_t o = uint32_t(index - 1) * 8;
  const uint8_t* b = viewer.Bytes.data() + o;
  int n = snprintf(out, MemoryViewerLineSize,
                   "H'%08X:   H'%02X  H'%02X  H'%02X  H'%02X    H'%02X  H'%02X  H'%02X  H'%02X",
                   viewer.Address + o, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
  // The bytes as text, under the heading's "ASCII".
  std::string row(out, size_t(n));
  // The hexadecimal part is 62 characters long. Padded to column 97 and followed by 8 characters
  // it makes 105, which fits in MemoryViewerLineSize.
  row.resize(MemoryViewerAsciiColumn, ' ');
  for (int i = 0; i < 8; ++i) row += Printable(b[i]);
  snprintf(out, MemoryViewerLineSize, "%s", row.c_str());
}

std::string MemoryDumpFileName(const MemoryViewerRecord& viewer) {
  char name[64];
  // The same address and count give the same name, so a repeated dump into one folder overwrites
  // the earlier one.
  snprintf(name, sizeof name, "memdump-%08X-%zu.bin", viewer.Address, viewer.Bytes.size());
  return name;
}

bool DumpDisplayedMemory(const MemoryViewerRecord& viewer, const std::string& folder,
                         std::string& path) {
  if (!viewer.Displayed) {
    SetStatusText(0, "%s", "Nothing to dump - press Display first");
    return false;
  }
  path = folder + "/" + MemoryDumpFileName(viewer);
  FILE* file = std::fopen(path.c_str(), "wb");
  bool written =
      file && std::fwrite(viewer.Bytes.data(), 1, viewer.Bytes.size(), file) == viewer.Bytes.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    DebugPrint("*memory dump could not be written to %s", path.c_str());
    SetStatusText(0, "Memory dump could not be written to %s", path.c_str());
    return false;
  }
  DebugPrint("memory H'%08X to H'%08X dumped to %s", viewer.Address,
             viewer.Address + uint32_t(viewer.Bytes.size()) - 1, path.c_str());
  SetStatusText(0, "Memory dumped to %s", path.c_str());
  return true;
}
