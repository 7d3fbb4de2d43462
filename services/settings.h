// The settings file "Kestrova.ini" in the program directory and its in-memory copy.
#pragma once

#include <cstddef>
#include <string>

struct SettingsRecord {
  std::string ProgramDirectory;  // working directory at start-up
  std::string SettingsFile;      // ProgramDirectory/Kestrova.ini
  std::string DefaultBiosDir;    // ProgramDirectory/BIOS
  std::string DefaultPluginDir;  // ProgramDirectory/Plugins
  std::string DefaultDir;
  std::string BiosImage;
  std::string HardwareModel = "Simple";  // "Simple" or "Console"
  int SerialPty = 0;  // 1: the serial port goes to a pseudo-terminal, not the window
  int AdvancePCOnUnhandled = 0;
  int AutoScrollDebugOutput = 0;
  int AutoLoadBootFile = 1;
  int ShowStatusBar = 1;
  int ShowSplashScreen = 1;
  int ShowUnspecifiedPluginErrors = 1;
  int ShowUnspecifiedBIOSErrors = 1;
  int LimitDebugOutput = 1;
  int DumpOnLimit = 1;
  int LimitSpeed = 1;  // the console model runs in real time (Emulation menu)
  int DefaultScrambleMode = 0;
  int WindowSizeWidth = 640;
  int WindowSizeHeight = 480;
  int GdbPort = 0;  // kestrova-debug listens for gdb on this port at start-up; 0: off
};

extern SettingsRecord Settings;

// Takes the working directory as ProgramDirectory (at most 259 characters) and
// derives the settings-file path and the default BIOS and plug-in folders.
void SetProgramDirectory();
void SetProgramDirectory(const char* directory);
// `name` in ProgramDirectory ("Kestrova.ini" -> ProgramDirectory/Kestrova.ini).
std::string ProgramDirectoryPath(const char* name);

// Fills Settings from the file, with the defaults and the two corrections
// ("ShowStatusBar" 0 written back as 1; "Default"/"Scrambled" outside 0..2 written
// back as 0). The window-size keys are read here as well.
void ReadSettings();

// Direct access to the settings file, always Settings.SettingsFile.
std::string ReadSettingText(const char* section, const char* key, const char* defaultValue,
                            size_t room = 260);
int ReadSettingInt(const char* section, const char* key, int defaultValue);
void WriteSettingText(const char* section, const char* key, const char* value);

// When set, writes are dropped (kestrova-run never writes the settings file).
void SetSettingsReadOnly(bool readOnly);
