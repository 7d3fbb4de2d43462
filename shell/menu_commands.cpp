// The main window's menu commands and events.
#include <string>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "resources/resources.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/menu_state.h"
#include "shell/window_services.h"

DebuggerWindowHooks DebuggerWindows = {};

namespace {

// ---------------------------------------------------------------------------
// Menu item states

struct MenuItemState {
  int Id;
  bool Checked, Enabled;
};
MenuItemState ItemStates[MainMenuCount];
int ItemCount = 0;

MenuItemState* FindItem(int id) {
  for (int i = 0; i < ItemCount; ++i)
    if (ItemStates[i].Id == id) return &ItemStates[i];
  return nullptr;
}

bool ShutDown = false;
bool ConsoleOpen = false;

// ---------------------------------------------------------------------------
// Loading

struct FileCommand {
  const char* Title;
  FileFilter Filter;
  const char* CancelLine;
  const char* CancelStatus;
  const char* EmptyLine;
  const char* EmptyStatus;
};

// The file the user picks, or false after the command's failure messages.
bool ChooseFile(const FileCommand& command, std::string& path) {
  OpenFileRequest request;
  request.Title = command.Title;
  request.Filters = {command.Filter, {"All files (*.*)", "*.*"}};
  request.InitialFolder = Settings.DefaultDir;
  if (!ChooseFileToOpen(MainWindow, request, path)) {
    DebugPrint("%s", command.CancelLine);
    SetStatusText(0, "%s", command.CancelStatus);
    return false;
  }
  if (path.empty()) {
    DebugPrint("%s", command.EmptyLine);
    SetStatusText(0, "%s", command.EmptyStatus);
    return false;
  }
  return true;
}

void LoadIpBinCommand() {
  DebugPrint(">load ip.bin");
  static const FileCommand command = {"Load IP.BIN",
                                      {"IP.BIN (*.bin)", "*.bin"},
                                      "*load failed",
                                      "Load failed",
                                      "*load failed - please specify filename",
                                      "Load failed - Please specify filename"};
  std::string path;
  if (!ChooseFile(command, path)) return;
  // The boot file named in the header is looked for beside the IP.BIN.
  size_t slash = path.rfind('/');
  if (slash != std::string::npos)
    PlatformSetWorkingDirectory(slash == 0 ? "/" : path.substr(0, slash).c_str());
  StopEmulationForWrite();
  if (!LoadIpBin(path.c_str())) return;
  if (Settings.AutoLoadBootFile) {
    if (!LoadBootFile(IpBinHeader.bootFileName, ResolveGameScrambleMode()))
      DebugPrint("*warning: bootfile not loaded");
  }
  SetStartAfterLoad();
}

void LoadBootFileCommand() {
  DebugPrint(">load bootfile");
  static const FileCommand command = {"Load Dreamcast Bootfile",
                                      {"Dreamcast Bootfile (*.bin)", "*.bin"},
                                      "*load bootfile failed",
                                      "Load Bootfile failed",
                                      "*load bootfile failed - please specify filename",
                                      "Load Bootfile failed - Please specify filename"};
  std::string path;
  if (!ChooseFile(command, path)) return;
  int mode = ResolveGameScrambleMode();
  StopEmulationForWrite();
  if (LoadBootFile(path.c_str(), mode) && !IpBinLoaded) SetStartAfterLoad();
}

void LoadIsoCommand() {
  DebugPrint(">load ISO");
  static const FileCommand command = {"Load ISO9660 Image",
                                      {"ISO9660 Image (*.iso)", "*.iso"},
                                      "*load ISO image failed",
                                      "Load ISO image failed",
                                      "*load ISO image failed - please specify filename",
                                      "Load ISO image failed - Please specify filename"};
  std::string path;
  if (!ChooseFile(command, path)) return;
  // The image is published whole, so a running emulation may go on.
  LoadIsoImage(path.c_str());
}

// ---------------------------------------------------------------------------
// Emulation

void ExitCommand() {
  DebugPrint("Exiting");
  ShutdownKestrova();
  PostQuitRequest(0);
}

void StartCommand() {
  if (IpBinLoaded || BootFileLoaded) {
    StartEmulation(true);
    return;
  }
  DebugPrint("*emulation start failed -> no image loaded");
  ShowMessage("File Error", MessageBoxIconStop, "%s", "You must load an image first!");
}

void StopCommand() { StopEmulation(true); }

void ResetCommand() {
  DebugPrint(">reset emulation");
  StopEmulationForWrite();
  ResetMachine();
  SetStatusText(0, "Emulation Reset");
}

void RunBiosCommand() {
  if (!BiosLoaded) {
    ShowMessage("Emulation Error", MessageBoxIconStop, "%s", "No BIOS Loaded");
    return;
  }
  DebugPrint(">run bios");
  StopEmulationForWrite();
  CpuState.PC = BiosRomStartAddress;
  StartEmulation(true);
}

void UpdateFrameCommand() { PresentFrame(MainWindow); }

// ---------------------------------------------------------------------------
// Debug menu (nothing in kestrova-release)

#ifndef KESTROVA_RELEASE
void Open(void (*window)()) {
  if (window) window();
}

void DebuggerCommand() {
  DebugPrint(">debugger");
  Open(DebuggerWindows.OpenDisassemblyWindow);
  Open(DebuggerWindows.OpenMemoryViewer);
  Open(DebuggerWindows.OpenRegisterViews);
}

void DebugConsoleCommand() {
  if (MenuItemIsChecked(CommandDebugConsole)) {
    CloseDebugConsole();
  } else if (OpenDebugConsole()) {
    ShowDebugConsoleWindow();
  }
}

void HeaderCommand() {
  DebugPrint(">header");
  Open(DebuggerWindows.OpenHeaderViewer);
}

void DisassemblyCommand() {
  DebugPrint(">disassembly");
  Open(DebuggerWindows.OpenDisassemblyWindow);
}

void RegistersCommand() {
  DebugPrint(">registers");
  Open(DebuggerWindows.OpenRegisterViews);
}

void MemoryViewerCommand() {
  DebugPrint(">memory");
  Open(DebuggerWindows.OpenMemoryViewer);
}

void TranslateCommand() {
  DebugPrint(">translate");
  Open(DebuggerWindows.OpenTranslator);
}
#else
void Nothing() {}
#define DebuggerCommand Nothing
#define DebugConsoleCommand Nothing
#define HeaderCommand Nothing
#define DisassemblyCommand Nothing
#define RegistersCommand Nothing
#define MemoryViewerCommand Nothing
#define TranslateCommand Nothing
#endif

// ---------------------------------------------------------------------------
// Settings and help

void PreferencesCommand() { RunPreferencesDialog(); }
void VideoCommand() { RunVideoDialog(); }
void BiosCommand() { RunBiosDialog(); }
void DirectorysCommand() { RunDirectorysDialog(); }
void InputCommand() { RunInputDialog(); }

void ReadmeCommand() {
  DebugPrint(">readme");
  std::string path = PlatformResolveFileName(ProgramDirectoryPath("readme.txt").c_str());
  PlatformFile* file = PlatformOpenFileForReading(path.c_str());
  if (!file) {
    ShowMessage("File Error", MessageBoxIconStop, "%s", "Could not find file \"readme.txt\"");
    DebugPrint("Could not find file \"readme.txt\"");
    return;
  }
  PlatformCloseFile(file);
  OpenDocument(path.c_str());
}

void AboutCommand() {
  DebugPrint(">about");
  RunAboutDialog();
}

void NoCommand() {}

struct CommandEntry {
  int Id;
  void (*Run)();
};
constexpr CommandEntry Commands[] = {
    {CommandLoadIpBin, LoadIpBinCommand},
    {CommandLoadBootFile, LoadBootFileCommand},
    {CommandLoadIsoImage, LoadIsoCommand},
    {CommandExit, ExitCommand},
    {CommandDebugger, DebuggerCommand},
    {CommandDebugConsole, DebugConsoleCommand},
    {CommandIpBinHeader, HeaderCommand},
    {CommandDisassembly, DisassemblyCommand},
    {CommandRegisters, RegistersCommand},
    {CommandMemoryViewer, MemoryViewerCommand},
    {CommandTranslate, TranslateCommand},
    {CommandStart, StartCommand},
    {CommandStop, StopCommand},
    {CommandReset, ResetCommand},
    {CommandRunBios, RunBiosCommand},
    {CommandUpdateFrame, UpdateFrameCommand},
    {CommandPreferences, PreferencesCommand},
    {CommandVideo, VideoCommand},
    {CommandBios, BiosCommand},
    {CommandDirectorys, DirectorysCommand},
    {CommandInput, InputCommand},
    {CommandVmuStart, NoCommand},
    {CommandVmuStop, NoCommand},
    {CommandHelpContents, NoCommand},
    {CommandReadme, ReadmeCommand},
    {CommandAbout, AboutCommand},
};

#ifndef KESTROVA_RELEASE
void ConsoleClosedByUser() {
  if (!ConsoleOpen) return;
  ConsoleOpen = false;
  SetMenuItemChecked(CommandDebugConsole, false);
  PlatformDebugListSetOpen(false);
  PlatformDebugListClear();
}
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Menu state

void InitialiseMenuState() {
  ItemCount = 0;
  for (const MenuEntry& entry : MainMenu) {
    if (entry.Kind != MenuEntryKind::Item) continue;
    ItemStates[ItemCount++] = {entry.Id, (entry.State & MenuItemChecked) != 0,
                               (entry.State & MenuItemGreyed) == 0};
  }
}

void SetMenuItemChecked(int id, bool checked) {
  MenuItemState* item = FindItem(id);
  if (!item) return;
  item->Checked = checked;
  SetMenuItemState(MainWindow, id, item->Checked, item->Enabled);
}

bool MenuItemIsChecked(int id) {
  const MenuItemState* item = FindItem(id);
  return item && item->Checked;
}

bool MenuItemIsEnabled(int id) {
  const MenuItemState* item = FindItem(id);
  return item && item->Enabled;
}

// ---------------------------------------------------------------------------
// Debug console

#ifndef KESTROVA_RELEASE
bool OpenDebugConsole() {
  PlatformDebugListClear();
  if (!CreateDebugConsoleWindow(MainWindow, ConsoleClosedByUser)) {
    ConsoleOpen = false;
    PlatformDebugListSetOpen(false);
    SetMenuItemChecked(CommandDebugConsole, false);
    return false;
  }
  ConsoleOpen = true;
  PlatformDebugListSetOpen(true);
  SetMenuItemChecked(CommandDebugConsole, true);
  return true;
}

void CloseDebugConsole() {
  if (ConsoleOpen) DestroyDebugConsoleWindow();
  ConsoleClosedByUser();
  SetMenuItemChecked(CommandDebugConsole, false);
}
#else
bool OpenDebugConsole() { return false; }
void CloseDebugConsole() {}
#endif

bool DebugConsoleOpen() { return ConsoleOpen; }

// ---------------------------------------------------------------------------
// Commands and events

void StopEmulationForWrite() {
  if (EmulationRunning.load()) StopEmulation(true);
}

void ShutdownKestrova() {
  if (ShutDown) return;
  ShutDown = true;
  ShutdownEmulator();
  SetCaptionHook = nullptr;
}

bool KestrovaShutDown() { return ShutDown; }

void MainWindowCommand(int id) {
  if (ShutDown) return;
  for (const CommandEntry& command : Commands) {
    if (command.Id == id) {
      command.Run();
      return;
    }
  }
}

void MainWindowKeyDown() {
  if (!ShutDown) ControllerKeyDown();
}

void MainWindowKeyUp() {
  if (!ShutDown) ControllerKeyUp();
}

void MainWindowCloseRequest() { MainWindowCommand(CommandExit); }

void MainWindowResized(int clientWidth, int clientHeight) {
  PlatformLayoutStatusBar(clientWidth, clientHeight);
}

void ResetKestrovaState() {
  ShutDown = false;
  ConsoleOpen = false;
  InitialiseMenuState();
  DebuggerWindows = {};
}
