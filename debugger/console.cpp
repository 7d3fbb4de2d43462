#include "debugger/console.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cpu/cpu_state.h"
#include "debugger/disassembly_window.h"
#include "debugger/gdb_server.h"
#include "debugger/hex_field.h"
#include "debugger/point_commands.h"
#include "debugger/register_views.h"
#include "debugger/symbols.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/ip_bin.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "services/message_output.h"

namespace {

DebuggerHostRecord s_host{};
std::string s_typed;  // the command as typed, before it is put in lower case

void Call(void (*request)()) {
  if (request) request();
}

// The console's run buttons hold the control lock that the GDB server's thread takes
// around each packet, so that the two never drive the machine at the same instant.
class ControlGuard {
 public:
  ControlGuard() : m_held(LockDebugControl()) {
    if (!m_held) DebugPrint("*the GDB server is busy with the machine; try again");
  }
  ~ControlGuard() {
    if (m_held) UnlockDebugControl();
  }
  ControlGuard(const ControlGuard&) = delete;
  ControlGuard& operator=(const ControlGuard&) = delete;
  explicit operator bool() const { return m_held; }

 private:
  bool m_held;
};

// While gdb holds the program stopped, only gdb resumes or steps it: it would not hear
// of a run or step made behind its back.
bool RefusedWhileGdbHolds(const char* what) {
  if (GdbHold() != GdbHoldKind::Stopped) return false;
  DebugPrint("*%s refused -> gdb holds the program; continue, step or detach in gdb", what);
  return true;
}

void SelectPcInNewestDisassembly() {
  DisassemblyWindowRecord* window = NewestDisassemblyWindow;
  if (!window) return;
  const int line = FindDisassemblyLine(*window, CpuState.PC);
  if (line < 0) return;
  window->Selection = line;
  if (window->SelectionChanged) window->SelectionChanged(*window);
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
// The name of a loaded ELF program's function or object, as typed, stands for its address.
uint32_t ReadCommandAddress(const std::string& text) {
  constexpr size_t AddressStart = 9;
  uint32_t address;
  if (s_typed.size() > AddressStart && SymbolAddress(s_typed.substr(AddressStart), address))
    return address;
  return ParseHexField(text.size() > AddressStart ? text.c_str() + AddressStart : "", 8);
}

// An address edit: a loaded symbol's name, or the fixed-width hexadecimal field.
uint32_t AddressEditValue(const std::string& text) {
  uint32_t address;
  if (SymbolAddress(text, address)) return address;
  return ParseHexField(text.c_str(), 8);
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
  if (s_host.Shutdown)
    s_host.Shutdown();
  else
    ShutdownEmulator();
  Call(s_host.EndProgram);
}

void ExitCommand(const std::string&) { EndProgram(); }

void DebuggerCommand(const std::string&) {
  Call(s_host.OpenDisassemblyWindow);
  Call(s_host.OpenMemoryViewer);
  Call(s_host.OpenRegisterViews);
}

void HelpCommand(const std::string&) { ShowHelp(); }
void ReadmeCommand(const std::string&) { Call(s_host.OpenReadme); }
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
    {"break ", [](const std::string&) { BreakCommand(s_typed); }},
    {"watch ", [](const std::string&) { WatchCommand(s_typed); }},
    {"elf ", ElfFileCommand},
};

}  // namespace

void InstallDebuggerHost(const DebuggerHostRecord* host) {
  s_host = host ? *host : DebuggerHostRecord{};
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
  SelectPcInNewestDisassembly();
}

void ShowGdbStop() {
  if (!LockDebugControl()) return;  // gdb is at work again: its next stop shows
  if (!EmulationRunning.load()) {   // not gone on already
    SelectPcInNewestDisassembly();
    RefreshCurrentRegisterPage();
  }
  UnlockDebugControl();
}

void ConsoleAccept(const DebugConsoleRecord& console) { InterpretCommand(console); }

void ConsoleStartEmulation() {
  if (!DebuggerImageLoaded()) {
    DebugPrint("*emulation start failed -> no image loaded");
    ShowMessage("File Error", MessageBoxIconStop, "%s", "You must load an image first!");
    return;
  }
  ControlGuard guard;
  if (!guard || RefusedWhileGdbHolds("emulation start")) return;
  StartEmulation(true);
}

// A program gdb continued is stopped as any other; the GDB server sees the stop and
// sends gdb its stop reply.
void ConsoleStopEmulation() {
  ControlGuard guard;
  if (guard) StopEmulation(true);
}

void ConsoleOpenMemoryViewer() {
  DebugPrint(">memory");
  Call(s_host.OpenMemoryViewer);
}

void ConsoleOpenRegisters() {
  DebugPrint(">registers");
  Call(s_host.OpenRegisterViews);
}

void ConsoleOpenDisassembly() {
  DebugPrint(">disassembly");
  Call(s_host.OpenDisassemblyWindow);
}

void ConsoleSetBreakpoint(const DebugConsoleRecord& console) {
  const uint32_t address = AddressEditValue(Head(console.BreakpointText, ConsoleAddressLength));
  SetBreakpointAddress(address);
  // Written into the list directly: not counted as a debug line and never scrolled to.
  char line[32];
  snprintf(line, sizeof line, ">breakpoint 0x%08X", address);
  PlatformDebugListAppend(line, false);
}

void ConsoleSetPc(const DebugConsoleRecord& console) {
  const std::string text = Head(console.PcText, ConsoleAddressLength);
  ControlGuard guard;
  if (!guard) return;
  StopEmulation(false);
  CpuState.PC = AddressEditValue(text);
  DebugPrint("PC set to 0x%08X", CpuState.PC);
}

void ConsoleStep() {
  ControlGuard guard;
  if (!guard || RefusedWhileGdbHolds("step")) return;
  StopEmulation(false);
  SingleStep();
  RefreshCurrentRegisterPage();
}

void ConsoleSkipInstruction() {
  // A running thread would overwrite PC at its next step, so it is stopped around the
  // change and started again.
  ControlGuard guard;
  if (!guard) return;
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

void ConsoleClose() { Call(s_host.CloseConsole); }
