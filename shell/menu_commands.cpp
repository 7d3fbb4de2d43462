// The main window's menu commands and events.
#include <string>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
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
#include "shell/serial_console.h"
#include "shell/window_services.h"

// Hooks start out null and are tested before each call in this code, so the commands also work
// with no debugger attached.
DebuggerWindowHooks DebuggerWindows = {};

namespace {

// ---------------------------------------------------------------------------
// Menu item states

struct MenuItemState {
  int Id;
  bool Checked, Enabled;
};
// The program's own record of the menu's check marks and enabled flags. Only the first s_itemCount
// entries are valid, and they are filled by InitialiseMenuState.
MenuItemState s_itemStates[MainMenuCount];
int s_itemCount = 0;

// Returns null for an unknown identifier, and for any identifier before InitialiseMenuState has
// run. The readers below then report the item as unchecked and disabled.
MenuItemState* FindItem(int id) {
  for (int i = 0; i < s_itemCount; ++i)
    if (s_itemStates[i].Id == id) return &s_itemStates[i];
  return nullptr;
}

// Once set, menu commands, controller keys and dropped files are ignored. Only ResetKestrovaState
// clears it.
bool s_shutDown = false;
bool s_consoleOpen = false;

// ---------------------------------------------------------------------------
// Loading

struct FileCommand {
  // What sets one load command apart from another. EmptyLine goes to the debug output and
  // EmptyStatus to the status bar when the dialog was accepted without a file name.
  const char* Title;
  FileFilter Filter;
  const char* EmptyLine;
  const char* EmptyStatus;
};

// The file the user picks, or false after the command's failure messages.
bool ChooseFile(const FileCommand& command, std::string& path) {
  OpenFileRequest request;
  request.Title = command.Title;
  // The command's own filter comes first, and the second one lets the user reach files with other
  // extensions.
  request.Filters = {command.Filter, {"All files (*.*)", "*.*"}};
  request.InitialFolder = Settings.DefaultDir;
  // A cancelled dialog changes nothing and says nothing.
  if (!ChooseFileToOpen(MainWindow, request, path)) return false;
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
                                      "*load failed - please specify filename",
                                      "Load failed - Please specify filename"};
  std::string path;
  // The menu commands only choose the path. The loading is left to functions that take a path, so
  // it can also be started without the dialog.
  if (ChooseFile(command, path)) LoadIpBinFile(path.c_str());
}

void LoadBootFileCommand() {
  DebugPrint(">load bootfile");
  static const FileCommand command = {"Load Dreamcast Bootfile",
                                      {"Dreamcast Bootfile (*.bin)", "*.bin"},
                                      "*load bootfile failed - please specify filename",
                                      "Load Bootfile failed - Please specify filename"};
  std::string path;
  if (ChooseFile(command, path)) LoadBootFileFromPath(path.c_str());
}

void LoadIsoCommand() {
  DebugPrint(">load ISO");
  static const FileCommand command = {"Load ISO9660 Image",
                                      {"ISO9660 Image (*.iso)", "*.iso"},
                                      "*load ISO image failed - please specify filename",
                                      "Load ISO image failed - Please specify filename"};
  std::string path;
  if (ChooseFile(command, path)) LoadIsoImageFile(path.c_str());
}

void LoadElfCommand() {
  DebugPrint(">load elf");
  static const FileCommand command = {"Load ELF Program",
                                      {"ELF program (*.elf)", "*.elf"},
                                      "*load ELF failed - please specify filename",
                                      "Load ELF failed - Please specify filename"};
  std::string path;
  if (ChooseFile(command, path)) LoadElfFile(path.c_str());
}

// ---------------------------------------------------------------------------
// Emulation

void ExitCommand() {
  DebugPrint("Exiting");
  // The window settings are saved before anything is shut down, and the quit request comes last,
  // when the emulator has already been stopped.
  SaveWindowSettings();
  ShutdownKestrova();
  PostQuitRequest(0);
}

void StartCommand() {
  // Any one of the three images is enough to start. When the debugger has set its own start hook,
  // that hook runs in place of the plain StartEmulation.
  if (IpBinLoaded || BootFileLoaded || ElfLoaded) {
    if (DebuggerWindows.StartEmulation)
      DebuggerWindows.StartEmulation();
    else
      StartEmulation(true);
    return;
  }
  DebugPrint("*emulation start failed -> no image loaded");
  ShowMessage("File Error", MessageBoxIconStop, "%s", "You must load an image first!");
}

void StopCommand() {
  if (DebuggerWindows.StopEmulation)
    DebuggerWindows.StopEmulation();
  else
    StopEmulation(true);
}

void ResetCommand() {
  DebugPrint(">reset emulation");
  // The run must end before the machine is reset, or it would go on changing the state being
  // reset. Emulation is not started again afterwards.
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
  // Set only after the stop, since a running emulation would overwrite the program counter. The
  // machine is not reset here, so this function changes no other CPU state itself.
  CpuState.PC = BiosRomStartAddress;
  StartEmulation(true);
}

void UpdateFrameCommand() { PresentFrame(MainWindow); }

void LimitSpeedCommand() {
  // The check mark holds the current state, so the new one is its opposite: a checked item turns
  // the limit off and "0" is written.
  bool on = !MenuItemIsChecked(CommandLimitSpeed);
  ApplySpeedLimit(on);
  WriteSettingText("Settings", "LimitSpeed", on ? "1" : "0");
}

// The machine model in the settings; the machine takes it at the next reset or load.
void ConsoleHardwareCommand() {
  // Toggles from the setting and not from the check mark. Any text that does not parse as the
  // Console model counts as off, so the command then switches to Console.
  bool console = ParseHardwareModel(Settings.HardwareModel.c_str()) != HardwareModelKind::Console;
  Settings.HardwareModel =
      HardwareModelName(console ? HardwareModelKind::Console : HardwareModelKind::Simple);
  WriteSettingText("Settings", "HardwareModel", Settings.HardwareModel.c_str());
  SetMenuItemChecked(CommandConsoleHardware, console);
  SetStatusText(0, console ? "Console Hardware on: takes effect at the next reset or load"
                           : "Console Hardware off: takes effect at the next reset or load");
}

void SerialConsoleCommand() {
  // A non-empty path means the serial port is reached through a pseudo-terminal. The command then
  // shows that path and opens no console window.
  if (!SerialPtyPath().empty()) {
    SetStatusText(0, "Serial port on %s", SerialPtyPath().c_str());
    return;
  }
  ShowSerialConsoleWindow();
}

// ---------------------------------------------------------------------------
// Debug menu (nothing in kestrova-release)

#ifndef KESTROVA_RELEASE
void Open(void (*window)()) {
  // A null hook makes the command do nothing beyond the line it has already printed.
  if (window) window();
}

void DebuggerCommand() {
  DebugPrint(">debugger");
  Open(DebuggerWindows.OpenDisassemblyWindow);
  Open(DebuggerWindows.OpenMemoryViewer);
  Open(DebuggerWindows.OpenRegisterViews);
}

void DebugConsoleCommand() {
  // The check mark decides the direction. OpenDebugConsole and CloseDebugConsole set it
  // themselves, so it is not touched here, and a console that failed to open is not shown.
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

void GdbServerCommand() {
  DebugPrint(">gdb server");
  Open(DebuggerWindows.OpenGdbServer);
}
#else
// Stands in for the debug commands, so that kCommands can name the same handlers in both builds.
// The macros must come before the table, which uses the names.
void Nothing() {}
#define DebuggerCommand Nothing
#define DebugConsoleCommand Nothing
#define HeaderCommand Nothing
#define DisassemblyCommand Nothing
#define RegistersCommand Nothing
#define MemoryViewerCommand Nothing
#define TranslateCommand Nothing
#define GdbServerCommand Nothing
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
  std::string path = FindReadme();
  if (path.empty()) {
    ShowMessage("File Error", MessageBoxIconStop, "%s", "Could not find file \"readme.txt\"");
    DebugPrint("Could not find file \"readme.txt\"");
    return;
  }
  OpenDocument(path.c_str());
}

void SaveScreenshotCommand() { SaveScreenshot(); }
// The picture commands share one function that tells them apart by identifier. They need these
// wrappers because a table entry's function takes no argument.
void FitWindowCommand() { PictureCommand(CommandFitWindow); }
void IntegerScaleCommand() { PictureCommand(CommandIntegerScale); }
void OriginalSizeCommand() { PictureCommand(CommandOriginalSize); }
void SmoothScalingCommand() { PictureCommand(CommandSmoothScaling); }
void FullScreenCommand() { PictureCommand(CommandFullScreen); }

void AboutCommand() {
  DebugPrint(">about");
  RunAboutDialog();
}

// Keeps a table entry for commands that do nothing when chosen.
void NoCommand() {}

struct CommandEntry {
  int Id;
  void (*Run)();
};
// MainWindowCommand searches this from the top and runs the first match, so an identifier should
// appear once. Recent files are missing because they are handled there as a range of identifiers.
constexpr CommandEntry kCommands[] = {
    {CommandLoadIpBin, LoadIpBinCommand},
    {CommandLoadBootFile, LoadBootFileCommand},
    {CommandLoadIsoImage, LoadIsoCommand},
    {CommandLoadElf, LoadElfCommand},
    {CommandExit, ExitCommand},
    {CommandDebugger, DebuggerCommand},
    {CommandDebugConsole, DebugConsoleCommand},
    {CommandIpBinHeader, HeaderCommand},
    {CommandDisassembly, DisassemblyCommand},
    {CommandRegisters, RegistersCommand},
    {CommandMemoryViewer, MemoryViewerCommand},
    {CommandTranslate, TranslateCommand},
    {CommandGdbServer, GdbServerCommand},
    {CommandStart, StartCommand},
    {CommandStop, StopCommand},
    {CommandReset, ResetCommand},
    {CommandRunBios, RunBiosCommand},
    {CommandUpdateFrame, UpdateFrameCommand},
    {CommandLimitSpeed, LimitSpeedCommand},
    {CommandConsoleHardware, ConsoleHardwareCommand},
    {CommandSerialConsole, SerialConsoleCommand},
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
    {CommandRecentFiles, NoCommand},
    {CommandSaveScreenshot, SaveScreenshotCommand},
    {CommandFitWindow, FitWindowCommand},
    {CommandIntegerScale, IntegerScaleCommand},
    {CommandOriginalSize, OriginalSizeCommand},
    {CommandSmoothScaling, SmoothScalingCommand},
    {CommandFullScreen, FullScreenCommand},
};

#ifndef KESTROVA_RELEASE
void ConsoleClosedByUser() {
  // CloseDebugConsole calls this as well as the console window. The flag makes a second call
  // return at once, so the order in which the two arrive does not matter.
  if (!s_consoleOpen) return;
  s_consoleOpen = false;
  SetMenuItemChecked(CommandDebugConsole, false);
  PlatformDebugListSetOpen(false);
  PlatformDebugListClear();
}
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Menu state

void InitialiseMenuState() {
  // Starting from zero lets the function run again without adding the items twice. It puts every
  // item back to the flags in MainMenu, dropping later changes.
  s_itemCount = 0;
  for (const MenuEntry& entry : MainMenu) {
    // Popups and other entries that are not items have no state to keep.
    if (entry.Kind != MenuEntryKind::Item) continue;
    s_itemStates[s_itemCount++] = {entry.Id, (entry.State & MenuItemChecked) != 0,
                                   (entry.State & MenuItemGreyed) == 0};
  }
}

void SetMenuItemChecked(int id, bool checked) {
  MenuItemState* item = FindItem(id);
  if (!item) return;
  item->Checked = checked;
  // The record is updated first, then both flags are passed on, because the call sets the check
  // mark and the enabled state together.
  SetMenuItemState(MainWindow, id, item->Checked, item->Enabled);
}

std::vector<MenuEntry> ProgramMenu() {
  std::vector<MenuEntry> menu;
  bool debugMenu = false;
  for (const MenuEntry& entry : MainMenu) {
    // The flag changes only at a popup, so it holds for the entries that follow "&Debug" until the
    // next popup. In the release build this drops the whole menu, its popup entry included.
    if (entry.Kind == MenuEntryKind::Popup) debugMenu = std::string(entry.Text) == "&Debug";
#ifdef KESTROVA_RELEASE
    // Without the debugger its menu would only hold commands that do nothing.
    if (debugMenu) continue;
#endif
    menu.push_back(entry);
  }
  (void)debugMenu;
  return menu;
}

bool MenuItemIsChecked(int id) {
  const MenuItemState* item = FindItem(id);
  return item && item->Checked;
}

void ApplySpeedLimit(bool on) {
  // Sets the setting, the limit used by the run loop and the check mark together, so they cannot
  // disagree. Nothing is written to the settings file here; LimitSpeedCommand does that.
  Settings.LimitSpeed = on;
  RealTimeLimit.store(on);
  SetMenuItemChecked(CommandLimitSpeed, on);
}

bool MenuItemIsEnabled(int id) {
  const MenuItemState* item = FindItem(id);
  return item && item->Enabled;
}

// ---------------------------------------------------------------------------
// Debug console

#ifndef KESTROVA_RELEASE
bool OpenDebugConsole() {
  // Emptied first, so the new console does not begin with lines from an earlier one.
  PlatformDebugListClear();
  if (!CreateDebugConsoleWindow(MainWindow, ConsoleClosedByUser)) {
    // A failed creation leaves the flag, the list and the check mark all in the closed state, even
    // if the console counted as open before.
    s_consoleOpen = false;
    PlatformDebugListSetOpen(false);
    SetMenuItemChecked(CommandDebugConsole, false);
    return false;
  }
  s_consoleOpen = true;
  PlatformDebugListSetOpen(true);
  SetMenuItemChecked(CommandDebugConsole, true);
  return true;
}

void CloseDebugConsole() {
  // Destroying the window may report back through ConsoleClosedByUser. The call after it covers
  // the case where it does not.
  if (s_consoleOpen) DestroyDebugConsoleWindow();
  ConsoleClosedByUser();
  // ConsoleClosedByUser returns early when no console was open, so the check mark is cleared here
  // for that case too.
  SetMenuItemChecked(CommandDebugConsole, false);
}
#else
bool OpenDebugConsole() { return false; }
void CloseDebugConsole() {}
#endif

bool DebugConsoleOpen() { return s_consoleOpen; }

// ---------------------------------------------------------------------------
// Commands and events

void StopEmulationForWrite() {
  // Called before the machine's state is replaced or reset. It does nothing when no emulation
  // runs, so callers need not test for that.
  if (EmulationRunning.load()) StopEmulation(true);
}

void ShutdownKestrova() {
  // May be called more than once; only the first call has an effect. The flag is set before the
  // work starts, so a call made during the shutdown returns as well.
  if (s_shutDown) return;
  s_shutDown = true;
  // The GDB server goes first, while the emulator it works on still exists.
  if (DebuggerWindows.StopGdbServer) DebuggerWindows.StopGdbServer();
  ShutdownEmulator();
  DisconnectSerialPort();
  SetCaptionHook = nullptr;
}

bool KestrovaShutDown() { return s_shutDown; }

std::string FindReadme() {
  // The program directory first, then the folder the program was installed in.
  for (const std::string& folder : {Settings.ProgramDirectory, PlatformProgramFolder()}) {
    // An empty folder would turn into "/readme.txt" and search the root directory.
    if (folder.empty()) continue;
    std::string path = PlatformResolveFileName((folder + "/readme.txt").c_str());
    // Opened only to learn whether the file can be read, then closed again. The caller gets the
    // resolved path.
    if (PlatformFile* file = PlatformOpenFileForReading(path.c_str())) {
      PlatformCloseFile(file);
      return path;
    }
  }
  return "";
}

bool LoadIpBinFile(const char* file) {
  // A null name becomes an empty path, since a std::string must not be made from null.
  std::string path = file ? file : "";
  // The boot file named in the header is looked for beside the IP.BIN.
  size_t slash = path.rfind('/');
  // "/games/ip.bin" makes "/games" the working directory. For "/ip.bin" the slash is at 0 and the
  // part before it is empty, so "/" is named outright. A name without a slash leaves the directory
  // as it is.
  if (slash != std::string::npos)
    PlatformSetWorkingDirectory(slash == 0 ? "/" : path.substr(0, slash).c_str());
  StopEmulationForWrite();
  // The model is applied after the stop and before the load, so it does not change under a running
  // program and the new image is loaded with the chosen one.
  ApplyHardwareModelSetting();
  if (!LoadIpBin(path.c_str())) return false;
  NoteRecentFile(path.c_str());
  if (Settings.AutoLoadBootFile) {
    // A boot file that fails to load only gives a warning. The IP.BIN stays loaded and the
    // function still returns true.
    if (!LoadHeaderBootFile(path.c_str(), IpBinHeader.bootFileName, ResolveGameScrambleMode()))
      DebugPrint("*warning: bootfile not loaded");
  }
  SetStartAfterLoad();
  return true;
}

bool LoadBootFileFromPath(const char* path) {
  int mode = ResolveGameScrambleMode();
  StopEmulationForWrite();
  ApplyHardwareModelSetting();
  if (!LoadBootFile(path, mode)) return false;
  NoteRecentFile(path);
  // With an IP.BIN already loaded, the boot file only joins it and the start setting is left
  // alone.
  if (!IpBinLoaded) SetStartAfterLoad();
  return true;
}

bool LoadElfFile(const char* path) {
  StopEmulationForWrite();
  if (!LoadElfProgram(path)) return false;
  // Reached only after a successful load, so a file that failed does not enter the recent list.
  NoteRecentFile(path);
  return true;
}

bool LoadIsoImageFile(const char* path) {
  if (!IsIso9660Image(path)) {
    // Anything else would be taken as a disc whose every read returns nonsense.
    DebugPrint("*\"%s\" is not an ISO9660 image (no volume descriptor at sector 16)", path);
    SetStatusText(0, "%s", "Load ISO image failed - not an ISO9660 image");
    ShowMessage("File Error", MessageBoxIconStop,
                "\"%s\" is not an ISO9660 image: it has no volume descriptor (\"CD001\") at "
                "sector 16. Nothing was loaded.",
                path);
    return false;
  }
  // The image is published whole, so a running emulation may go on.
  if (!LoadIsoImage(path)) return false;
  NoteRecentFile(path);
  return true;
}

void MainWindowCommand(int id) {
  if (s_shutDown) return;
  // The range excludes its end: CommandRecentFile0 + 2 opens entry 2, and CommandRecentFile0 +
  // RecentFileCount is no longer a recent file.
  if (id >= CommandRecentFile0 && id < CommandRecentFile0 + RecentFileCount) {
    OpenRecentFile(id - CommandRecentFile0);
    return;
  }
  // An identifier that is not in the table falls through and does nothing.
  for (const CommandEntry& command : kCommands) {
    if (command.Id == id) {
      command.Run();
      return;
    }
  }
}

void MainWindowKeyDown() {
  if (!s_shutDown) ControllerKeyDown();
}

void MainWindowKeyUp() {
  if (!s_shutDown) ControllerKeyUp();
}

// Closing the window takes the same path as the Exit command, so the settings are saved and the
// shutdown runs in the same order. A second request is ignored once the shutdown has begun.
void MainWindowCloseRequest() { MainWindowCommand(CommandExit); }

void MainWindowFileDropped(const char* path) {
  if (!s_shutDown) OpenFileByContents(path);
}

void MainWindowResized(int clientWidth, int clientHeight) {
  PlatformLayoutStatusBar(clientWidth, clientHeight);
}

// Puts this code's own state back to its starting values. It stops no emulation and closes no
// window, so that must be done beforehand. With the hooks cleared, Start and Stop act on the
// emulation directly again.
void ResetKestrovaState() {
  s_shutDown = false;
  s_consoleOpen = false;
  InitialiseMenuState();
  DebuggerWindows = {};
}
