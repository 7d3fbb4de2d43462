/*
 * Turns a window's location, amount and range texts into a list of SH-4 instruction lines.
 * ListDisassembly copies the chosen bytes out of boot ROM or system RAM into the record, and the
 * text of a line is made from that copy only when DisassemblyLineText is asked for it, so the view
 * shows memory as it was at the last listing. A jump selects a line already listed, or rewrites
 * the range fields and lists again. The dump writes the same lines to a file. DisassemblyAddress
 * is shared with the disassembler, so its value is managed here around each use.
 */
#include "debugger/disassembly_window.h"

#include <cstdio>
#include <cstring>

#include "debugger/console.h"
#include "debugger/disassembler.h"
#include "debugger/hex_field.h"
#include "machine/memory.h"
#include "media/boot_file.h"
#include "media/ip_bin.h"
#include "platform/platform.h"
#include "services/message_output.h"

DisassemblyWindowRecord* NewestDisassemblyWindow = nullptr;

namespace {

// The values index Locations, and DisassemblyJump also uses them for DisassemblyLocationNames, so
// the orders must agree. LocationNone has to be ruled out before indexing.
enum Location { LocationNone = -1, LocationBios, LocationIpBin, LocationBootFile, LocationSram };

struct LocationInfo {
  uint32_t Start;
  // Words are read from this region, at the offset Offset gives for an address.
  uint8_t* MachineMemoryRecord::*Region;
  uint32_t (*Offset)(uint32_t address);
  uint32_t Size;
};

// Dropping the top four bits makes 0x80000010 and 0xA0000010 both offset 0x10.
uint32_t BootRomOffset(uint32_t address) { return address & 0x0FFFFFFF; }

constexpr LocationInfo Locations[] = {
    {0x80000000, &MachineMemoryRecord::BootRom, BootRomOffset, BootRomSize},
    {IpBinLoadAddress, &MachineMemoryRecord::SystemRam, SystemRamOffset, SystemRamSize},
    {BootFileLoadAddress, &MachineMemoryRecord::SystemRam, SystemRamOffset, SystemRamSize},
    {0x8C000000, &MachineMemoryRecord::SystemRam, SystemRamOffset, SystemRamSize},
};

// "BIOS" and "BOOTFILE" must match exactly; "IP.BIN" and "SRAM" go by the first letter.
Location ChooseLocation(const std::string& text) {
  if (text == "BIOS") return LocationBios;
  if (!text.empty() && text[0] == 'I') return LocationIpBin;
  if (text == "BOOTFILE") return LocationBootFile;
  if (!text.empty() && text[0] == 'S') return LocationSram;
  return LocationNone;
}

// Rounds up, so 5 bytes take 3 lines. The sum is 64-bit because 0xFFFFFFFF + 1 would otherwise
// wrap to 0.
uint32_t LinesForBytes(uint32_t bytes) { return uint32_t((uint64_t(bytes) + 1) / 2); }

// Copies the words of `count` lines from `address` on. Lines whose word would lie
// outside the region are not listed.
void TakeWords(DisassemblyWindowRecord& window, const LocationInfo& location, uint32_t address,
               uint64_t count) {
  const uint8_t* region = MachineMemory.*location.Region;
  const uint32_t offset = location.Offset(address);
  if (region == nullptr || offset >= location.Size) return;
  // Counts whole words left in the region; a range running past its end is shortened rather than
  // refused.
  const uint64_t fit = (location.Size - offset) / 2;
  if (count > fit) count = fit;
  if (count == 0) return;
  window.FirstAddress = address;
  window.WordCount = uint32_t(count);
  window.Words.assign(region + offset, region + offset + 2 * count);
}

}  // namespace

// The default range is inclusive, so 0 to 0x10 lists nine words from the start of system RAM. The
// record's address is kept, so it must not move or die before CloseDisassemblyRecord.
void OpenDisassemblyRecord(DisassemblyWindowRecord& window) {
  window.LocationText = "SRAM";
  window.Amount = AmountFromTo;
  window.FromText = "0";
  window.ToText = "00000010";
  ListDisassembly(window);
  NewestDisassemblyWindow = &window;
}

// Closing an older window leaves the newest one registered; closing the newest registers none,
// even if older ones are still open.
void CloseDisassemblyRecord(DisassemblyWindowRecord& window) {
  if (NewestDisassemblyWindow == &window) NewestDisassemblyWindow = nullptr;
}

void ListDisassembly(DisassemblyWindowRecord& window) {
  const std::string location = window.LocationText.substr(0, DisassemblyLocationLength);
  const uint32_t from = ParseHexField(window.FromText.substr(0, DisassemblyRangeLength).c_str(), 8);
  const uint32_t to = ParseHexField(window.ToText.substr(0, DisassemblyRangeLength).c_str(), 8);

  // The old listing is cleared first, so every early return below leaves an empty one with no
  // selection.
  window.NoImage = false;
  window.Heading = false;
  window.FirstAddress = 0;
  window.WordCount = 0;
  window.Words.clear();
  window.Words.shrink_to_fit();
  window.Selection = -1;

  if (!DebuggerImageLoaded()) {
    window.NoImage = true;
    return;
  }
  window.Heading = true;
  const Location chosen = ChooseLocation(location);
  if (chosen == LocationNone) return;
  const LocationInfo& info = Locations[chosen];

  if (chosen == LocationBootFile) {
    TakeWords(window, info, info.Start, LinesForBytes(BootFileSize));
  } else if (window.Amount == AmountFullRange) {
    const uint64_t lines = chosen == LocationIpBin ? LinesForBytes(IpBinSize) : info.Size / 2;
    TakeWords(window, info, info.Start, lines);
  } else if (window.Amount == AmountFromTo && from <= to) {
    // From and to are byte offsets from the location's start, not addresses, and both ends are
    // listed. The 64-bit difference keeps the count from overflowing.
    TakeWords(window, info, info.Start + from, (uint64_t(to) - from) / 2 + 1);
  }
  // Leaves the address just past the last word: nine words from 0x8C000000 give 0x8C000012.
  if (window.WordCount) DisassemblyAddress = window.FirstAddress + 2 * window.WordCount;
}

int DisassemblyLineCount(const DisassemblyWindowRecord& window) {
  if (window.NoImage) return 1;
  return window.Heading ? 1 + int(window.WordCount) : 0;
}

void DisassemblyLineText(const DisassemblyWindowRecord& window, int index, char* out) {
  out[0] = '\0';
  if (window.NoImage) {
    if (index == 0) snprintf(out, DisassemblyLineSize, "%s", NoImageLine);
    return;
  }
  if (!window.Heading || index < 0 || index > int(window.WordCount)) return;
  if (index == 0) {
    snprintf(out, DisassemblyLineSize, "%s", DisassemblyWindowHeading);
    return;
  }
  const uint32_t line = uint32_t(index - 1);
  // The low byte comes first: bytes 09 00 make the word 0x0009.
  const uint16_t word = uint16_t(window.Words[2 * line] | window.Words[2 * line + 1] << 8);
  // Formatting a line moves DisassemblyAddress to that line; restoring it lets lines be fetched in
  // any order without disturbing the value the listing left.
  const uint32_t saved = DisassemblyAddress;
  FormatDisassemblyLine(window.FirstAddress + 2 * line, word, out);
  DisassemblyAddress = saved;
}

int FindDisassemblyLine(const DisassemblyWindowRecord& window, uint32_t address) {
  if (window.NoImage || !window.Heading) return -1;
  // Listed addresses never wrap, so a line's address alone identifies it.
  const uint32_t distance = address - window.FirstAddress;
  if (distance % 2 != 0 || distance / 2 >= window.WordCount) return -1;
  return 1 + int(distance / 2);
}

bool DisassemblyJump(DisassemblyWindowRecord& window) {
  if (!DebuggerImageLoaded()) {
    ShowMessage("Kestrova - File error", MessageBoxIconStop, "%s", "You must load an image first");
    return false;
  }
  window.JumpText = window.JumpText.substr(0, DisassemblyJumpLength);
  uint32_t address = 0;
  if (!ParseJumpAddress(window.JumpText, address)) {
    ShowMessage("Kestrova - Jump", MessageBoxIconStop,
                "\"%s\" is not an address: type up to eight hexadecimal digits, such as 8C010000",
                window.JumpText.c_str());
    return false;
  }
  // Instructions are two bytes long, so an odd address selects the word containing it.
  address &= ~1u;
  int line = FindDisassemblyLine(window, address);
  if (line < 0) {
    // Not in the listing: list the boot ROM or system RAM from the address on.
    const uint32_t physical = address & 0x1FFFFFFF;
    Location chosen = physical < BootRomSize ? LocationBios
                      : (physical >= SystemRamBase && physical - SystemRamBase < SystemRamSize)
                          ? LocationSram
                          : LocationNone;
    if (chosen == LocationNone) {
      ShowMessage("Kestrova - Jump", MessageBoxIconStop,
                  "0x%08X is neither in the boot ROM nor in system RAM", address);
      return false;
    }
    const LocationInfo& info = Locations[chosen];
    // Converts to the offset that the from field expects: 0x8C010000 becomes 0x10000, and so does
    // 0xAC010000.
    const uint32_t from = (address & 0x0FFFFFFF) - (info.Start & 0x0FFFFFFF);
    char text[16];
    window.LocationText = DisassemblyLocationNames[chosen];
    window.Amount = AmountFromTo;
    snprintf(text, sizeof text, "%08X", from);
    window.FromText = text;
    // The end is inclusive, hence one word fewer than the number of lines wanted.
    snprintf(text, sizeof text, "%08X", from + 2 * (DisassemblyJumpLines - 1));
    window.ToText = text;
    ListDisassembly(window);
    // The listing is addressed from the location's start (0x80000000, 0x8C000000).
    line = FindDisassemblyLine(window, info.Start + from);
  }
  window.Selection = line;
  return true;
}

// Accepts surrounding blanks and an optional 0x prefix. The address is written only on success, so
// a caller's value survives a rejected text.
bool ParseJumpAddress(const std::string& text, uint32_t& address) {
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  std::string digits = text.substr(first, last - first + 1);
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  // At most eight digits fit in 32 bits, so the shifts below lose nothing.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t value = 0;
  for (char c : digits) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value << 4 | uint32_t(digit);
  }
  address = value;
  return true;
}

bool DumpDisassemblyListing(const DisassemblyWindowRecord& window, const std::string& folder,
                            std::string& path) {
  if (window.NoImage || !window.Heading || window.WordCount == 0) {
    SetStatusText(0, "%s", "Nothing to dump - list some lines first");
    return false;
  }
  char name[64];
  // Named by start and length, so dumping the same range again replaces the earlier file.
  snprintf(name, sizeof name, "disassembly-%08X-%u.txt", window.FirstAddress, window.WordCount);
  path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "w");
  bool written = file != nullptr;
  char line[DisassemblyLineSize];
  for (int i = 0; written && i < DisassemblyLineCount(window); ++i) {
    DisassemblyLineText(window, i, line);
    written = std::fputs(line, file) >= 0 && std::fputc('\n', file) != EOF;
  }
  // Closing flushes buffered text, so a full disk may show only here. The file is closed even when
  // a write has already failed.
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    DebugPrint("*disassembly could not be written to %s", path.c_str());
    SetStatusText(0, "Disassembly could not be written to %s", path.c_str());
    return false;
  }
  DebugPrint("disassembly of H'%08X to H'%08X dumped to %s", window.FirstAddress,
             window.FirstAddress + 2 * (window.WordCount - 1), path.c_str());
  SetStatusText(0, "Disassembly dumped to %s", path.c_str());
  return true;
}
