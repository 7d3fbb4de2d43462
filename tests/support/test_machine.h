// A machine on the headless backend for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

// Allocates the machine once per process, builds the decode tables, points the
// settings at a fresh temporary directory (no settings file), clears the recorded
// debug lines, status texts and message boxes, zeroes system RAM and resets the
// machine (no BIOS: boot words written, PC 0xA0000000). Call at the start of a test.
void SetUpTestMachine();

// The temporary directory the settings point at.
const std::string& TestDirectory();

// Writes 16-bit instruction words into system RAM from `address` on and sets PC there.
void LoadProgram(uint32_t address, std::initializer_list<uint16_t> words);

// One step as the debugger's single step performs it (no breakpoint, exit or frame work).
void StepInstruction();
void StepInstructions(int count);

// Runs the real emulation thread until it ends by itself (program exit, breakpoint,
// unhandled instruction) or `maxSteps` steps; returns true when it reached the
// program-exit address.
bool RunUntilProgramExit(uint64_t maxSteps);

// Lines in the debug output list, and whether one equals `line`.
bool DebugListContains(const std::string& line);
