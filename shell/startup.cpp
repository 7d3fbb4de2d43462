// Start-up: settings, main window, console, status bar, plug-in, display, machine,
// BIOS, the "-lx" load-and-execute mode, and the message loop.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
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

namespace {

// Only its address is used, as a unique non-null instance handle.
char s_instanceObject;

void SetCaption(const char* caption) { SetMainWindowCaption(MainWindow, caption); }

// IP.BIN goes first because the boot file's name is taken from IpBinHeader.
void LoadAndExecute() {
  DebugPrint("command-line option -> load and execute mode");
  LoadIpBin("IP.BIN");
  LoadHeaderBootFile("IP.BIN", IpBinHeader.bootFileName, ResolveGameScrambleMode());
  // Without a BIOS the boot ROM is empty, so the IP.BIN bootstrap is where the
  // software starts, as after "&Load IP.BIN...".
  if (!BiosLoaded) SetStartAfterLoad();
  StartEmulation(true);
}

constexpr int kStartUpFailureCode = 1;

// The length test keeps the pointer inside the string: "a.iso" is compared from offset 1, while
// "iso" is rejected before any comparison. Case is ignored.
bool HasIsoExtension(const char* path) {
  size_t length = std::strlen(path);
  return length >= 4 && strcasecmp(path + length - 4, ".iso") == 0;
}

}  // namespace

void PrintKestrovaUsage(const char* program) {
  std::printf(
      "usage: %s [FILE | -lx | --help]\n"
      "  FILE    an SH ELF program: loaded and started at its entry point;\n"
      "          an ISO9660 image (*.iso): put in as the disc;\n"
      "          anything else: loaded as File > Load IP.BIN... loads an IP.BIN\n"
      "  -lx     load IP.BIN and its boot file from the working directory and start\n"
      "  --help  print this and exit\n",
      program);
}

// The ELF test comes before the extension, so an ELF program named "x.iso" is still run as a
// program. Only an ELF program is started here; a disc image or IP.BIN is just loaded. Zero means
// the load failed.
int OpenCommandLineFile(const char* path) {
  DebugPrint("command-line file -> %s", path);
  if (IsElfFile(path)) {
    if (!LoadElfFile(path)) return 0;
    StartEmulation(true);
    return 1;
  }
  if (HasIsoExtension(path)) return LoadIsoImageFile(path);
  return LoadIpBinFile(path);
}

void* ProgramInstance() { return &s_instanceObject; }

// The order matters: settings before the windows that use them, the main window before the menu
// and picture states sent to it, and machine memory before the reset and the BIOS. The command
// line comes last, as it may start the emulation.
void StartUpKestrova(const char* commandLine) {
  PlatformMarkGuiThread();
  InitialiseMenuState();

  if (!RegisterMainWindowClass()) {
    ShowMessage("Initialisation Error", MessageBoxIconStop, "%s",
                "Could not register window class");
    // Posting the quit does not leave this function. Start-up carries on, and the message loop
    // ends with the code later.
    PostQuitRequest(kStartUpFailureCode);
  }

  SetProgramDirectory();
  ReadSettings();

  bool splash = false;
  if (Settings.ShowSplashScreen) {
    ShowSplashScreen(SplashBitmapResource);
    // While the splash screen is up the main window stays hidden; it is shown at the end of
    // start-up.
    splash = true;
  }
  MainWindowRequest request{};
  request.Title = MainWindowTitle;
  request.ClientWidth = Settings.WindowSizeWidth;
  request.ClientHeight = Settings.WindowSizeHeight;
  request.IconResource = MainIconResource;
  // Static so that the entries the request points to stay valid after start-up returns.
  static std::vector<MenuEntry> menu;
  menu = ProgramMenu();
  request.Menu = menu.data();
  request.MenuCount = int(menu.size());
  request.Events = {MainWindowCommand,      MainWindowKeyDown, MainWindowKeyUp,
                    MainWindowCloseRequest, MainWindowResized, MainWindowFileDropped};
  // Follows the two size assignments, which it copies into the placement, and precedes creation,
  // so that the window opens in its stored place.
  ReadWindowSettings(request);
  MainWindow = CreateMainWindowObject(request);
  if (!MainWindow) {
    ShowMessage("Initialisation Error", MessageBoxIconStop, "%s", "Could not create window handle");
    PostQuitRequest(kStartUpFailureCode);
  } else if (!splash) {
    ShowMainWindowObject(MainWindow);
  }
  SetCaptionHook = SetCaption;
  ShowWindowSettings();
  ApplySpeedLimit(Settings.LimitSpeed);

#ifndef KESTROVA_RELEASE
  OpenDebugConsole();
  DebugPrint("Kestrova - Debugger");
  DebugPrint("%s", KestrovaVersion);
  DebugPrint("----------------------------------------------");
#endif

  if (Settings.ShowStatusBar) CreateStatusBar();
  LoadConfiguredControllerPlugin();
  SetUpDisplay(MainWindow, 640, 480);
  Controller_CreateInputObject(MainWindow, ProgramInstance());

  BuildDecodeTables();
  if (!AllocateMachineMemory()) {
    // Nothing can run without the machine: end the program the clean way.
    ShutdownKestrova();
    // The return skips the rest of start-up, so the splash screen has to be closed here.
    // RunKestrova still enters the message loop, which then finds the quit request.
    if (splash) CloseSplashScreen();
    PostQuitRequest(kStartUpFailureCode);
    return;
  }
  BindRegisterCells();
  ResetMachine();
  SetMenuItemChecked(CommandConsoleHardware, ConsoleHardware());
  ConnectSerialPort();
  LoadBiosImage(Settings.BiosImage.c_str(), BiosLoadVerbose);

  if (splash) CloseSplashScreen();
  // Only the first three characters are compared, so text following "-lx" is ignored.
  if (commandLine && std::strncmp(commandLine, "-lx", 3) == 0)
    LoadAndExecute();
  else if (commandLine && *commandLine)
    OpenCommandLineFile(commandLine);

  SetStatusText(0, "Ready");
  // Replaces "Ready" when a pseudo-terminal is in use, as the user needs its path to connect.
  if (!SerialPtyPath().empty()) SetStatusText(0, "Serial port on %s", SerialPtyPath().c_str());
  if (MainWindow) ShowMainWindowObject(MainWindow);
#ifndef KESTROVA_RELEASE
  if (DebugConsoleOpen()) ShowDebugConsoleWindow();
#endif
}

// The result is the message loop's exit code, also after a failed start-up: the failure has posted
// its code by then.
int RunKestrova(const char* commandLine) {
  StartUpKestrova(commandLine);
  return RunMessageLoop();
}
