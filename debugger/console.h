// The debug console's core: the command language, the buttons and the single step. The
// Qt window (debugger/qt/) only keeps the edit texts in a DebugConsoleRecord and calls
// these routines. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host.h"

// Longest command text the interpreter takes from the command edit.
constexpr int ConsoleCommandLength = 49;
// Longest text of the two address edits.
constexpr int ConsoleAddressLength = 8;

// The console's edits, as the window shows them.
struct DebugConsoleRecord {
  std::string CommandText;
  std::string BreakpointText;
  std::string PcText;
};

// DebuggerHostRecord and InstallDebuggerHost: platform/host.h.

// A new console: its output list starts empty and receives the debug lines from now on;
// the PC edit shows the current PC as "%08X", the breakpoint edit is empty.
void OpenConsoleRecord(DebugConsoleRecord& console);
// The console window is gone: debug lines are lost until a new one opens.
void CloseConsoleRecord();

// Carries out the command in console.CommandText (its first 49 characters).
void InterpretCommand(const DebugConsoleRecord& console);

// The console's instruction step: reports a breakpoint at PC without executing it, or
// performs the CPU part of one step and selects the new PC's line in the newest
// disassembly window. Only while no emulation thread runs.
void SingleStep();

// The buttons, in the order the console shows them.
void ConsoleAccept(const DebugConsoleRecord& console);
void ConsoleStartEmulation();
void ConsoleStopEmulation();
void ConsoleOpenMemoryViewer();
void ConsoleOpenRegisters();
void ConsoleOpenDisassembly();
void ConsoleSetBreakpoint(const DebugConsoleRecord& console);
void ConsoleSetPc(const DebugConsoleRecord& console);
void ConsoleStep();
void ConsoleSkipInstruction();
void ConsoleClearOutput();
void ConsoleDumpOutput();
void ConsoleExit();
void ConsoleClose();

// True when a BIOS, an IP.BIN, a boot file or an ELF program has been loaded.
bool DebuggerImageLoaded();
