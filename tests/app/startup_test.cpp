// Start-up on the headless backend: its order and messages without a settings file,
// with a BIOS and a plug-in configured, the "-lx" mode, and the failures that end it.
#include <algorithm>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/host.h"
#include "resources/resources.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"
#include "tests/support/elf_builder.h"

namespace {

using Strings = std::vector<std::string>;

// Position of `line` in `lines`, or -1.
int IndexOf(const Strings& lines, const std::string& line) {
  auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : int(it - lines.begin());
}

using StartUpTest = AppTest;

TEST_F(StartUpTest, WithoutSettingsFile) {
  StartUp();

  const HeadlessWindowsRecord& windows = HeadlessWindows();
  // The splash is on by default: the main window stays hidden until the end.
  EXPECT_EQ(windows.Events,
            (Strings{"register class", "splash", "create main window", "create console",
                     "close splash", "show main window", "show console"}));
  EXPECT_EQ(windows.Title, "Kestrova - Debugger");
  EXPECT_EQ(windows.ClientWidth, 640);
  EXPECT_EQ(windows.ClientHeight, 480);
  EXPECT_NE(MainWindow, nullptr);
  EXPECT_FALSE(windows.QuitPosted);

  Strings lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Kestrova - Debugger");
  EXPECT_EQ(lines[1], "0.03");
  EXPECT_EQ(lines[2], std::string(46, '-'));
  // Status bar, plug-in, display, memory, BIOS: in this order.
  int statusBar = IndexOf(lines, "!Statusbar created");
  int plugin =
      IndexOf(lines, "*Controller Plugin \" No Controller plugin specified. Doh! \" not loaded");
  int display = IndexOf(lines, "Initialising directdraw for 640x480 res");
  int memory = IndexOf(lines, "!memory initialised");
  int bios = IndexOf(lines, "@No BIOS image specified");
  EXPECT_GT(statusBar, 2);
  EXPECT_GT(plugin, statusBar);
  EXPECT_GT(display, plugin);
  EXPECT_GT(memory, display);
  EXPECT_GT(bios, memory);

  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Caption, "Controller Plugin Load Error");
  EXPECT_EQ(boxes[0].Text,
            "Controller Plugin 'No Controller plugin specified. Doh!' not loaded\n"
            "No such file or directory");
  EXPECT_EQ(boxes[1].Caption, "BIOS Error");
  EXPECT_EQ(boxes[1].Text, "No BIOS image specified");

  EXPECT_EQ(SettingsText(), "[Settings]\nShowStatusBar=1\n");
  EXPECT_EQ(Settings.DefaultScrambleMode, 0);
  EXPECT_EQ(Settings.ProgramDirectory, Dir());
  EXPECT_EQ(BiosLoaded, 0u);
  EXPECT_EQ(CpuState.PC, 0xA0000000u);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  EXPECT_EQ(StatusTexts(0).back(), "Ready");
  EXPECT_EQ(StatusTexts(1).back(), "FPS: 0.0");
  EXPECT_TRUE(MenuItemIsChecked(CommandDebugConsole));
  EXPECT_FALSE(MenuItemIsEnabled(CommandReset));
  EXPECT_FALSE(MenuItemIsEnabled(CommandHelpContents));
  EXPECT_TRUE(MenuItemIsEnabled(CommandStart));
}

TEST_F(StartUpTest, WithBiosAndPlugin) {
  MakeFolder("BIOS");
  WriteFile("BIOS/dc_boot.bin", BiosImage("1.004"));
  std::string pad = InstallPad("Plugins", PAD_TWO, "pad.so");
  WriteSettings(
      "[Settings]\nShowSplashScreen=0\nWindowSizeWidth=800\nWindowSizeHeight=600\n"
      "BIOSImage=" +
      File("BIOS/dc_boot.bin") + "\nControllerPlugin=" + pad + "\n");
  StartUp();

  const HeadlessWindowsRecord& windows = HeadlessWindows();
  EXPECT_EQ(windows.Events, (Strings{"register class", "create main window", "show main window",
                                     "create console", "show main window", "show console"}));
  EXPECT_EQ(windows.ClientWidth, 800);
  EXPECT_EQ(windows.ClientHeight, 600);
  EXPECT_TRUE(Boxes().empty());

  Strings lines = Lines();
  int loaded = IndexOf(lines, "Controller plugin \"" + pad + "\" loaded");
  int created = IndexOf(lines, "pad pad_two: create input object");
  int memory = IndexOf(lines, "allocating memory...");
  int bios = IndexOf(lines, "!Bios image \"" + File("BIOS/dc_boot.bin") + "\" loaded");
  EXPECT_GE(loaded, 0);
  EXPECT_GT(created, loaded);
  EXPECT_GT(memory, created);
  EXPECT_GT(bios, memory);
  EXPECT_EQ(BiosLoaded, 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(MachineMemory.BootRom + 0x7C1), 6), "KABUTO");
  Strings status = StatusTexts(0);
  EXPECT_NE(std::find(status.begin(), status.end(),
                      "BIOS Image \"" + File("BIOS/dc_boot.bin") + "\" loaded"),
            status.end());
  EXPECT_EQ(status.back(), "Ready");

  // The main window's keys reach the plug-in; a key-up releases all buttons first.
  ClearRecords();
  HeadlessMainWindowEvents().KeyDown();
  HeadlessMainWindowEvents().KeyUp();
  EXPECT_EQ(Lines(),
            (Strings{"pad pad_two: poll", "pad pad_two: set state 0000FFFF", "pad pad_two: poll"}));

  // Shutdown closes the input object before the plug-in goes.
  ClearRecords();
  MainWindowCommand(CommandExit);
  lines = Lines();
  EXPECT_EQ(lines.front(), "Exiting");
  EXPECT_EQ(lines[1], "Shutting down...");
  EXPECT_GT(IndexOf(lines, "pad pad_two: close input object"), 1);
  EXPECT_EQ(lines.back(), "!shutdown complete");
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(MachineMemory.SystemRam, nullptr);
}

// "-lx": IP.BIN and its boot file from the working directory, then the emulation runs.
// Without a BIOS it starts at the IP.BIN bootstrap, which jumps to the boot file.
TEST_F(StartUpTest, LoadAndExecuteWithoutBios) {
  WriteFile("IP.BIN", IpBin());
  WriteFile("1ST_READ.BIN", ExitProgram(42));
  WriteSettings("[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n");
  StartUp("-lx");
  WaitForEmulationEnd();

  Strings lines = Lines();
  int mode = IndexOf(lines, "command-line option -> load and execute mode");
  ASSERT_GE(mode, 0);
  EXPECT_GT(IndexOf(lines, "!IP.BIN \"IP.BIN\" loaded"), mode);
  EXPECT_GT(IndexOf(lines, "Starting emulation..."), mode);
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
  EXPECT_EQ(HeadlessWindows().Caption.rfind("Kestrova - KESTROVA TEST", 0), 0u);
}

// With a BIOS the emulation starts in the boot ROM at 0xA0000000.
TEST_F(StartUpTest, LoadAndExecuteWithBios) {
  WriteFile("IP.BIN", IpBin());
  WriteFile("1ST_READ.BIN", ExitProgram(42));
  WriteFile("bios.bin", ExitProgram(7));
  WriteSettings("[Settings]\nShowSplashScreen=0\nBIOSImage=" + File("bios.bin") + "\n");
  StartUp("-lx and more");
  WaitForEmulationEnd();
  EXPECT_EQ(BiosLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 7u);
}

// A file on the command line: an ELF program is loaded and started, an ISO image put in
// as the disc, anything else loaded as an IP.BIN with its boot file.
TEST_F(StartUpTest, CommandLineFileIsOpenedByItsKind) {
  const std::string exit42 = ExitProgram(42);
  const std::vector<uint8_t> code(exit42.begin(), exit42.end());
  const auto elf =
      test_elf::BuildElf({{1, 0x8C010000, uint32_t(code.size()), 0x100}}, 0x8C010000, code);
  WriteFile("prog.elf", std::string(elf.begin(), elf.end()));
  WriteSettings("[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n");
  StartUp(File("prog.elf").c_str());
  WaitForEmulationEnd();
  EXPECT_EQ(ElfLoaded, 1u);
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);

  SetUp();
  MakeFolder("game");
  WriteFile("game/IP.BIN", IpBin());
  WriteFile("game/1ST_READ.BIN", ExitProgram(7));
  WriteSettings("[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n");
  StartUp(File("game/IP.BIN").c_str());
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(CpuState.PC, IpBinStartAddress);
  EXPECT_EQ(EmulationRunning.load(), 0u);  // loaded as the menu loads it, not started

  SetUp();
  std::string image(17 * 2048, 'x');
  image.replace(16 * 2048, 6, "\x01" "CD001");
  WriteFile("disc.ISO", image);
  WriteSettings("[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n");
  StartUp(File("disc.ISO").c_str());
  EXPECT_EQ(IsoLoaded, 1u);
  EXPECT_EQ(IpBinLoaded, 0u);
}

TEST_F(StartUpTest, OnlyExactLxCountsAsTheMode) {
  for (const char* commandLine : {"-LX", "/lx", " -lx", "lx", "-l"}) {
    SCOPED_TRACE(commandLine);
    SetUp();
    WriteFile("IP.BIN", IpBin());
    StartUp(commandLine);
    EXPECT_FALSE(HasLine("command-line option -> load and execute mode"));
    EXPECT_EQ(IpBinLoaded, 0u);
    TearDown();
  }
  SetUp();
  StartUp("-lxfoo");
  EXPECT_TRUE(HasLine("command-line option -> load and execute mode"));
}

TEST_F(StartUpTest, FailedWindowClassOrWindowQuitsAfterTheRemainingSteps) {
  HeadlessFailWindowClass(true);
  StartUp();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0].Caption, "Initialisation Error");
  EXPECT_EQ(Boxes()[0].Text, "Could not register window class");
  EXPECT_EQ(Boxes()[0].Style, MessageBoxIconStop);
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
  EXPECT_NE(RunMessageLoop(), 0);
  EXPECT_TRUE(HasLine("!memory initialised"));
  EXPECT_EQ(StatusTexts(0).back(), "Ready");
  TearDown();

  SetUp();
  HeadlessFailMainWindow(true);
  StartUp();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0].Text, "Could not create window handle");
  EXPECT_EQ(MainWindow, nullptr);
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
  EXPECT_TRUE(HasLine("!memory initialised"));
}

// Without the machine nothing can run: the program shuts down and ends.
TEST_F(StartUpTest, FailedMemoryAllocationEndsTheProgram) {
  FailMachineAllocationAt = 3;  // system RAM
  StartUp();
  bool memoryBox = false;
  for (const auto& box : Boxes())
    memoryBox |= box.Text == "Failed to allocate Memory for System RAM";
  EXPECT_TRUE(memoryBox);
  EXPECT_TRUE(KestrovaShutDown());
  EXPECT_TRUE(HasLine("!shutdown complete"));
  EXPECT_FALSE(HasLine("@No BIOS image specified"));
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
  EXPECT_NE(RunMessageLoop(), 0);
  EXPECT_EQ(MachineMemory.SystemRam, nullptr);
  // Commands that would touch the machine are ignored from now on.
  MainWindowCommand(CommandUpdateFrame);
  MainWindowCommand(CommandRunBios);
}

}  // namespace
