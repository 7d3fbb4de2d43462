// The disassembly window's core: locations, ranges and the listing as a lazily formatted
// line source, so that the 8,388,608 lines of system RAM cost no more than a copy of the
// words. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/listing.h"
#include "debugger/symbols.h"

// The combo box's four names, in the order they are added.
inline constexpr const char* DisassemblyLocationNames[] = {"BIOS", "IP.BIN", "BOOTFILE", "SRAM"};
constexpr int DisassemblyLocationCount = 4;
// Longest text taken from the location combo, and from the From and To edits.
constexpr int DisassemblyLocationLength = 19;
constexpr int DisassemblyRangeLength = 8;
// Longest text taken from the jump edit.
constexpr int DisassemblyJumpLength = 29;

constexpr const char* NoImageLine = "You must load an image first";

enum DisassemblyAmount { AmountFullRange, AmountFromTo, AmountFirst };

struct DisassemblyWindowRecord;
using DisassemblySelectionHook = void (*)(DisassemblyWindowRecord& window);

struct DisassemblyWindowRecord {
  // The controls the listing reads.
  std::string LocationText = "SRAM";
  DisassemblyAmount Amount = AmountFromTo;
  std::string FromText = "0";
  std::string ToText = "00000010";
  std::string LinesText;
  std::string JumpText;

  // The listing: the no-image line alone, or the heading followed by WordCount lines
  // from FirstAddress, whose words were copied into Words when it was made.
  bool NoImage = false;
  bool Heading = false;
  uint32_t FirstAddress = 0;
  uint32_t WordCount = 0;
  std::vector<uint8_t> Words;  // 2 x WordCount bytes, little-endian words
  // With an ELF program's symbols loaded: a "<name>:" line before each word that a
  // function or object starts at, sorted by word. Empty otherwise, so a listing of a
  // plain image has its lines exactly.
  std::vector<ListingLabel> Labels;

  int Selection = -1;  // line index, -1: none
  // Called when SingleStep changes Selection; Owner is the window's own.
  DisassemblySelectionHook SelectionChanged = nullptr;
  void* Owner = nullptr;
};

// The disassembly window opened last, until it closes; SingleStep selects lines there.
extern DisassemblyWindowRecord* NewestDisassemblyWindow;

// A new window: the controls' start values, the first listing, and the record becomes
// the newest window.
void OpenDisassemblyRecord(DisassemblyWindowRecord& window);
// The window is closing; it is no longer the newest.
void CloseDisassemblyRecord(DisassemblyWindowRecord& window);

// Lists again from the controls ("Refresh"). Leaves DisassemblyAddress after the last
// line listed, as a listing line by line would.
void ListDisassembly(DisassemblyWindowRecord& window);

int DisassemblyLineCount(const DisassemblyWindowRecord& window);
// Line `index` of the list into `out` (DisassemblyLineSize bytes); DisassemblyAddress
// is left as it was, so drawing lines never disturbs the translator.
void DisassemblyLineText(const DisassemblyWindowRecord& window, int index, char* out);
// The first line that begins with "0x%08X" of `address`, or -1.
int FindDisassemblyLine(const DisassemblyWindowRecord& window, uint32_t address);

// The window's heading, its words over the columns of the lines below it.
constexpr const char* DisassemblyWindowHeading = "Address       OpCode(Hex)           Mnemonic";
// Lines listed by a jump to an address outside the listing.
constexpr uint32_t DisassemblyJumpLines = 256;

// "&Jump": the message box when no image is loaded. Otherwise the edit's address
// (hexadecimal, 0x optional, or the name of a loaded ELF program's function or object) is
// selected in the listing; one outside it lists the boot
// ROM or system RAM from there (location, From and To change). Returns false when a
// message box was shown.
bool DisassemblyJump(DisassemblyWindowRecord& window);
// "Dump": the lines listed now, as text, into `folder`, named by the first address and
// the number of lines; reported in the status bar. False when nothing is listed or the
// file cannot be written.
bool DumpDisassemblyListing(const DisassemblyWindowRecord& window, const std::string& folder,
                            std::string& path);
// Up to eight hexadecimal digits, 0x optional, blanks around them allowed.
bool ParseJumpAddress(const std::string& text, uint32_t& address);
