// The loaded ELF program's symbols where the debugger shows or takes an address: label
// lines in the disassembly listing, names in the console's commands and the jump edit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A label of a listing: the word it stands before and the symbol's name.
struct ListingLabel {
  uint32_t Word;  // index of the word in the listing
  std::string Name;
};

// The function and object symbols among `count` words listed from `first`, by word
// (symbols match by physical address, so 0x8C... and 0xAC... meet). Empty when no ELF
// program with symbols is loaded.
std::vector<ListingLabel> ListingLabels(uint32_t first, uint32_t count);

// The address of the function or object named `text` (blanks around it ignored, letter
// case significant). False when no loaded symbol has that name.
bool SymbolAddress(const std::string& text, uint32_t& address);

// The label line of a listing, "<name>:", into `out` (`size` bytes).
void FormatListingLabel(const std::string& name, char* out, size_t size);
