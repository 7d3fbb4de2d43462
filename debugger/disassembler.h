// The SH-4 disassembler: one 16-bit instruction word to one line of mnemonic text.
#pragma once

#include <cstdint>

// Emulated address of the word being disassembled; PC-relative branch targets and the
// MOV.L @(disp,PC) address are computed from it. 0 at start. Only the disassembly
// listing writes it (before each word it lists); user-interface thread only.
extern uint32_t DisassemblyAddress;

// Longest text DisassembleOpcode returns, without the terminating NUL.
constexpr int DisassemblyTextLength = 38;

constexpr const char* UnknownInstructionText = "Unknown Instruction";
constexpr const char* UnhandledFpuInstructionText = "Possible Unhandled FPU Instruction";

// Text of `word` at DisassemblyAddress. Never fails: a word that matches no known form
// gives one of the two fixed texts above. The result lives in a buffer of the
// disassembler (or is a fixed text) and stays valid until the next call. Reads no
// memory and changes no emulator state; user-interface thread only.
const char* DisassembleOpcode(uint16_t word);
