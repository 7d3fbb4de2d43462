/*
 * Gives a test its own temporary directory as the working directory and puts the program's globals
 * back to a known state before it runs. SetUp has to come first, since the path helpers and
 * start-up both depend on the directory it makes. The media builders return bytes in memory, which
 * a test writes to disk before the program reads them. TearDown closes the program and stops the
 * emulation before it frees the machine memory, then leaves the directory and removes it.
 */
#include "tests/app/app_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/display_surface.h"
#include "platform/host.h"
#include "platform/keyboard_device.h"
#include "plugins/host/controller_host.h"
#include "resources/resources.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/window_services.h"
#include "tests/platform/temp_dir.h"

namespace fs = std::filesystem;

// The low byte goes first, so 0xAFFE becomes the bytes FE AF.
std::string Words(std::initializer_list<uint16_t> words) {
  std::string bytes;
  for (uint16_t w : words) {
    bytes += char(w & 0xFF);
    bytes += char(w >> 8);
  }
  return bytes;
}

void AppTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-app-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real directory name afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  // Resolves symbolic links in the temporary path, as tests compare File() paths with the
  // program's texts character by character.
  dir_ = fs::canonical(pattern).string();
  // Kept from the first SetUp, as a test may run SetUp and TearDown again.
  if (previousDirectory_.empty()) previousDirectory_ = PlatformGetWorkingDirectory();
  ASSERT_TRUE(PlatformSetWorkingDirectory(dir_.c_str()));

  PlatformMarkGuiThread();
  Settings = SettingsRecord{};
  SetSettingsReadOnly(false);
  ResetKestrovaState();
  ResetHeadlessWindows();
  MainWindow = nullptr;
  IpBinLoaded = BootFileLoaded = BiosLoaded = IsoLoaded = 0;
  IpBinHeader = IpBinHeaderRecord{};
  GameProfile = GameProfileRecord{};
  std::memset(&CpuState, 0, sizeof CpuState);
  FailMachineAllocationAt = -1;
  HeadlessResetSurfaces();
  HeadlessKeyboardReset();
  HeadlessFailStatusBar(false);
  HeadlessSetMessageBoxesWait(false);
  ClearRecords();
  PlatformDebugListSetOpen(true);
#ifndef KESTROVA_RELEASE
  ResetDebugLineCount();
#endif
}

void AppTest::TearDown() {
  // A test may already have closed the program, so the exit command is sent just when it is still
  // up.
  if (!KestrovaShutDown()) MainWindowCommand(CommandExit);
  StopEmulation(false);
  FreeMachineMemory();
  UnloadControllerPlugin();
  FailMachineAllocationAt = -1;
  PlatformSetWorkingDirectory(previousDirectory_.c_str());
  // With an error code, remove_all reports a failure without throwing out of TearDown.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void AppTest::StartUp(const char* commandLine) {
  HeadlessScriptMessageBoxAnswers({});
  StartUpKestrova(commandLine);
}

// `extraSettings` needs a line break at its end, or its last line would run into
// "ShowSplashScreen=0".
void AppTest::QuietStartUp(const std::string& extraSettings) {
  // The first of two equal keys counts, so the extra settings come first.
  WriteSettings("[Settings]\n" + extraSettings +
                "ShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n"
                "ShowUnspecifiedPluginErrors=0\nControllerPlugin=\n");
  StartUp();
  ClearRecords();
}

// A name that begins with '/' is used as it stands, so results of File() can be passed too. The
// name must not be empty.
void AppTest::WriteFile(const std::string& name, const std::string& bytes) const {
  WriteBytes(name.front() == '/' ? name : File(name), bytes);
}

std::string AppTest::ReadFile(const std::string& name) const {
  return ReadBytes(name.front() == '/' ? name : File(name));
}

void AppTest::MakeFolder(const std::string& name) const { fs::create_directories(File(name)); }

// At most ten version characters are copied: "1.004 JAPAN" is stored as "1.004 JAPA". A shorter
// version is followed by zeros.
std::string AppTest::BiosImage(const std::string& version) {
  std::string image(0x1000, '\0');
  std::memcpy(&image[0x7C1], "KABUTO", 6);
  std::memcpy(&image[0x7C8], version.data(), std::min<size_t>(version.size(), 10));
  return image;
}

std::string AppTest::IpBin(const std::string& title, bool valid) {
  IpBinBuildFields fields;
  fields.Title = title;
  if (!valid) fields.HardwareId = "NOT A DREAMCAST";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(BuildIpBin(fields, bytes, error)) << error;
  return {bytes.begin(), bytes.end()};
}

// The load stands at offset 2 and reads from ((2 + 4) & ~3) + 4 = 8, where the two address words
// begin, low word first. The nop fills the delay slot of the jump.
std::string AppTest::ExitProgram(uint8_t code) {
  // mov #code,r0; mov.l @(4,pc),r1; jmp @r1; nop; .long 0xAC00E0B2
  return Words({uint16_t(0xE000 | code), 0xD101, 0x412B, 0x0009, 0xE0B2, 0xAC00});
}

// 0xAFFE has displacement -2, which cancels the 4 bytes the branch adds to its own address. The
// second word is the delay slot.
std::string AppTest::EndlessProgram() { return Words({0xAFFE, 0x0009}); }

std::string AppTest::InstallPad(const std::string& folder, const char* source,
                                const std::string& name) const {
  std::string target = File(folder) + "/" + name;
  fs::create_directories(File(folder));
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return target;
}

std::vector<std::string> AppTest::Lines() { return PlatformDebugListLines(); }

// Compares whole lines, with a leading '*' or '!' counted as part of the text.
bool AppTest::HasLine(const std::string& line) {
  for (const std::string& l : Lines())
    if (l == line) return true;
  return false;
}

std::vector<HeadlessMessageBoxRecord> AppTest::Boxes() { return HeadlessMessageBoxes(); }

std::vector<std::string> AppTest::StatusTexts(int pane) {
  std::vector<std::string> texts;
  for (const HeadlessStatusRecord& r : HeadlessStatusHistory())
    if (r.Pane == pane) texts.push_back(r.Text);
  return texts;
}

void AppTest::ClearRecords() {
  HeadlessClearMessageBoxes();
  HeadlessScriptMessageBoxAnswers({});
  HeadlessClearStatusHistory();
  PlatformDebugListClear();
}
