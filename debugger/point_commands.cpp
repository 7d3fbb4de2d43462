/*
 * Carries out the typed break, watch and elf commands and answers through DebugPrint. BreakCommand
 * and WatchCommand split the text into words, check verb and word count, and change the point sets
 * only inside WhileStopped; text that fits no form changes nothing and gets the usage line.
 * Listing a set does not stop the program. ElfCommand works on the raw text instead, since a file
 * name may contain blanks and capitals.
 */
#include "debugger/point_commands.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "debugger/symbols.h"
#include "machine/debug_points.h"
#include "machine/run_loop.h"
#include "media/elf_loader.h"
#include "services/message_output.h"

namespace {

// The words of the command as typed; all but the address are taken in lower case.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  for (size_t i = 0; i < words.size(); ++i) {
    // Word 2 may be a symbol name, whose case matters: "BREAK ADD Main" becomes "break", "add",
    // "Main".
    if (i == 2) continue;
    for (char& c : words[i]) c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return words;
}

bool ParseNumber(const std::string& text, int base, uint32_t& value) {
  // strtoull accepts a minus sign and wraps the result, so "-18446744073709551615" would otherwise
  // pass as 1.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  // Refuses trailing characters. A number too long for 64 bits comes back as the largest value and
  // fails the range test, so errno need not be looked at.
  if (*end || v > 0xFFFFFFFFull) return false;
  value = uint32_t(v);
  return true;
}

// A loaded ELF program's function or object by name, or a hexadecimal address.
bool ParseAddress(const std::string& text, uint32_t& value) {
  // Names come first: a symbol called "add" wins over the address 0xADD, which can still be typed
  // as "0xadd".
  return SymbolAddress(text, value) || ParseNumber(text, 16, value);
}

// The sets are changed between two steps: a running emulation is stopped around it.
template <typename Change>
void WhileStopped(Change change) {
  // Remembered so that a program that was already stopped stays stopped after the change.
  const bool running = EmulationRunning.load() != 0;
  if (running) StopEmulation(false);
  change();
  if (running) StartEmulation(false);
}

void ListBreakpoints() {
  if (!BreakpointSetCount) {
    DebugPrint("no breakpoints in the set");
    return;
  }
  DebugPrint("%u breakpoint(s) in the set:", BreakpointSetCount);
  for (uint32_t i = 0; i < BreakpointSetCount; ++i)
    DebugPrint("  0x%08X", BreakpointSetAddresses()[i]);
}

void ListWatchpoints() {
  if (!WatchpointCount) {
    DebugPrint("no watchpoints set");
    return;
  }
  DebugPrint("%u watchpoint(s):", WatchpointCount);
  for (uint32_t i = 0; i < WatchpointCount; ++i) {
    const WatchpointRecord& w = Watchpoints()[i];
    DebugPrint("  0x%08X, %u bytes, %s", w.Address, w.Length, WatchKindName(w.Kind));
  }
}

bool ParseWatchKind(const std::string& text, WatchKind& kind) {
  if (text == "w" || text == "write")
    kind = WatchWrite;
  else if (text == "r" || text == "read")
    kind = WatchRead;
  else if (text == "a" || text == "access")
    kind = WatchAccess;
  else
    return false;
  return true;
}

}  // namespace

void BreakCommand(const std::string& text) {
  const std::vector<std::string> w = Words(text);
  const std::string verb = w.size() > 1 ? w[1] : "";
  uint32_t address = 0;
  if (verb == "list" && w.size() == 2) return ListBreakpoints();
  // The exact word count keeps "break clear 8C010000" from emptying the whole set; it gets the
  // usage line.
  if (verb == "clear" && w.size() == 2) {
    WhileStopped([] { ClearBreakpointSet(); });
    DebugPrint("breakpoint set cleared");
    return;
  }
  if ((verb == "add" || verb == "remove") && w.size() == 3 && ParseAddress(w[2], address)) {
    int done = 0;
    WhileStopped(
        [&] { done = verb == "add" ? AddBreakpoint(address) : RemoveBreakpoint(address); });
    // A 0 from AddBreakpoint is reported as a full set, a 0 from RemoveBreakpoint as an address
    // not in it.
    if (verb == "add" && done)
      DebugPrint("breakpoint added at 0x%08X", address);
    else if (verb == "add")
      DebugPrint("*breakpoint set is full (%d addresses)", BreakpointSetCapacity);
    else if (done)
      DebugPrint("breakpoint removed at 0x%08X", address);
    else
      DebugPrint("*no breakpoint at 0x%08X", address);
    return;
  }
  DebugPrint("*usage: break list | break add <address> | break remove <address> | break clear");
}

void WatchCommand(const std::string& text) {
  const std::vector<std::string> w = Words(text);
  const std::string verb = w.size() > 1 ? w[1] : "";
  if (verb == "list" && w.size() == 2) return ListWatchpoints();
  if (verb == "clear" && w.size() == 2) {
    WhileStopped([] { ClearWatchpointSet(); });
    DebugPrint("watchpoints cleared");
    return;
  }
  // Defaults for omitted words: "watch add 8C010000" watches 4 bytes for writes.
  uint32_t address = 0, length = 4;
  WatchKind kind = WatchWrite;
  // The size tests guard w[3] and w[4], so they must stay in front of the parsing. The length is
  // decimal although the address is hexadecimal: "10" means ten bytes.
  if ((verb == "add" || verb == "remove") && w.size() >= 3 && w.size() <= 5 &&
      ParseAddress(w[2], address) && (w.size() < 4 || ParseNumber(w[3], 10, length)) &&
      length > 0 && (w.size() < 5 || ParseWatchKind(w[4], kind))) {
    int done = 0;
    WhileStopped([&] {
      // Removal passes length and kind as well, with the same defaults, so a watchpoint added with
      // "8 a" is named with "8 a" again.
      done = verb == "add" ? AddWatchpoint(address, length, kind)
                           : RemoveWatchpoint(address, length, kind);
    });
    if (verb == "add" && done)
      DebugPrint("watchpoint added at 0x%08X, %u bytes, %s", address, length, WatchKindName(kind));
    else if (verb == "add")
      DebugPrint("*watchpoints are full (%d)", WatchpointSetCapacity);
    else if (done)
      DebugPrint("watchpoint removed at 0x%08X", address);
    else
      DebugPrint("*no watchpoint at 0x%08X, %u bytes, %s", address, length, WatchKindName(kind));
    return;
  }
  DebugPrint(
      "*usage: watch list | watch add <address> [<length> [r|w|a]] | "
      "watch remove <address> [<length> [r|w|a]] | watch clear");
}

void ElfCommand(const std::string& typed) {
  size_t start = typed.find_first_not_of(' ', 3);
  // The npos test has to come first: compare throws when the text is shorter than 3 characters.
  // The blank it looks for keeps "elfx" from being taken as a file "x".
  if (start == std::string::npos || typed.compare(3, 1, " ") != 0) {
    DebugPrint("*usage: elf <file>");
    return;
  }
  size_t end = typed.find_last_not_of(' ');
  // Only the outer blanks go: "elf  my game.elf " gives "my game.elf".
  const std::string file = typed.substr(start, end + 1 - start);
  // Stopped first, so that the program does not run while it is being replaced. Unlike
  // WhileStopped, nothing here starts it again.
  StopEmulation(false);
  LoadElfProgram(file.c_str());
}
