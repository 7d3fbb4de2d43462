// ReadSettings: defaults, the two corrections written back, and the paths it derives.
#include "services/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "tests/platform/temp_dir.h"

namespace {

// The tests put exact bytes into an ini file in a temporary directory, call ReadSettings, and
// compare both the global Settings record and the bytes left in the file. SetProgramDirectory has
// to come first, since it derives the path of that file. ReadSettings forces ShowStatusBar to 1
// and replaces a scramble mode outside 0 to 2 with 0, writing to the file only what it had to
// correct. The record and the read-only switch are global, so the fixture resets them for each
// test.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    Settings = SettingsRecord{};
    SetSettingsReadOnly(false);
    SetProgramDirectory(dir_.Path().c_str());
  }
  void TearDown() override { SetSettingsReadOnly(false); }
  std::string IniFile() const { return dir_.File("Kestrova.ini"); }
  TempDir dir_;
};

TEST_F(SettingsTest, ProgramDirectoryAndDerivedPaths) {
  EXPECT_EQ(Settings.ProgramDirectory, dir_.Path());
  EXPECT_EQ(Settings.SettingsFile, dir_.Path() + "/Kestrova.ini");
  EXPECT_EQ(Settings.DefaultBiosDir, dir_.Path() + "/BIOS");
  EXPECT_EQ(Settings.DefaultPluginDir, dir_.Path() + "/Plugins");
  EXPECT_EQ(ProgramDirectoryPath("readme.txt"), dir_.Path() + "/readme.txt");

  SetProgramDirectory("/games/kestrova/");
  EXPECT_EQ(Settings.ProgramDirectory, "/games/kestrova");
  EXPECT_EQ(Settings.SettingsFile, "/games/kestrova/Kestrova.ini");
  // The root is the edge case of dropping the final slash: the result must have one slash, neither
  // two nor none.
  SetProgramDirectory("/");
  EXPECT_EQ(Settings.SettingsFile, "/Kestrova.ini");
  // A longer path is kept whole rather than cut to some other folder.
  std::string deep = "/" + std::string(300, 'd');
  SetProgramDirectory(deep.c_str());
  EXPECT_EQ(Settings.DefaultBiosDir, deep + "/BIOS");

  std::string previous = PlatformGetWorkingDirectory();
  ASSERT_TRUE(PlatformSetWorkingDirectory(dir_.Path().c_str()));
  // Without an argument the current working directory is used. The previous one is restored before
  // the comparison, so later tests do not run from a temporary folder.
  SetProgramDirectory();
  PlatformSetWorkingDirectory(previous.c_str());
  // Both sides are resolved because the working directory may be reported with symbolic links
  // already followed.
  EXPECT_EQ(std::filesystem::canonical(Settings.ProgramDirectory),
            std::filesystem::canonical(dir_.Path()));
}

TEST_F(SettingsTest, NoFileGivesDefaultsAndWritesShowStatusBar) {
  Settings.AutoLoadBootFile = 7;  // must be overwritten
  ReadSettings();
  EXPECT_EQ(Settings.DefaultDir, "");
  EXPECT_EQ(Settings.BiosImage, "");
  EXPECT_EQ(Settings.AdvancePCOnUnhandled, 0);
  EXPECT_EQ(Settings.AutoScrollDebugOutput, 0);
  EXPECT_EQ(Settings.AutoLoadBootFile, 1);
  EXPECT_EQ(Settings.ShowStatusBar, 1);
  EXPECT_EQ(Settings.ShowSplashScreen, 1);
  EXPECT_EQ(Settings.ShowUnspecifiedPluginErrors, 1);
  EXPECT_EQ(Settings.ShowUnspecifiedBIOSErrors, 1);
  EXPECT_EQ(Settings.LimitDebugOutput, 1);
  EXPECT_EQ(Settings.DumpOnLimit, 1);
  EXPECT_EQ(Settings.DefaultScrambleMode, 0);
  EXPECT_EQ(Settings.WindowSizeWidth, 640);
  EXPECT_EQ(Settings.WindowSizeHeight, 480);
  // A missing ShowStatusBar is treated like a wrong one and written. The other defaults, the
  // scramble mode among them, stay in memory only.
  EXPECT_EQ(ReadBytes(IniFile()), "[Settings]\nShowStatusBar=1\n");
}

TEST_F(SettingsTest, EveryKeyIsRead) {
  // Apart from ShowStatusBar, each value differs from its default, so a key that was ignored would
  // show up below. Scrambled is read from the Default section, not from Settings.
  WriteBytes(IniFile(),
             "[Settings]\n"
             "DefaultDir=/home/me/dc\n"
             "BIOSImage=/home/me/bios/dc_boot.bin\n"
             "AdvancePCOnUnhandled=1\n"
             "AutoScrollDebugOutput=1\n"
             "AutoLoadBootFile=0\n"
             "ShowStatusBar=1\n"
             "ShowSplashScreen=0\n"
             "ShowUnspecifiedPluginErrors=0\n"
             "ShowUnspecifiedBIOSErrors=0\n"
             "LimitDebugOutput=0\n"
             "DumpOnLimit=0\n"
             "WindowSizeWidth=800\n"
             "WindowSizeHeight=600\n"
             "[Default]\n"
             "Scrambled=2\n");
  std::string before = ReadBytes(IniFile());
  ReadSettings();
  EXPECT_EQ(Settings.DefaultDir, "/home/me/dc");
  EXPECT_EQ(Settings.BiosImage, "/home/me/bios/dc_boot.bin");
  EXPECT_EQ(Settings.AdvancePCOnUnhandled, 1);
  EXPECT_EQ(Settings.AutoScrollDebugOutput, 1);
  EXPECT_EQ(Settings.AutoLoadBootFile, 0);
  EXPECT_EQ(Settings.ShowSplashScreen, 0);
  EXPECT_EQ(Settings.ShowUnspecifiedPluginErrors, 0);
  EXPECT_EQ(Settings.ShowUnspecifiedBIOSErrors, 0);
  EXPECT_EQ(Settings.LimitDebugOutput, 0);
  EXPECT_EQ(Settings.DumpOnLimit, 0);
  EXPECT_EQ(Settings.DefaultScrambleMode, 2);
  EXPECT_EQ(Settings.WindowSizeWidth, 800);
  EXPECT_EQ(Settings.WindowSizeHeight, 600);
  EXPECT_EQ(ReadBytes(IniFile()), before);  // nothing to correct, nothing written
}

TEST_F(SettingsTest, CorrectionsAreWrittenBack) {
  // File is the text before the read, After the exact text expected once it has been read and
  // corrected.
  struct Case {
    const char* File;
    int ScrambleMode;
    const char* After;
  } cases[] = {
      {"[Settings]\nshowstatusbar=0\n[Default]\nScrambled=7\n", 0,
       "[Settings]\nshowstatusbar=1\n[Default]\nScrambled=0\n"},
      {"[Settings]\nShowStatusBar=1\n[Default]\nScrambled=-1\n", 0,
       "[Settings]\nShowStatusBar=1\n[Default]\nScrambled=0\n"},
      {"[Settings]\nShowStatusBar=1\n[default]\nscrambled = 1\n", 1,
       "[Settings]\nShowStatusBar=1\n[default]\nscrambled = 1\n"},
      {"; mine\n[Default]\nScrambled=3\n", 0,
       "; mine\n[Default]\nScrambled=0\n\n[Settings]\nShowStatusBar=1\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(IniFile(), c.File);
    ReadSettings();
    EXPECT_EQ(Settings.ShowStatusBar, 1) << c.File;
    EXPECT_EQ(Settings.DefaultScrambleMode, c.ScrambleMode) << c.File;
    EXPECT_EQ(ReadBytes(IniFile()), c.After) << c.File;
  }
}

TEST_F(SettingsTest, ReadOnlyDropsWritesButStillCorrects) {
  SetSettingsReadOnly(true);
  ReadSettings();
  // Even the ShowStatusBar line that a missing file normally receives is held back, so no file
  // appears.
  EXPECT_FALSE(std::filesystem::exists(IniFile()));
  EXPECT_EQ(Settings.ShowStatusBar, 1);

  const char* text = "[Settings]\nShowStatusBar=0\n[Default]\nScrambled=9\n";
  WriteBytes(IniFile(), text);
  ReadSettings();
  // Direct writes are dropped in the same way as the corrections made by ReadSettings.
  WriteSettingText("Settings", "DefaultDir", "/x");
  EXPECT_EQ(Settings.ShowStatusBar, 1);
  EXPECT_EQ(Settings.DefaultScrambleMode, 0);
  EXPECT_EQ(ReadBytes(IniFile()), text);
}

TEST_F(SettingsTest, DirectAccessUsesTheSettingsFile) {
  WriteSettingText("Game Title", "Alttitle", "A longer title");
  EXPECT_EQ(ReadSettingText("game title", "ALTTITLE", "x"), "A longer title");
  // The size includes room for a terminator, so 5 returns four characters.
  EXPECT_EQ(ReadSettingText("Game Title", "Alttitle", "x", 5), "A lo");
  // The fallback comes back as given: 3 is not corrected to 0 here, because the range check
  // belongs to ReadSettings.
  EXPECT_EQ(ReadSettingInt("Game Title", "Scrambled", 3), 3);
  WriteSettingText("Game Title", "Scrambled", "1");
  EXPECT_EQ(ReadSettingInt("Game Title", "Scrambled", 3), 1);
  // Reading a missing key wrote nothing, and the second write joined the existing section instead
  // of opening another.
  EXPECT_EQ(ReadBytes(IniFile()), "[Game Title]\nAlttitle=A longer title\nScrambled=1\n");
}

}  // namespace
