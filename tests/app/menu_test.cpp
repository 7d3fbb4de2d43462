// The menu commands on the headless backend: echo lines, status texts, message
// boxes, what they load and where they leave PC.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/elf_loader.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/display_surface.h"
#include "platform/host.h"
#include "resources/resources.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/dialog.h"
#include "shell/serial_console.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"
#include "tests/support/elf_builder.h"

namespace {

using Strings = std::vector<std::string>;

// Fixture for tests that want a program already started. Each test begins after start-up, so it
// sees what the commands themselves do; a test that needs other settings at start-up has to use
// AppTest directly, as SettingsStartUpTest does.
class MenuTest : public AppTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since the start-up below relies on what it prepares. The
    // DefaultDir given here is the folder that the file dialogs must later report as their
    // InitialFolder.
    AppTest::SetUp();
    QuietStartUp("DefaultDir=/somewhere/games\n");
  }
};

// One row per file command. Echo is expected on every call, while EmptyLine and EmptyStatus are
// expected only when the dialog is confirmed with an empty name.
struct FileCommandCase {
  int Command;
  const char* Title;
  const char* FirstFilter;
  const char* FirstPattern;
  const char* Echo;
  const char* EmptyLine;
  const char* EmptyStatus;
};

const FileCommandCase kFileCommands[] = {
    {CommandLoadIpBin, "Load IP.BIN", "IP.BIN (*.bin)", "*.bin", ">load ip.bin",
     "*load failed - please specify filename", "Load failed - Please specify filename"},
    {CommandLoadBootFile, "Load Dreamcast Bootfile", "Dreamcast Bootfile (*.bin)", "*.bin",
     ">load bootfile", "*load bootfile failed - please specify filename",
     "Load Bootfile failed - Please specify filename"},
    {CommandLoadIsoImage, "Load ISO9660 Image", "ISO9660 Image (*.iso)", "*.iso", ">load ISO",
     "*load ISO image failed - please specify filename",
     "Load ISO image failed - Please specify filename"},
};

// Runs each command twice against two scripted answers: the first cancels, the second confirms
// without a name. The expected order echo, echo, error line ties the error to the second call.
TEST_F(MenuTest, FileCommandsCancelledOrWithoutName) {
  for (const FileCommandCase& c : kFileCommands) {
    SCOPED_TRACE(c.Title);
    // Cleared for every row, because the file requests are counted per command: without it the
    // second row would find four requests instead of two.
    ResetHeadlessWindows();
    ClearRecords();
    // A marker value that no load would set, so an unchanged PC proves that neither call got as
    // far as loading.
    CpuState.PC = 0x12345678;
    HeadlessScriptChooseFile({{false, ""}, {true, ""}});
    MainWindowCommand(c.Command);
    MainWindowCommand(c.Command);
    // A cancelled dialog says nothing; an empty name is reported.
    EXPECT_EQ(Lines(), (Strings{c.Echo, c.Echo, c.EmptyLine}));
    EXPECT_EQ(StatusTexts(0), (Strings{c.EmptyStatus}));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CpuState.PC, 0x12345678u);

    const auto& requests = HeadlessWindows().FileRequests;
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Title, c.Title);
    ASSERT_EQ(requests[0].Filters.size(), 2u);
    EXPECT_STREQ(requests[0].Filters[0].Name, c.FirstFilter);
    EXPECT_STREQ(requests[0].Filters[0].Pattern, c.FirstPattern);
    EXPECT_STREQ(requests[0].Filters[1].Name, "All files (*.*)");
    EXPECT_STREQ(requests[0].Filters[1].Pattern, "*.*");
    EXPECT_EQ(requests[0].InitialFolder, "/somewhere/games");
  }
}

// Follows one session: an IP.BIN brings in its own boot file, a second boot file replaces that one
// in memory, and Start then runs the bootstrap into the replacement. The exit codes 3 and 4 tell
// the two programs apart.
TEST_F(MenuTest, LoadIpBinLoadsItsBootFileAndSetsPc) {
  MakeFolder("game");
  WriteFile("game/IP.BIN", IpBin("SPACE GAME"));
  WriteFile("game/1ST_READ.BIN", ExitProgram(3));
  HeadlessScriptChooseFile({{true, File("game/IP.BIN")}});
  MainWindowCommand(CommandLoadIpBin);

  EXPECT_EQ(Lines().front(), ">load ip.bin");
  EXPECT_EQ(IpBinLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  // PC points at the bootstrap inside the IP.BIN, not at the boot file at 0x8C010000, although
  // both were loaded.
  EXPECT_EQ(CpuState.PC, 0x8C008300u);
  EXPECT_EQ(ReadLongWord(0x8C010008), 0xAC00E0B2u);
  // The boot file was found beside the IP.BIN: the working directory moved there.
  EXPECT_EQ(PlatformGetWorkingDirectory(), File("game"));
  // rfind with position 0 matches only at the start, so this is a prefix test and the caption may
  // go on after the game's name.
  EXPECT_EQ(HeadlessWindows().Caption.rfind("Kestrova - SPACE GAME", 0), 0u);

  // A boot file loaded after the IP.BIN leaves PC at the bootstrap.
  WriteFile("other.bin", ExitProgram(4));
  HeadlessScriptChooseFile({{true, File("other.bin")}});
  MainWindowCommand(CommandLoadBootFile);
  EXPECT_EQ(CpuState.PC, 0x8C008300u);
  // The first word of an exit program carries its code in the low byte: ExitProgram(4) gives
  // 0xE004, the SH-4 instruction that moves 4 into register 0. Finding it here shows that the
  // second file overwrote the first.
  EXPECT_EQ(ReadWord(0x8C010000), 0xE004u);
  // other.bin lies outside the game folder, so an unchanged directory shows that loading a boot
  // file by itself does not move it.
  EXPECT_EQ(PlatformGetWorkingDirectory(), File("game"));

  // "&Start" now runs the IP.BIN bootstrap into the boot file.
  MainWindowCommand(CommandStart);
  // Start returns while the program is still running, so the stop reason and the registers may be
  // read only after this wait.
  WaitForEmulationEnd();
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  // The exit code comes back in this register. 4 means that the bootstrap reached other.bin; the
  // boot file loaded along with the IP.BIN would have left 3.
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 4u);
}

// The program is placed at 0x8C020000, away from the boot file address 0x8C010000, so the PC check
// cannot pass by falling back to the usual start.
TEST_F(MenuTest, LoadElfSetsTheEntryAndStartRunsIt) {
  const std::string exit5 = ExitProgram(5);
  const std::vector<uint8_t> code(exit5.begin(), exit5.end());
  const auto elf =
      test_elf::BuildElf({{1, 0x8C020000, uint32_t(code.size()), 0x40}}, 0x8C020000, code);
  // Built from a pair of iterators rather than a C string, because an ELF file contains zero bytes
  // that would cut the text short.
  WriteFile("prog.elf", std::string(elf.begin(), elf.end()));
  HeadlessScriptChooseFile({{true, File("prog.elf")}});
  MainWindowCommand(CommandLoadElf);
  EXPECT_EQ(Lines().front(), ">load elf");
  EXPECT_EQ(ElfLoaded, 1u);
  EXPECT_EQ(CpuState.PC, 0x8C020000u);
  // Loading only prepares the machine; nothing runs until the Start command below.
  EXPECT_EQ(EmulationRunning.load(), 0u);
  MainWindowCommand(CommandStart);
  WaitForEmulationEnd();
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 5u);
}

// Two ways for an IP.BIN load to fall short. A missing boot file only gives a warning and PC still
// goes to the bootstrap, while a declined header ends the load before the boot file is even looked
// for.
TEST_F(MenuTest, LoadIpBinWithoutBootFileOrDeclined) {
  WriteFile("IP.BIN", IpBin());
  HeadlessScriptChooseFile({{true, File("IP.BIN")}});
  MainWindowCommand(CommandLoadIpBin);
  EXPECT_TRUE(HasLine("*warning: bootfile not loaded"));
  EXPECT_EQ(CpuState.PC, 0x8C008300u);

  // A header the user declines: nothing more is loaded and PC keeps its value.
  IpBinLoaded = 0;
  ClearRecords();
  // Differs from the 0x8C008300 left by the first half, so a load that went ahead in spite of the
  // answer would show.
  CpuState.PC = 0x8C000000;
  WriteFile("BAD.BIN", IpBin("BAD", false));
  // The boot file is there this time, so BootFileLoaded can stay 0 only because the load ended
  // early, not because there was nothing to find.
  WriteFile("1ST_READ.BIN", ExitProgram(1));
  HeadlessScriptChooseFile({{true, File("BAD.BIN")}});
  // The answer must be queued before the command, which asks its question while it runs.
  HeadlessScriptMessageBoxAnswers({MessageBoxResultNo});
  MainWindowCommand(CommandLoadIpBin);
  EXPECT_EQ(CpuState.PC, 0x8C000000u);
  EXPECT_EQ(BootFileLoaded, 0u);
  EXPECT_FALSE(HasLine("searching for boot file \"1ST_READ.BIN\""));
}

// Without an IP.BIN the boot file itself is the start. PC becomes 0xAC010000, the uncached SH-4
// view of the same memory that 0x8C010000 reaches through the cache. The second scripted name does
// not exist and serves the failing load.
TEST_F(MenuTest, BootFileAloneStartsUncached) {
  WriteFile("prog.bin", ExitProgram(9));
  HeadlessScriptChooseFile({{true, File("prog.bin")}, {true, File("missing.bin")}});
  MainWindowCommand(CommandLoadBootFile);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(CpuState.PC, 0xAC010000u);
  // A failed load leaves PC alone.
  CpuState.PC = 0x8C000000;
  MainWindowCommand(CommandLoadBootFile);
  EXPECT_EQ(CpuState.PC, 0x8C000000u);
}

// An image with the primary volume descriptor at sector 16, as every ISO9660 image has.
std::string IsoImageBytes(size_t sectors) {
  // Filled with a visible byte rather than zeros. At least 17 sectors are needed for the
  // descriptor at offset 16 * 2048 = 32768 to lie inside the image.
  std::string image(sectors * 2048, 'D');
  // The literal is in two pieces because a hex escape takes every hex digit that follows: written
  // as one, \x01 would swallow the C, D, 0, 0 and 1 as well. Six bytes replace six, so the image
  // keeps its size.
  image.replace(16 * 2048, 6,
                "\x01"
                "CD001");
  return image;
}

TEST_F(MenuTest, LoadIsoImage) {
  WriteFile("disc.iso", IsoImageBytes(18));
  HeadlessScriptChooseFile({{true, File("disc.iso")}});
  MainWindowCommand(CommandLoadIsoImage);
  EXPECT_EQ(IsoLoaded, 1u);
  // Must hold before the size is read through the pointer.
  ASSERT_NE(IsoImage.load(), nullptr);
  EXPECT_EQ(IsoImage.load()->Size, 18u * 2048);
  EXPECT_TRUE(Boxes().empty());
}

// Files without the volume descriptor are refused with a message; the loaded image stays.
TEST_F(MenuTest, LoadIsoImageRefusesOtherFiles) {
  WriteFile("disc.iso", IsoImageBytes(17));
  // This image of 17 * 2048 = 34816 bytes is the one that has to survive all the refused loads
  // below.
  ASSERT_TRUE(LoadIsoImageFile(File("disc.iso").c_str()));
  // 100 KiB reaches well past sector 16, so this file can be refused only for its contents, not
  // for being too short.
  std::string noise(100 * 1024, '\0');
  // A multiplicative hash of the index gives scattered bytes that are the same on every run, so a
  // failure can be repeated.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char(i * 2654435761u >> 13);
  std::string almost = IsoImageBytes(17);
  // Offset 5 in the descriptor is the last character of the mark, which turns CD001 into CD002: a
  // single wrong byte must be enough for a refusal.
  almost[16 * 2048 + 5] = '2';
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  // From plainly wrong to nearly right. short.iso ends 4 bytes into sector 16, in the middle of
  // the mark, so it checks that a partial match at the end of a file does not count.
  const Case cases[] = {{"random.iso", noise},
                        {"empty.iso", ""},
                        {"short.iso", IsoImageBytes(17).substr(0, 16 * 2048 + 4)},
                        {"almost.iso", almost}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearRecords();
    WriteFile(c.Name, c.Bytes);
    HeadlessScriptChooseFile({{true, File(c.Name)}});
    MainWindowCommand(CommandLoadIsoImage);
    // Exactly one box per file: ClearRecords at the top of the loop drops the one from the case
    // before.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].Caption, "File Error");
    EXPECT_EQ(Boxes()[0].Text, "\"" + File(c.Name) +
                                   "\" is not an ISO9660 image: it has no volume descriptor "
                                   "(\"CD001\") at sector 16. Nothing was loaded.");
    EXPECT_EQ(StatusTexts(0), Strings{"Load ISO image failed - not an ISO9660 image"});
    ASSERT_NE(IsoImage.load(), nullptr);
    EXPECT_EQ(IsoImage.load()->Size, 17u * 2048);
  }
}

// Loading writes memory and PC, so a running emulation is stopped first (and not
// started again).
TEST_F(MenuTest, LoadingStopsARunningEmulation) {
  WriteFile("loop.bin", EndlessProgram());
  // Two answers for the same file: one for the first load and one for the load made while the
  // program runs.
  HeadlessScriptChooseFile({{true, File("loop.bin")}, {true, File("loop.bin")}});
  MainWindowCommand(CommandLoadBootFile);
  MainWindowCommand(CommandStart);
  // The program never ends by itself, so this cannot fail just because it finished early, and the
  // stop seen later must come from the load.
  ASSERT_EQ(EmulationRunning.load(), 1u);
  ClearRecords();
  MainWindowCommand(CommandLoadBootFile);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  Strings lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  // The command is echoed before the emulation is stopped, so the log shows the cause ahead of its
  // effect.
  EXPECT_EQ(lines[0], ">load bootfile");
  EXPECT_EQ(lines[1], "Stopping emulation...");
  // PC is back at the start of the boot file, wherever the loop had taken it.
  EXPECT_EQ(CpuState.PC, 0xAC010000u);
}

TEST_F(MenuTest, StartNeedsAnImage) {
  BiosLoaded = 1;  // a BIOS alone is not enough
  MainWindowCommand(CommandStart);
  EXPECT_EQ(Lines(), Strings{"*emulation start failed -> no image loaded"});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Caption, "File Error");
  EXPECT_EQ(Boxes()[0].Text, "You must load an image first!");
  EXPECT_EQ(Boxes()[0].Style, MessageBoxIconStop);
  EXPECT_EQ(EmulationRunning.load(), 0u);
}

// Each part clears the records first, so the exact lists below hold only what its own command
// produced.
TEST_F(MenuTest, StopResetAndRunBios) {
  MainWindowCommand(CommandStop);
  // Stop reports the same line and status even when nothing is running.
  EXPECT_EQ(Lines(), Strings{"Stopping emulation..."});
  EXPECT_EQ(StatusTexts(0), Strings{"Status: Emulation Stopped"});

  ClearRecords();
  CpuState.PC = 0x8C010000;
  MainWindowCommand(CommandReset);
  EXPECT_EQ(Lines(), Strings{">reset emulation"});
  EXPECT_EQ(StatusTexts(0), Strings{"Emulation Reset"});
  // 0xA0000000 is where an SH-4 begins after a reset. PC was moved away beforehand, so the command
  // must have set it.
  EXPECT_EQ(CpuState.PC, 0xA0000000u);

  ClearRecords();
  MainWindowCommand(CommandRunBios);
  // The check for a BIOS comes before the echo, so a refused command leaves only the message box.
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Caption, "Emulation Error");
  EXPECT_EQ(Boxes()[0].Text, "No BIOS Loaded");

  WriteFile("bios.bin", ExitProgram(5));
  ASSERT_EQ(LoadBiosImage(File("bios.bin").c_str(), 0), 1);
  ClearRecords();
  // PC is pointed away from the BIOS on purpose. The exit code 5 below can come only from
  // bios.bin, so the command has to set PC itself before it starts.
  CpuState.PC = 0x8C010000;
  MainWindowCommand(CommandRunBios);
  WaitForEmulationEnd();
  Strings lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], ">run bios");
  EXPECT_EQ(lines[1], "Starting emulation...");
  EXPECT_EQ(LastStopReason.load(), StopReason::ProgramExit);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 5u);
}

// The size register holds counts less one: 0x00077D3F is 479 << 10 | 319, that is 480 lines of 320
// long words, and a long word holds two 16-bit pixels, hence 640 across.
TEST_F(MenuTest, UpdateFramePresentsTheFrame) {
  // A 16-bit frame of 640 x 480 at the start of video RAM, one red pixel first.
  *SystemRegisterCell(0xA05F8044) = 0x5;  // display on, format 1
  *SystemRegisterCell(0xA05F805C) = 0x00077D3F;
  *SystemRegisterCell(0xA05F8050) = 0;
  // Video RAM is little-endian: the bytes 00 F8 form the pixel 0xF800, whose top five bits are the
  // red of the 5-6-5 format.
  MachineMemory.VideoRam[0] = 0x00;
  MachineMemory.VideoRam[1] = 0xF8;
  MainWindowCommand(CommandUpdateFrame);
  PlatformWindowPicture picture;
  ASSERT_TRUE(PlatformCopyWindowPicture(&picture));
  EXPECT_EQ(picture.Pixels[0], 0xF800);
  EXPECT_EQ(picture.Shown.Right, 640);
  EXPECT_EQ(picture.Shown.Bottom, 480);
}

// The menu choice and the model in use are separate states. The command changes the check mark and
// the settings file at once, while ConsoleHardware() follows only at a reset or a load. Both
// directions are tried, one through each.
TEST_F(MenuTest, ConsoleHardwareIsPersistedAndTakesEffectAtTheNextReset) {
  EXPECT_FALSE(MenuItemIsChecked(CommandConsoleHardware));
  MainWindowCommand(CommandConsoleHardware);
  EXPECT_TRUE(MenuItemIsChecked(CommandConsoleHardware));
  EXPECT_NE(SettingsText().find("HardwareModel=Console"), std::string::npos);
  EXPECT_EQ(StatusTexts(0).back(), "Console Hardware on: takes effect at the next reset or load");
  // Still the old model: switching under a machine that is already set up is put off until it is
  // set up anew.
  EXPECT_FALSE(ConsoleHardware());
  MainWindowCommand(CommandReset);
  EXPECT_TRUE(ConsoleHardware());
  EXPECT_EQ(CpuState.R[CpuState.RB][15], 0x8C00F400u);

  ClearRecords();
  MainWindowCommand(CommandConsoleHardware);
  EXPECT_FALSE(MenuItemIsChecked(CommandConsoleHardware));
  EXPECT_NE(SettingsText().find("HardwareModel=Simple"), std::string::npos);
  EXPECT_EQ(StatusTexts(0).back(), "Console Hardware off: takes effect at the next reset or load");
  // The mirror case: the setting already says Simple, yet the machine keeps the console model
  // until the load below.
  EXPECT_TRUE(ConsoleHardware());
  // A load takes the model too.
  WriteFile("prog.bin", ExitProgram(0));
  HeadlessScriptChooseFile({{true, File("prog.bin")}});
  MainWindowCommand(CommandLoadBootFile);
  EXPECT_FALSE(ConsoleHardware());
}

// Covers the window command first, then the port itself from both ends: bytes written by the
// program reach TakeSerialOutput, and typed text reaches the program through the receive register.
TEST_F(MenuTest, SerialConsoleShowsWhatTheProgramSendsAndSendsWhatIsTyped) {
  // The Debug menu holds it in kestrova-debug.
  const char* popup = nullptr;
  // The menu is a flat list in which a popup comes before its items, so the last popup seen when
  // the command turns up is the menu that holds it.
  for (const MenuEntry& entry : MainMenu) {
    if (entry.Kind == MenuEntryKind::Popup) popup = entry.Text;
    if (entry.Id == CommandSerialConsole) break;
  }
  EXPECT_STREQ(popup, "&Debug");
  // Forgets the window events of start-up, so that the list below holds only what the command did.
  ResetHeadlessWindows();
  MainWindowCommand(CommandSerialConsole);
  EXPECT_EQ(HeadlessWindows().Events, Strings{"show serial console"});

  Settings.HardwareModel = "Console";
  // The setting changed above takes effect only here, as with any change of model.
  ResetMachine();
  WriteWord(0xFFE80008, 0x30);  // SCSCR2: transmit and receive
  // Each byte written to this register is sent at once, without polling for room between the four
  // characters.
  for (char c : std::string("hi\r\n")) WriteByte(0xFFE8000C, uint8_t(c));
  EXPECT_EQ(TakeSerialOutput(), "hi\r\n");
  // Taking the output empties it, so the same text is not handed out twice.
  EXPECT_EQ(TakeSerialOutput(), "");
  TypeSerialInput("ok\n");
  // Bits 0 and 1 of the status word report waiting input. The loop takes one byte per pass and
  // ends when both are clear, so it also proves that reading uses up the input.
  std::string received;
  while (ReadWord(0xFFE80010) & 3) received += char(ReadByte(0xFFE80014));
  EXPECT_EQ(received, "ok\n");
}

using SettingsStartUpTest = AppTest;

// Based on AppTest and not on MenuTest, because both settings must be in the file before start-up
// reads them.
TEST_F(SettingsStartUpTest, HardwareModelAndSerialPtyFromTheSettings) {
  QuietStartUp("HardwareModel=Console\nSerialPty=1\n");
  EXPECT_TRUE(MenuItemIsChecked(CommandConsoleHardware));
  // A model named in the settings is in use right after start-up, without the extra reset that the
  // menu command needs.
  EXPECT_TRUE(ConsoleHardware());
  const std::string path = SerialPtyPath();
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  ClearRecords();
  MainWindowCommand(CommandSerialConsole);
  EXPECT_EQ(StatusTexts(0), Strings{"Serial port on " + path});

  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int terminal = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  struct termios mode;
  ASSERT_EQ(tcgetattr(terminal, &mode), 0);
  // Raw mode is needed for single bytes. In the default mode the terminal would hold back the K
  // until a line end, so the read below would block, and it would echo the K to the port as input.
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);
  WriteWord(0xFFE80008, 0x30);
  WriteByte(0xFFE8000C, 'K');
  char c = 0;
  EXPECT_EQ(read(terminal, &c, 1), 1);
  EXPECT_EQ(c, 'K');
  ASSERT_EQ(write(terminal, "z", 1), 1);
  uint8_t got = 0;
  // The byte arrives on its own time, so the status is polled every millisecond for about a
  // second. If it never comes, the comparison below fails instead of the test hanging.
  for (int i = 0; i < 1000 && !(ReadWord(0xFFE80010) & 3); ++i) usleep(1000);
  got = ReadByte(0xFFE80014);
  EXPECT_EQ(got, 'z');
  close(terminal);
}

TEST_F(MenuTest, ReadmeAndAbout) {
  MainWindowCommand(CommandReadme);
  EXPECT_EQ(Lines(), (Strings{">readme", "Could not find file \"readme.txt\""}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Caption, "File Error");
  EXPECT_EQ(Boxes()[0].Text, "Could not find file \"readme.txt\"");
  EXPECT_TRUE(HeadlessWindows().OpenedDocuments.empty());

  // Found in the program directory even after the working directory moved.
  WriteFile("ReadMe.TXT", "hello");
  MakeFolder("elsewhere");
  // Moved away from the file, so a search in the working directory alone would miss it.
  PlatformSetWorkingDirectory(File("elsewhere").c_str());
  ClearRecords();
  MainWindowCommand(CommandReadme);
  EXPECT_EQ(Lines(), Strings{">readme"});
  // The command asks for readme.txt and opens ReadMe.TXT: case is ignored in the search, and the
  // path keeps the spelling on disk.
  EXPECT_EQ(HeadlessWindows().OpenedDocuments, Strings{File("ReadMe.TXT")});

  ClearRecords();
  std::string version;
  // The script runs while the command below has the dialog open, so it must be set beforehand. It
  // captures version by reference and presses OK, which closes the dialog and lets the command
  // return.
  HeadlessScriptDialogs({[&](Dialog& d) {
    version = DialogText(d, AboutVersionText);
    DialogUserPress(d, AboutOkButton);
  }});
  MainWindowCommand(CommandAbout);
  EXPECT_EQ(Lines(), Strings{">about"});
  EXPECT_EQ(version, "Version 0.03");
  EXPECT_EQ(HeadlessWindows().DialogsRun.back(), AboutDialogResource);
}

TEST_F(MenuTest, DebugMenuEchoesAndOpensTheDebuggerWindows) {
  // Static, so that the lambdas below can use it without a capture. It outlives the test body,
  // hence the clear for a repeated run.
  static Strings opened;
  opened.clear();
  // The entries go by position in the structure, so their order here matters.
  DebuggerWindows = {[] { opened.push_back("disassembly"); },
                     [] { opened.push_back("memory"); },
                     [] { opened.push_back("registers"); },
                     [] { opened.push_back("header"); },
                     [] { opened.push_back("translator"); },
                     [] { opened.push_back("gdb server"); },
                     nullptr,
                     nullptr,
                     nullptr};
  for (int id : {CommandDebugger, CommandIpBinHeader, CommandDisassembly, CommandRegisters,
                 CommandMemoryViewer, CommandTranslate})
    MainWindowCommand(id);
  EXPECT_EQ(Lines(), (Strings{">debugger", ">header", ">disassembly", ">registers", ">memory",
                              ">translate"}));
  // The debugger command accounts for the first three entries, disassembly, memory and registers;
  // each of the other five commands adds one. No command here opens the gdb server window.
  EXPECT_EQ(opened, (Strings{"disassembly", "memory", "registers", "header", "disassembly",
                             "registers", "memory", "translator"}));

  // The commands without an action.
  ClearRecords();
  for (int id : {CommandVmuStart, CommandVmuStop, CommandHelpContents}) MainWindowCommand(id);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Boxes().empty());
}

// With the debugger's windows installed, the menu's Start and Stop go through the
// debugger's guarded ones (which keep gdb and the console in step).
TEST_F(MenuTest, StartAndStopGoThroughTheDebuggerWhenItIsThere) {
  static Strings calls;
  calls.clear();
  DebuggerWindows = {};
  DebuggerWindows.StartEmulation = [] { calls.push_back("start"); };
  DebuggerWindows.StopEmulation = [] { calls.push_back("stop"); };
  BootFileLoaded = 1;
  MainWindowCommand(CommandStart);
  MainWindowCommand(CommandStop);
  EXPECT_EQ(calls, (Strings{"start", "stop"}));
  // The functions above only write down their calls, so a running emulation would mean that the
  // menu had also started one itself.
  EXPECT_FALSE(EmulationRunning.load());

  // Without an image nothing is started, whoever would start it.
  BootFileLoaded = 0;
  MainWindowCommand(CommandStart);
  // The count stays at 2: the check for an image comes before the debugger is called.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(Boxes().back().Text, "You must load an image first!");
  // The table is global, so it is emptied again to keep these functions away from later tests.
  DebuggerWindows = {};
}

// The console is open after start-up, so the first toggle closes it and the second opens it again.
TEST_F(MenuTest, DebugConsoleToggles) {
  ResetHeadlessWindows();
  MainWindowCommand(CommandDebugConsole);
  EXPECT_FALSE(MenuItemIsChecked(CommandDebugConsole));
  EXPECT_EQ(HeadlessWindows().Events, Strings{"destroy console"});
  // Lines printed while it is closed are lost.
  MainWindowCommand(CommandReset);
  EXPECT_TRUE(Lines().empty());

  MainWindowCommand(CommandDebugConsole);
  EXPECT_TRUE(MenuItemIsChecked(CommandDebugConsole));
  EXPECT_EQ(HeadlessWindows().Events,
            (Strings{"destroy console", "create console", "show console"}));
  // The new console starts empty: the line printed by the reset while it was closed is not shown
  // later.
  EXPECT_TRUE(Lines().empty());
  MainWindowCommand(CommandReset);
  EXPECT_EQ(Lines(), Strings{">reset emulation"});
}

// Emulation menu "Limit Speed": on unless the settings say otherwise, saved when changed.
TEST_F(MenuTest, LimitSpeedTogglesAndIsSaved) {
  EXPECT_TRUE(MenuItemIsChecked(CommandLimitSpeed));
  EXPECT_TRUE(RealTimeLimit.load());
  MainWindowCommand(CommandLimitSpeed);
  EXPECT_FALSE(MenuItemIsChecked(CommandLimitSpeed));
  EXPECT_FALSE(RealTimeLimit.load());
  EXPECT_NE(SettingsText().find("LimitSpeed=0"), std::string::npos) << SettingsText();
  // Loads the settings again, so the 0 below comes from what was saved and not from the value the
  // command left in memory.
  ReadSettings();
  EXPECT_EQ(Settings.LimitSpeed, 0);
  MainWindowCommand(CommandLimitSpeed);
  EXPECT_TRUE(MenuItemIsChecked(CommandLimitSpeed));
  EXPECT_TRUE(RealTimeLimit.load());
  EXPECT_NE(SettingsText().find("LimitSpeed=1"), std::string::npos) << SettingsText();
}

TEST_F(MenuTest, ResizeRelaysTheStatusBar) {
  HeadlessMainWindowEvents().Resized(800, 600);
  // The right edge of the last pane follows the new width of 800.
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 800}));
}

// Closing with a program running must stop it, release the image and post the quit once; after
// that the window's events have no effect.
TEST_F(MenuTest, CloseRequestShutsDownOnce) {
  WriteFile("loop.bin", EndlessProgram());
  HeadlessScriptChooseFile({{true, File("loop.bin")}});
  MainWindowCommand(CommandLoadBootFile);
  MainWindowCommand(CommandStart);
  ClearRecords();
  HeadlessMainWindowEvents().CloseRequest();
  EXPECT_EQ(EmulationRunning.load(), 0u);
  Strings lines = Lines();
  // The records were cleared after Start, so the first and last lines frame the whole shutdown.
  EXPECT_EQ(lines.front(), "Exiting");
  EXPECT_EQ(lines.back(), "!shutdown complete");
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
  EXPECT_EQ(HeadlessWindows().QuitCode, 0);
  EXPECT_EQ(IsoImage.load(), nullptr);

  // A second close request and later commands do nothing.
  ClearRecords();
  HeadlessMainWindowEvents().CloseRequest();
  // The boot file had been loaded, yet not even a complaint appears: the command is dropped before
  // it looks at any state.
  MainWindowCommand(CommandStart);
  HeadlessMainWindowEvents().KeyDown();
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
