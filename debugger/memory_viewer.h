// The memory viewer's core: bytes read through the bus when "Display" is pressed, eight
// to a row, formatted as the list draws them. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* MemoryViewerLocationNames[] = {"BIOS", "IP.BIN", "Boot File", "SRAM",
                                                            "VRAM (32bit)"};
inline constexpr const char* MemoryViewerLocationAddresses[] = {"00000000", "0C008000", "0C010000",
                                                                "0C000000", "A5000000"};
constexpr int MemoryViewerLocationCount = 5;
constexpr int MemoryViewerAddressLength = 8;
// Longest text taken from the location list.
constexpr int MemoryViewerLocationLength = 29;
// One "Display" reads at most this many bytes (the size of system RAM).
constexpr uint32_t MemoryViewerByteLimit = 0x1000000;
// Room for one row or the heading and its NUL.
constexpr size_t MemoryViewerLineSize = 112;
// Where "ASCII" stands in the heading, and the rows show their bytes as text.
constexpr size_t MemoryViewerAsciiColumn = 97;

constexpr const char* MemoryViewerHeading =
    "Address           Hexadecimal                                                          "
    "          ASCII";

struct MemoryViewerRecord {
  std::string CountText = "0";
  std::string AddressText = "00000000";
  int Location = 0;  // index into MemoryViewerLocationNames

  // What the last "Display" read.
  bool Displayed = false;
  uint32_t Address = 0;
  std::vector<uint8_t> Bytes;  // a multiple of 8
};

// The count edit as an unsigned decimal number: digits only (blanks around them allowed),
// at most 4294967295; anything else is 0.
uint32_t ParseDecimalCount(const char* text);

// "Display": reads the rows and replaces the list. Video RAM is read from its region
// buffer, everything else through the bus.
void DisplayMemory(MemoryViewerRecord& viewer);
// A selection changed in the location list or the row list: if `locationText` (at most
// 29 characters) is one of the five names, its address goes into the address edit.
// Returns true when the address edit changed.
bool MemoryViewerSelectionChanged(MemoryViewerRecord& viewer, const char* locationText);

int MemoryViewerLineCount(const MemoryViewerRecord& viewer);
// "Dump": the bytes of the last "Display" into `folder`, named by their address and
// count; reported in the status bar. False when nothing is displayed or not written.
bool DumpDisplayedMemory(const MemoryViewerRecord& viewer, const std::string& folder,
                         std::string& path);
std::string MemoryDumpFileName(const MemoryViewerRecord& viewer);
// Line `index` (0 the heading) into `out` (MemoryViewerLineSize bytes).
void MemoryViewerLineText(const MemoryViewerRecord& viewer, int index, char* out);
