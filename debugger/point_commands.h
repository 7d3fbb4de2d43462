// The console's commands for the breakpoint and watchpoint sets and ELF programs:
//   break list | break add ADDR | break remove ADDR | break clear
//   watch list | watch add ADDR [LENGTH [r|w|a]] | watch remove ADDR [LENGTH [r|w|a]] | watch clear
//   elf FILE
// Addresses are the name of a loaded ELF program's function or object, or hexadecimal
// (an "0x" in front is allowed); lengths are decimal (default 4), the kind read, write
// (the default) or access. `text` is the command as typed (its words but the address
// count in any letter case).
#pragma once

#include <string>

void BreakCommand(const std::string& text);
void WatchCommand(const std::string& text);
void ElfCommand(const std::string& typed);
