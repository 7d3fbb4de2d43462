// The settings file "Kestrova.ini" and its in-memory copy.
#include "services/settings.h"

#include <atomic>

#include "platform/platform.h"

// Keeps one global record of the program's settings and reaches the settings file through thin
// wrappers over the platform's profile calls. SetProgramDirectory has to run before ReadSettings,
// because it works out the file path that the read and write wrappers take from the record.
// ReadSettings then copies the keys into the record and corrects some out-of-range values. A
// read-only flag, tested on each write, drops writes to the file while the record itself can still
// change.
SettingsRecord Settings;

namespace {

// Atomic, so one thread can switch it while another is writing a setting.
std::atomic<bool> s_settingsReadOnly{false};

}  // namespace

void SetProgramDirectory() { SetProgramDirectory(PlatformGetWorkingDirectory().c_str()); }

// The directory is kept whole: cutting a longer path at 259 characters would name
// some other folder.
void SetProgramDirectory(const char* directory) {
  // Null counts as an empty path. The loop turns "/data//" into "/data" but keeps a lone "/",
  // which is the root.
  std::string folder = directory ? directory : "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Settings.ProgramDirectory = folder;
  // Has to follow the assignment above, since ProgramDirectoryPath builds on
  // Settings.ProgramDirectory.
  Settings.SettingsFile = ProgramDirectoryPath("Kestrova.ini");
  PlatformSetSettingsFile(Settings.SettingsFile.c_str());
  Settings.DefaultBiosDir = ProgramDirectoryPath("BIOS");
  Settings.DefaultPluginDir = ProgramDirectoryPath("Plugins");
}

std::string ProgramDirectoryPath(const char* name) {
  const std::string& folder = Settings.ProgramDirectory;
  std::string path = folder;
  // The root "/" already ends in a slash, so it gives "/BIOS" and not "//BIOS"; "/data" gives
  // "/data/BIOS".
  if (path.empty() || path.back() != '/') path += '/';
  return path + (name ? name : "");
}

void ReadSettings() {
  Settings.DefaultDir = ReadSettingText("Settings", "DefaultDir", "");
  Settings.BiosImage = ReadSettingText("Settings", "BIOSImage", "");
  Settings.HardwareModel = ReadSettingText("Settings", "HardwareModel", "Simple");
  Settings.SerialPty = ReadSettingInt("Settings", "SerialPty", 0);
  Settings.AdvancePCOnUnhandled = ReadSettingInt("Settings", "AdvancePCOnUnhandled", 0);
  Settings.AutoScrollDebugOutput = ReadSettingInt("Settings", "AutoScrollDebugOutput", 0);
  Settings.AutoLoadBootFile = ReadSettingInt("Settings", "AutoLoadBootFile", 1);
  // The status bar is always created: a missing or 0 value is written back as 1.
  Settings.ShowStatusBar = ReadSettingInt("Settings", "ShowStatusBar", 0);
  // When writes are dropped the file keeps its value, but the record still becomes 1.
  if (Settings.ShowStatusBar == 0) {
    WriteSettingText("Settings", "ShowStatusBar", "1");
    Settings.ShowStatusBar = 1;
  }
  Settings.ShowSplashScreen = ReadSettingInt("Settings", "ShowSplashScreen", 1);
  Settings.ShowUnspecifiedPluginErrors =
      ReadSettingInt("Settings", "ShowUnspecifiedPluginErrors", 1);
  Settings.ShowUnspecifiedBIOSErrors = ReadSettingInt("Settings", "ShowUnspecifiedBIOSErrors", 1);
  Settings.LimitDebugOutput = ReadSettingInt("Settings", "LimitDebugOutput", 1);
  Settings.DumpOnLimit = ReadSettingInt("Settings", "DumpOnLimit", 1);
  Settings.LimitSpeed = ReadSettingInt("Settings", "LimitSpeed", 1) != 0;
  Settings.DefaultScrambleMode = ReadSettingInt("Default", "Scrambled", 0);
  if (Settings.DefaultScrambleMode < 0 || Settings.DefaultScrambleMode > 2) {
    WriteSettingText("Default", "Scrambled", "0");
    Settings.DefaultScrambleMode = 0;
  }
  Settings.WindowSizeWidth = ReadSettingInt("Settings", "WindowSizeWidth", 640);
  Settings.WindowSizeHeight = ReadSettingInt("Settings", "WindowSizeHeight", 480);
  Settings.GdbPort = ReadSettingInt("Settings", "GdbPort", 0);
  // Unlike the scramble mode, a port out of range is corrected only in memory: 70000 counts as 0
  // and stays in the file.
  if (Settings.GdbPort < 0 || Settings.GdbPort > 65535) Settings.GdbPort = 0;
}

std::string ReadSettingText(const char* section, const char* key, const char* defaultValue,
                            size_t room) {
  return PlatformProfileReadText(Settings.SettingsFile.c_str(), section, key, defaultValue, room);
}

int ReadSettingInt(const char* section, const char* key, int defaultValue) {
  return PlatformProfileReadInt(Settings.SettingsFile.c_str(), section, key, defaultValue);
}

void WriteSettingText(const char* section, const char* key, const char* value) {
  // The caller is not told that the write was dropped, so code that needs the stored value has to
  // read it back.
  if (s_settingsReadOnly.load()) return;
  PlatformProfileWriteText(Settings.SettingsFile.c_str(), section, key, value);
}

void SetSettingsReadOnly(bool readOnly) { s_settingsReadOnly.store(readOnly); }
