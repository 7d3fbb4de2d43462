/*
 * Turns the loaded program's symbol table into listing labels and resolves typed names to
 * addresses. Both lookups give up at once when no ELF program is loaded, then go through the table
 * in its own order with one shared filter. Nothing is cached, so each call sees the table as it is
 * then.
 */
#include "debugger/symbols.h"

#include <algorithm>
#include <cstdio>

#include "media/elf_loader.h"

namespace {

constexpr uint8_t kObjectSymbol = 1;
constexpr uint8_t kFunctionSymbol = 2;

bool Named(const ElfSymbolRecord& s) {
  return (s.Type == kObjectSymbol || s.Type == kFunctionSymbol) && !s.Name.empty();
}

}  // namespace

std::vector<ListingLabel> ListingLabels(uint32_t first, uint32_t count) {
  std::vector<ListingLabel> labels;
  if (!ElfLoaded) return labels;
  const uint64_t bytes = uint64_t(count) * 2;
  for (const ElfSymbolRecord& s : LoadedElfProgram.Symbols) {
    if (!Named(s)) continue;
    // The unsigned difference checks both ends: a symbol below first wraps to an offset far beyond
    // an ordinary listing. With first 0x8C010000, a symbol at 0xAC010006 gives offset 6, word 3.
    const uint32_t offset = (s.Value & 0x1FFFFFFF) - (first & 0x1FFFFFFF);
    if (offset < bytes) labels.push_back({offset / 2, s.Name});
  }
  std::stable_sort(labels.begin(), labels.end(),
                   [](const ListingLabel& a, const ListingLabel& b) { return a.Word < b.Word; });
  // unique compares neighbours only, so it relies on the sort; different names for one word all
  // stay.
  labels.erase(std::unique(labels.begin(), labels.end(),
                           [](const ListingLabel& a, const ListingLabel& b) {
                             return a.Word == b.Word && a.Name == b.Name;
                           }),
               labels.end());
  return labels;
}

bool SymbolAddress(const std::string& text, uint32_t& address) {
  if (!ElfLoaded) return false;
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return false;
  const std::string name = text.substr(start, text.find_last_not_of(' ') + 1 - start);
  for (const ElfSymbolRecord& s : LoadedElfProgram.Symbols) {
    if (Named(s) && s.Name == name) {
      address = s.Value;
      return true;
    }
  }
  return false;
}

void FormatListingLabel(const std::string& name, char* out, size_t size) {
  snprintf(out, size, "<%s>:", name.c_str());
}
