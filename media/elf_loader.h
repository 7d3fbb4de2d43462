// SH-4 programs as ELF files: the header checked, every loadable segment placed in
// system RAM or video RAM, PC at the entry point, the symbol table kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ElfSymbolRecord {
  std::string Name;
  uint32_t Value;
  uint32_t Size;
  uint8_t Type;  // STT_FUNC 2, STT_OBJECT 1 ...
};

struct ElfSegmentRecord {
  uint32_t Address;  // p_vaddr
  uint32_t FileOffset, FileSize, MemorySize;
};

struct ElfProgramRecord {
  uint32_t Entry = 0;
  std::vector<ElfSegmentRecord> Segments;  // the PT_LOAD ones
  std::vector<ElfSymbolRecord> Symbols;    // empty when the file has no symbol table
};

// Checks a whole ELF file and reads what loading needs. On failure `error` names the
// reason ("not an SH program (machine 3)" ...) and false is returned.
bool ParseElfProgram(const uint8_t* data, size_t size, ElfProgramRecord& program,
                     std::string& error);

// The program of the last successful LoadElfProgram (its symbols for the debugger).
extern ElfProgramRecord LoadedElfProgram;
extern uint32_t ElfLoaded;  // set by the first successful load

// Reads, checks and places the program, then sets PC to its entry point: 1. On any
// failure nothing is placed, a "*" debug line and a message box name the reason: 0.
int LoadElfProgram(const char* path);

// A symbol of the loaded program by name, or null.
const ElfSymbolRecord* FindElfSymbol(const char* name);
// True for a file that starts with the ELF magic (for the command line's choice).
bool IsElfFile(const char* path);
