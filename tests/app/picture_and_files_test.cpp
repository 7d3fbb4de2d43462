// The View menu's choices and the window's place kept in Kestrova.ini, screenshots,
// File > Recent, files opened by their contents (dropped files), and readme.txt, on
// the headless backend.
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "resources/resources.h"
#include "shell/application.h"
#include "services/settings.h"
#include "platform/host.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"
#include "tests/support/elf_builder.h"
#include "tests/display/png_reader.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;
using PictureAndFilesTest = AppTest;

// The smallest image that holds the descriptor: 17 sectors, with the mark in the last one. The
// split literal keeps the hex escape from taking in the C and D.
std::string IsoBytes() {
  std::string image(17 * 2048, '\0');
  image.replace(16 * 2048, 6,
                "\x01"
                "CD001");
  return image;
}

// Goes through one life of the settings: the defaults, changes made from the menu, the save at
// exit, and a second start that must come up as the first one ended.
TEST_F(PictureAndFilesTest, ViewChoicesPersistAndShowInTheMenu) {
  QuietStartUp();
  EXPECT_EQ(HeadlessWindows().Picture.Scaling, PictureScaling::FitWindow);
  EXPECT_TRUE(HeadlessWindows().Picture.Smooth);
  EXPECT_FALSE(HeadlessWindows().Picture.FullScreen);
  EXPECT_TRUE(MenuItemIsChecked(CommandFitWindow));
  EXPECT_FALSE(HeadlessWindows().Placement.HasPosition) << "a first start places the window";

  struct Case {
    int Command;
    PictureScaling Scaling;
    bool Smooth, FullScreen;
    const char* Key;
    const char* Value;
  };
  // The rows build on one another, since the state is not reset between them. Smooth is switched
  // off by the second row and must stay off in the rows after it, just as the scaling must survive
  // a change of full screen.
  const Case cases[] = {
      {CommandIntegerScale, PictureScaling::IntegerScale, true, false, "PictureScaling",
       "Integer Scale"},
      {CommandSmoothScaling, PictureScaling::IntegerScale, false, false, "SmoothScaling", "0"},
      {CommandOriginalSize, PictureScaling::OriginalSize, false, false, "PictureScaling",
       "Original Size"},
      {CommandFullScreen, PictureScaling::OriginalSize, false, true, "FullScreen", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    MainWindowCommand(c.Command);
    const PictureOptions& shown = HeadlessWindows().Picture;
    EXPECT_EQ(shown.Scaling, c.Scaling);
    EXPECT_EQ(shown.Smooth, c.Smooth);
    EXPECT_EQ(shown.FullScreen, c.FullScreen);
    EXPECT_EQ(ReadSettingText("Settings", c.Key, ""), c.Value);
    // The three scaling items act as a group: exactly one is checked, and choosing one clears the
    // others.
    EXPECT_EQ(MenuItemIsChecked(CommandFitWindow), c.Scaling == PictureScaling::FitWindow);
    EXPECT_EQ(MenuItemIsChecked(CommandIntegerScale), c.Scaling == PictureScaling::IntegerScale);
    EXPECT_EQ(MenuItemIsChecked(CommandOriginalSize), c.Scaling == PictureScaling::OriginalSize);
    EXPECT_EQ(MenuItemIsChecked(CommandSmoothScaling), c.Smooth);
    EXPECT_EQ(MenuItemIsChecked(CommandFullScreen), c.FullScreen);
  }

  // The window's place at exit is what the next start uses, with the choices.
  HeadlessSetWindowPlacement({true, 120, 80, 800, 600, true});
  // The window's place is written by the exit, so it has to be set before this command.
  MainWindowCommand(CommandExit);
  EXPECT_EQ(ReadSettingInt("Settings", "WindowPositionX", 0), 120);
  EXPECT_EQ(ReadSettingInt("Settings", "WindowPositionY", 0), 80);
  EXPECT_EQ(ReadSettingInt("Settings", "WindowSizeWidth", 0), 800);
  EXPECT_EQ(ReadSettingInt("Settings", "WindowSizeHeight", 0), 600);
  EXPECT_EQ(ReadSettingInt("Settings", "WindowMaximized", 0), 1);

  // Stands in for a new run of the program: the state in memory and the recorded windows are both
  // dropped, so what follows can only come from the settings file.
  ResetKestrovaState();
  ResetHeadlessWindows();
  StartUp();
  const HeadlessWindowsRecord& windows = HeadlessWindows();
  EXPECT_TRUE(windows.Placement.HasPosition);
  EXPECT_EQ(windows.Placement.X, 120);
  EXPECT_EQ(windows.Placement.Y, 80);
  EXPECT_TRUE(windows.Placement.Maximized);
  EXPECT_EQ(windows.ClientWidth, 800);
  EXPECT_EQ(windows.Picture.Scaling, PictureScaling::OriginalSize);
  EXPECT_TRUE(windows.Picture.FullScreen);
  EXPECT_TRUE(MenuItemIsChecked(CommandOriginalSize));
  LeaveFullScreen();
  EXPECT_FALSE(HeadlessWindows().Picture.FullScreen);
  // The default of -1 tells a stored 0 from a missing key: leaving full screen must write the
  // change, not just show it.
  EXPECT_EQ(ReadSettingInt("Settings", "FullScreen", -1), 0);
}

// The screenshot is the frame at its own size, in a folder beside Kestrova.ini; the
// status bar names the file, and a second one in the same second gets its own name.
TEST_F(PictureAndFilesTest, ScreenshotHoldsTheFrame) {
  QuietStartUp();
  // Before any frame was presented there is nothing to save: the returned name is empty and the
  // status bar says why.
  EXPECT_EQ(SaveScreenshot(), "");
  EXPECT_EQ(StatusTexts(0).back(), "Screenshot not saved - no frame shown yet");

  *SystemRegisterCell(0xA05F8044) = 0x5;              // display on, RGB 5-6-5
  *SystemRegisterCell(0xA05F805C) = 239 << 10 | 159;  // 320 x 240
  *SystemRegisterCell(0xA05F8050) = 0;
  // The frame is 320 x 240: 159 + 1 long words of two pixels each, and 239 + 1 lines. The hash
  // gives scattered pixel values, so swapped channels, shifted rows or a wrong stride would not go
  // unnoticed.
  for (uint32_t i = 0; i < 320 * 240; ++i) {
    uint16_t pixel = uint16_t(i * 2654435761u >> 9);
    MachineMemory.VideoRam[2 * i] = uint8_t(pixel);
    MachineMemory.VideoRam[2 * i + 1] = uint8_t(pixel >> 8);
  }
  // The screenshot needs a frame that was presented; filling video RAM alone would still count as
  // no frame shown.
  PresentFrame(MainWindow);
  ClearRecords();
  MainWindowCommand(CommandSaveScreenshot);
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(File("screenshots")))
    saved.push_back(entry.path().string());
  // Exactly one file also shows that the refused attempt above left nothing behind.
  ASSERT_EQ(saved.size(), 1u);
  const std::string name = fs::path(saved[0]).filename().string();
  EXPECT_EQ(name.rfind("Kestrova-", 0), 0u);
  // The digits depend on the clock, so only the length is compared with a sample name.
  EXPECT_EQ(name.size(), std::string("Kestrova-20261218-221530.png").size());
  EXPECT_EQ(StatusTexts(0), Strings{"Screenshot saved as " + saved[0]});

  PngImage image;
  ASSERT_EQ(ReadPng(saved[0], image), "");
  ASSERT_EQ(image.Width, 320);
  ASSERT_EQ(image.Height, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint32_t i = uint32_t(y * 320 + x);
      uint16_t p = uint16_t(MachineMemory.VideoRam[2 * i] | MachineMemory.VideoRam[2 * i + 1] << 8);
      const uint8_t* rgb = image.Pixel(x, y);
      // The PNG has 8 bits per channel and the frame 5 or 6, so only the upper bits are compared.
      // A red of 31 may be any value from 248 to 255, however the lower bits are filled.
      ASSERT_EQ(rgb[0] >> 3, p >> 11) << x << "," << y;
      ASSERT_EQ(rgb[1] >> 2, (p >> 5) & 0x3F) << x << "," << y;
      ASSERT_EQ(rgb[2] >> 3, p & 0x1F) << x << "," << y;
    }
  std::string second = SaveScreenshot();
  EXPECT_NE(second, saved[0]);
  EXPECT_TRUE(fs::exists(second));
}

// The list is changed through the menu, through direct loads and through its own entries, and must
// follow the same rules for each.
TEST_F(PictureAndFilesTest, RecentFilesAreKeptNewestFirst) {
  QuietStartUp();
  EXPECT_TRUE(RecentFiles().empty());
  WriteFile("disc.iso", IsoBytes());
  WriteFile("IP.BIN", IpBin());
  WriteFile("1ST_READ.BIN", ExitProgram(1));
  HeadlessScriptChooseFile({{true, File("disc.iso")}, {true, File("IP.BIN")}});
  MainWindowCommand(CommandLoadIsoImage);
  MainWindowCommand(CommandLoadIpBin);
  // 1ST_READ.BIN was loaded along with the IP.BIN but is not listed: only the file that was chosen
  // counts.
  EXPECT_EQ(RecentFiles(), (Strings{File("IP.BIN"), File("disc.iso")}));
  // Files that did not load are not remembered.
  WriteFile("junk.iso", "junk");
  HeadlessScriptChooseFile({{true, File("junk.iso")}});
  MainWindowCommand(CommandLoadIsoImage);
  EXPECT_EQ(RecentFiles().size(), 2u);

  // Ten at most, the newest first, each once.
  for (int i = 0; i < 12; ++i) {
    std::string name = "boot" + std::to_string(i) + ".bin";
    WriteFile(name, ExitProgram(uint8_t(i)));
    ASSERT_TRUE(LoadBootFileFromPath(File(name).c_str()));
  }
  // After twelve boot files the disc image has dropped off the list, so loading it puts it back in
  // front and pushes out the oldest entry.
  ASSERT_TRUE(LoadIsoImageFile(File("disc.iso").c_str()));
  Strings files = RecentFiles();
  ASSERT_EQ(files.size(), size_t(RecentFileCount));
  EXPECT_EQ(files[0], File("disc.iso"));
  EXPECT_EQ(files[1], File("boot11.bin"));
  // Ten places: disc.iso, then boot11 down to boot3, which makes nine. boot0 to boot2 are gone.
  EXPECT_EQ(files[9], File("boot3.bin"));
  EXPECT_EQ(ReadSettingText("Recent", "File1", ""), File("disc.iso"));

  // An entry reopens its file by what it holds.
  IsoLoaded = 0;
  // Entries count from 0, so this is the second one, boot11.bin. Its first word 0xE00B carries the
  // exit code 11, and opening it moves it to the front.
  MainWindowCommand(CommandRecentFile0 + 1);
  EXPECT_EQ(ReadWord(0x8C010000), 0xE00Bu);
  EXPECT_EQ(RecentFiles()[0], File("boot11.bin"));
}

// Dropped files are told apart by their contents, whatever their names.
TEST_F(PictureAndFilesTest, DroppedFilesOpenByWhatTheyHold) {
  QuietStartUp();
  // The extensions are wrong on purpose: the disc image is called .bin, while the header and a
  // boot file are called .iso.
  MakeFolder("game");
  WriteFile("game/disc.bin", IsoBytes());
  WriteFile("game/header.iso", IpBin("DROPPED GAME"));
  WriteFile("game/1ST_READ.BIN", ExitProgram(6));
  WriteFile("game/prog.iso", ExitProgram(8));
  // The length 7 is given for the identification bytes, and the literal is split because the E
  // would otherwise belong to the hex escape. The 64 zeros after it make a file that is recognised
  // as ELF but cannot be loaded.
  WriteFile("game/prog.elf", std::string("\x7F"
                                         "ELF\x01\x01\x01",
                                         7) +
                                 std::string(64, '\0'));
  const MainWindowEvents& events = HeadlessMainWindowEvents();
  ASSERT_NE(events.FileDropped, nullptr);

  events.FileDropped(File("game/disc.bin").c_str());
  EXPECT_EQ(IsoLoaded, 1u);
  events.FileDropped(File("game/header.iso").c_str());
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(CpuState.PC, IpBinStartAddress);
  EXPECT_EQ(HeadlessWindows().Caption, "Kestrova - DROPPED GAME");
  // With an IP.BIN loaded, a boot file leaves PC at the bootstrap. Clearing the flag makes the
  // next drop set PC to the boot file's own start.
  IpBinLoaded = 0;
  events.FileDropped(File("game/prog.iso").c_str());
  EXPECT_EQ(CpuState.PC, BootFileStartAddress);
  EXPECT_EQ(ReadWord(0x8C010000), 0xE008u);
  EXPECT_TRUE(Boxes().empty());

  const std::string exit9 = ExitProgram(9);
  const std::vector<uint8_t> code(exit9.begin(), exit9.end());
  const auto elf =
      test_elf::BuildElf({{1, 0x8C020000, uint32_t(code.size()), 0x40}}, 0x8C020000, code);
  WriteFile("game/real.elf", std::string(elf.begin(), elf.end()));
  events.FileDropped(File("game/real.elf").c_str());
  EXPECT_EQ(CpuState.PC, 0x8C020000u);
  EXPECT_EQ(RecentFiles()[0], File("game/real.elf"));
  EXPECT_TRUE(Boxes().empty());

  // What cannot be loaded says so and changes nothing.
  CpuState.PC = 0x12345678;
  events.FileDropped(File("game/prog.elf").c_str());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Caption, "ELF Error");
  events.FileDropped(File("game/missing.bin").c_str());
  // A file that cannot be opened is reported in the status bar, unlike the broken ELF file, which
  // gets a message box.
  EXPECT_EQ(StatusTexts(0).back(), "Could not open " + File("game/missing.bin"));
  EXPECT_EQ(CpuState.PC, 0x12345678u);
}

// readme.txt is looked for in the program directory, then beside the program.
TEST_F(PictureAndFilesTest, ReadmeFromTheProgramDirectoryOrBesideTheProgram) {
  QuietStartUp();
  std::string besideProgram = PlatformProgramFolder() + "/readme.txt";
  // Whether a readme lies beside the test program depends on where it runs, so both outcomes are
  // accepted in the first half.
  bool shipped = fs::exists(besideProgram);
  MainWindowCommand(CommandReadme);
  if (shipped) {
    EXPECT_EQ(HeadlessWindows().OpenedDocuments, Strings{besideProgram});
    EXPECT_TRUE(Boxes().empty());
  } else {
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Text, "Could not find file \"readme.txt\"");
  }
  WriteFile("readme.txt", "local");
  // Forgets the document that may have been opened above. The copy in the program directory must
  // now win, even if there is one beside the program.
  ResetHeadlessWindows();
  MainWindowCommand(CommandReadme);
  EXPECT_EQ(HeadlessWindows().OpenedDocuments, Strings{File("readme.txt")});
}

// The dialog must leave the emulation as it found it: a running one goes on, and a stopped one is
// not started by closing the dialog.
TEST_F(PictureAndFilesTest, InputDialogLetsARunningEmulationGoOn) {
  QuietStartUp();
  WriteFile("loop.bin", EndlessProgram());
  // An endless program, so the emulation cannot end by itself while the dialog is open.
  ASSERT_TRUE(LoadBootFileFromPath(File("loop.bin").c_str()));
  StartEmulation(false);
  RunInputDialog();
  EXPECT_EQ(EmulationRunning.load(), 1u);
  StopEmulation(false);
  RunInputDialog();
  EXPECT_EQ(EmulationRunning.load(), 0u);
}

}  // namespace
