// The console's commands for the breakpoint and watchpoint sets and ELF programs:
//   break list | break add ADDR | break remove ADDR | break clear
//   watch list | watch add ADDR [LENGTH [r|w|a]] | watch remove ADDR [LENGTH [r|w|a]] | watch clear
//   elf FILE
// Addresses are hexadecimal (an "0x" in front is allowed), lengths decimal (default 4),
// the kind read, write (the default) or access. `text` is the command in lower case,
// `typed` as it was typed.
#pragma once

#include <string>

void BreakCommand(const std::string& text);
void WatchCommand(const std::string& text);
void ElfCommand(const std::string& typed);
