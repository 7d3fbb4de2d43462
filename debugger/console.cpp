#include "debugger/console.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "debugger/disassembly_window.h"
#include "debugger/hex_field.h"
#include "debugger/point_commands.h"
#include "debugger/register_views.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/ip_bin.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "services/message_output.h"

namespace {

DebuggerHostRecord Host{};
std::string s_typed;  // the command as typed, before it is put in lower case

void Call(void (*request)()) {
  if (request) request();
}

// The first `length` characters of `text`.
std::string Head(const std::string& text, size_t length) { return text.substr(0, length); }

void ShowHelp() {
  static const char* const lines[] = {
      "Kestrova debug console help",
      "list of commands",
      "debugger -> Initiates the Kestrova debugger",
      "exit -> exits Kestrova",
      "help -> this help display",
      "readme -> displays readme.txt file",
      "show breakpoint -> displays all set breakpoints",
      "readbyte <address in hex w/o '0x'>",
      "readword <address in hex w/o '0x'>",
      "readlong <address in hex w/o '0x'>",
  };
  for (const char* line : lines) DebugPrint("%s", line);
}

void ShowBreakpoint() {
  const uint32_t breakpoint = BreakpointAddress.load();
  if (breakpoint == NoBreakpoint)
    DebugPrint("no breakpoint(s) set");
  else
    DebugPrint("Breakpoint set at 0x%08X", breakpoint);
}

// The read commands take their address from the 10th to the 17th character, past the
// keyword and the blank after it.
uint32_t ReadCommandAddress(const std::string& text) {
  constexpr size_t AddressStart = 9;
  return ParseHexField(text.size() > AddressStart ? text.c_str() + AddressStart : "", 8);
}

void ReadByteCommand(const std::string& text) {
  const uint32_t a = ReadCommandAddress(text);
  DebugPrint("value at H'%08x = H'%02X", a, unsigned(ReadByte(a)));
}

void ReadWordCommand(const std::string& text) {
  const uint32_t a = ReadCommandAddress(text);
  DebugPrint("value at H'%08x = H'%04X", a, unsigned(ReadWord(a)));
}

void ReadLongCommand(const std::string& text) {
  const uint32_t a = ReadCommandAddress(text);
  DebugPrint("value at H'%08x = H'%08X", a, ReadLongWord(a));
}

// "E&xit" and "exit": the program ends.
void EndProgram() {
  if (Host.Shutdown)
    Host.Shutdown();
  else
    ShutdownEmulator();
  Call(Host.EndProgram);
}

void ExitCommand(const std::string&) { EndProgram(); }

void DebuggerCommand(const std::string&) {
  Call(Host.OpenDisassemblyWindow);
  Call(Host.OpenMemoryViewer);
  Call(Host.OpenRegisterViews);
}

void HelpCommand(const std::string&) { ShowHelp(); }
void ReadmeCommand(const std::string&) { Call(Host.OpenReadme); }
void ShowBreakpointCommand(const std::string&) { ShowBreakpoint(); }
void ElfFileCommand(const std::string&) { ElfCommand(s_typed); }

struct CommandInfo {
  const char* Keyword;
  void (*Run)(const std::string& text);
};

// Compared in this order, each over the keyword's own length only.
constexpr CommandInfo Commands[] = {
    {"exit", ExitCommand},
    {"debugger", DebuggerCommand},
    {"help", HelpCommand},
    {"readme", ReadmeCommand},
    {"show breakpoint", ShowBreakpointCommand},
    {"readbyte", ReadByteCommand},
    {"readword", ReadWordCommand},
    {"readlong", ReadLongCommand},
    // Beyond the console's own language: the sets of debug_points.h and ELF programs.
    {"break ", BreakCommand},
    {"watch ", WatchCommand},
    {"elf ", ElfFileCommand},
};

}  // namespace

void InstallDebuggerHost(const DebuggerHostRecord* host) {
  Host = host ? *host : DebuggerHostRecord{};
}

bool DebuggerImageLoaded() { return IpBinLoaded || BootFileLoaded || BiosLoaded || ElfLoaded; }

void OpenConsoleRecord(DebugConsoleRecord& console) {
  char pc[16];
  // The emulation thread may be running: its PC is read from the loop's snapshot.
  snprintf(pc, sizeof pc, "%08X", CurrentPcSnapshot());
  console.PcText = pc;
  console.BreakpointText.clear();
  PlatformDebugListClear();
  PlatformDebugListSetOpen(true);
}

void CloseConsoleRecord() {
  PlatformDebugListSetOpen(false);
  PlatformDebugListClear();
}

void InterpretCommand(const DebugConsoleRecord& console) {
  std::string text = Head(console.CommandText, ConsoleCommandLength);
  DebugPrint("> %s", text.c_str());
  s_typed = text;
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const CommandInfo& command : Commands) {
    if (text.compare(0, strlen(command.Keyword), command.Keyword) == 0) {
      command.Run(text);
      return;
    }
  }
  DebugPrint("*Unknown command ' %s '", text.c_str());
}

void SingleStep() {
  if (CpuState.PC == BreakpointAddress) {
    // Unlike the run loop, the step leaves the breakpoint set.
    DebugPrint("Breakpoint encountered at 0x%08X", CpuState.PC);
    StopEmulation(true);
    return;
  }
  PerformCpuStep();
  DisassemblyWindowRecord* window = NewestDisassemblyWindow;
  if (!window) return;
  const int line = FindDisassemblyLine(*window, CpuState.PC);
  if (line < 0) return;
  window->Selection = line;
  if (window->SelectionChanged) window->SelectionChanged(*window);
}

void ConsoleAccept(const DebugConsoleRecord& console) { InterpretCommand(console); }

void ConsoleStartEmulation() {
  if (!DebuggerImageLoaded()) {
    DebugPrint("*emulation start failed -> no image loaded");
    ShowMessage("File Error", MessageBoxIconStop, "%s", "You must load an image first!");
    return;
  }
  StartEmulation(true);
}

void ConsoleStopEmulation() { StopEmulation(true); }

void ConsoleOpenMemoryViewer() {
  DebugPrint(">memory");
  Call(Host.OpenMemoryViewer);
}

void ConsoleOpenRegisters() {
  DebugPrint(">registers");
  Call(Host.OpenRegisterViews);
}

void ConsoleOpenDisassembly() {
  DebugPrint(">disassembly");
  Call(Host.OpenDisassemblyWindow);
}

void ConsoleSetBreakpoint(const DebugConsoleRecord& console) {
  const uint32_t address =
      ParseHexField(Head(console.BreakpointText, ConsoleAddressLength).c_str(), 8);
  BreakpointAddress.store(address);
  // Written into the list directly: not counted as a debug line and never scrolled to.
  char line[32];
  snprintf(line, sizeof line, ">breakpoint 0x%08X", address);
  PlatformDebugListAppend(line, false);
}

void ConsoleSetPc(const DebugConsoleRecord& console) {
  const std::string text = Head(console.PcText, ConsoleAddressLength);
  StopEmulation(false);
  CpuState.PC = ParseHexField(text.c_str(), 8);
  DebugPrint("PC set to 0x%08X", CpuState.PC);
}

void ConsoleStep() {
  StopEmulation(false);
  SingleStep();
  RefreshCurrentRegisterPage();
}

void ConsoleSkipInstruction() {
  // A running thread would overwrite PC at its next step, so it is stopped around the
  // change and started again.
  const bool running = EmulationRunning.load() != 0;
  if (running) StopEmulation(false);
  CpuState.PC += 4;
  if (running) StartEmulation(false);
}

void ConsoleClearOutput() { PlatformDebugListClear(); }

void ConsoleDumpOutput() { DumpDebugOutput(); }

void ConsoleExit() {
  DebugPrint(">exit");
  EndProgram();
}

void ConsoleClose() { Call(Host.CloseConsole); }
