// The picture's options and the window's place (kept in Kestrova.ini), screenshots,
// File > Recent, and files opened by what they hold (dropped files, recent entries).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "media/images.h"
#include "media/ip_bin.h"
#include "platform/display_surface.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "shell/application.h"
#include "shell/menu_state.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "platform/host.h"
#include "shell/window_services.h"

namespace fs = std::filesystem;

namespace {

// The copy of the picture options that the rest of this code works from. ReadWindowSettings must
// fill it before PictureCommand runs, because PictureCommand writes the whole set back and would
// otherwise store the defaults over the user's choices.
PictureOptions s_picture;

struct ScalingName {
  PictureScaling Scaling;
  int Command;
  const char* Name;
};
// Each row ties a scaling mode to its menu command and to the text stored in the settings file.
// The text is compared exactly when read back, so changing one makes settings already stored under
// the old text fall back to FitWindow.
constexpr ScalingName kScalingNames[] = {
    {PictureScaling::FitWindow, CommandFitWindow, "Fit Window"},
    {PictureScaling::IntegerScale, CommandIntegerScale, "Integer Scale"},
    {PictureScaling::OriginalSize, CommandOriginalSize, "Original Size"},
};

void WriteSettingInt(const char* key, int value) {
  WriteSettingText("Settings", key, std::to_string(value).c_str());
}

// Each scaling item is compared with the current mode, so the three behave as a radio group with
// one check mark. The window gets the same options in the same call, which keeps menu and picture
// in step.
void ShowPictureOptions() {
  for (const ScalingName& s : kScalingNames)
    SetMenuItemChecked(s.Command, s_picture.Scaling == s.Scaling);
  SetMenuItemChecked(CommandSmoothScaling, s_picture.Smooth);
  SetMenuItemChecked(CommandFullScreen, s_picture.FullScreen);
  SetPictureOptions(MainWindow, s_picture);
}

void WritePictureOptions() {
  for (const ScalingName& s : kScalingNames)
    if (s.Scaling == s_picture.Scaling) WriteSettingText("Settings", "PictureScaling", s.Name);
  WriteSettingInt("SmoothScaling", s_picture.Smooth ? 1 : 0);
  WriteSettingInt("FullScreen", s_picture.FullScreen ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Recent files: section "Recent", keys File1 (newest) to File10.

std::string RecentKey(int index) { return "File" + std::to_string(index + 1); }

// Writes every key, with empty text past the end of the list, so that a shorter list leaves no old
// entries behind. RecentFiles skips the empty ones.
void WriteRecentFiles(const std::vector<std::string>& files) {
  for (int i = 0; i < RecentFileCount; ++i) {
    std::string key = RecentKey(i);
    WriteSettingText("Recent", key.c_str(), i < int(files.size()) ? files[size_t(i)].c_str() : "");
  }
}

// The path is tidied as text only: "/games/a/../b.iso" becomes "/games/b.iso" without the file
// having to exist, and symbolic links are not followed. If the working directory cannot be found,
// the path comes back as given.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// ---------------------------------------------------------------------------
// What a file holds

enum class FileKind { Missing, IsoImage, IpBin, Elf, BootFile };

// Tests the first bytes before the ISO 9660 check, and closes its own handle before that check
// takes the path. BootFile is what remains, so an empty or very short file also ends there rather
// than as an error.
FileKind KindOfFile(const std::string& path) {
  PlatformFile* file = PlatformOpenFileForReading(path.c_str());
  if (!file) return FileKind::Missing;
  uint8_t head[16] = {};
  size_t got = PlatformReadFile(file, head, sizeof head);
  PlatformCloseFile(file);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the E of "ELF" would become part of the escape.
  if (got >= 4 && std::memcmp(head,
                              "\x7F"
                              "ELF",
                              4) == 0)
    return FileKind::Elf;
  if (got == 16 && std::memcmp(head, "SEGA SEGAKATANA ", 16) == 0) return FileKind::IpBin;
  if (IsIso9660Image(path.c_str())) return FileKind::IsoImage;
  return FileKind::BootFile;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picture and window place

void ReadWindowSettings(MainWindowRequest& request) {
  std::string scaling = ReadSettingText("Settings", "PictureScaling", "Fit Window");
  // Starting from fresh options means that a stored text matching no row leaves the scaling at
  // FitWindow.
  s_picture = PictureOptions{};
  for (const ScalingName& s : kScalingNames)
    if (scaling == s.Name) s_picture.Scaling = s.Scaling;
  s_picture.Smooth = ReadSettingInt("Settings", "SmoothScaling", 1) != 0;
  s_picture.FullScreen = ReadSettingInt("Settings", "FullScreen", 0) != 0;
  request.Picture = s_picture;

  // Stands for "key absent". Zero and negative values cannot serve, as they are real positions on
  // a desktop with several screens. Both keys are needed: X = 200 without a Y gives HasPosition
  // false and a place of (0, 0).
  constexpr int kNoPosition = -100000;
  WindowPlacement& place = request.Placement;
  place.X = ReadSettingInt("Settings", "WindowPositionX", kNoPosition);
  place.Y = ReadSettingInt("Settings", "WindowPositionY", kNoPosition);
  place.HasPosition = place.X != kNoPosition && place.Y != kNoPosition;
  if (!place.HasPosition) place.X = place.Y = 0;
  // The size is copied from the request, so the caller has to set ClientWidth and ClientHeight
  // before calling.
  place.ClientWidth = request.ClientWidth;
  place.ClientHeight = request.ClientHeight;
  place.Maximized = ReadSettingInt("Settings", "WindowMaximized", 0) != 0;
}

// Call it once MainWindow is set, since the options are sent to that handle.
void ShowWindowSettings() { ShowPictureOptions(); }

// Has to run while the main window still exists. Whatever the window cannot report, be it the
// whole place, the position or a size above zero, is left in the settings as it was.
void SaveWindowSettings() {
  WindowPlacement place;
  if (!MainWindow || !GetWindowPlacement(MainWindow, place)) return;
  if (place.HasPosition) {
    WriteSettingInt("WindowPositionX", place.X);
    WriteSettingInt("WindowPositionY", place.Y);
  }
  if (place.ClientWidth > 0 && place.ClientHeight > 0) {
    WriteSettingInt("WindowSizeWidth", place.ClientWidth);
    WriteSettingInt("WindowSizeHeight", place.ClientHeight);
  }
  WriteSettingInt("WindowMaximized", place.Maximized ? 1 : 0);
}

const PictureOptions& CurrentPictureOptions() { return s_picture; }

// The two switches flip; any other id is looked up in the scaling table. An id found nowhere
// changes no option, though the settings are still written and the menu refreshed.
void PictureCommand(int id) {
  switch (id) {
    case CommandSmoothScaling: s_picture.Smooth = !s_picture.Smooth; break;
    case CommandFullScreen: s_picture.FullScreen = !s_picture.FullScreen; break;
    default:
      for (const ScalingName& s : kScalingNames)
        if (s.Command == id) s_picture.Scaling = s.Scaling;
      break;
  }
  WritePictureOptions();
  ShowPictureOptions();
}

// The command is a toggle, so without this test a call in windowed mode would enter full screen.
void LeaveFullScreen() {
  if (s_picture.FullScreen) PictureCommand(CommandFullScreen);
}

// ---------------------------------------------------------------------------
// Screenshots

std::string SaveScreenshot() {
  std::string folder = ProgramDirectoryPath("screenshots");
  std::error_code error;
  // A failure here is not reported at once; it shows up below, when the picture cannot be written.
  fs::create_directories(folder, error);
  PlatformDateTime now = PlatformUtcNow();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "Kestrova-%04d%02d%02d-%02d%02d%02d", now.Year, now.Month,
                now.Day, now.Hour, now.Minute, now.Second);
  std::string path = folder + "/" + stamp + ".png";
  // The stamp only resolves seconds, so a second picture within the same second gets "-2" and a
  // third "-3". If the existence test itself fails it returns false, which ends the loop.
  for (int n = 2; fs::exists(path, error); ++n)
    path = folder + "/" + stamp + "-" + std::to_string(n) + ".png";

  // Fetched only to find out whether a frame with a non-empty visible area exists; the save below
  // takes just the path.
  PlatformWindowPicture picture;
  if (!PlatformCopyWindowPicture(&picture) || picture.Shown.Right <= picture.Shown.Left ||
      picture.Shown.Bottom <= picture.Shown.Top) {
    SetStatusText(0, "%s", "Screenshot not saved - no frame shown yet");
    return "";
  }
  if (!PlatformSaveWindowPicture(path.c_str())) {
    SetStatusText(0, "Screenshot not saved - cannot write %s", path.c_str());
    return "";
  }
  SetStatusText(0, "Screenshot saved as %s", path.c_str());
  return path;
}

// ---------------------------------------------------------------------------
// Recent files

std::vector<std::string> RecentFiles() {
  // Gaps are closed up: with File1 and File3 set and File2 empty, File3's path has index 1. An
  // index therefore means a place in this list, not a key number.
  std::vector<std::string> files;
  for (int i = 0; i < RecentFileCount; ++i) {
    std::string key = RecentKey(i);
    std::string path = ReadSettingText("Recent", key.c_str(), "", 4096);
    if (!path.empty()) files.push_back(path);
  }
  return files;
}

// Removing the path before inserting it moves a known file to the front instead of listing it
// twice. With ten entries, reopening the fourth keeps ten, while a new file pushes out the oldest.
// Paths are compared as exact text, which is why they are made absolute first.
void NoteRecentFile(const char* path) {
  if (!path || !*path) return;
  std::string absolute = AbsolutePath(path);
  std::vector<std::string> files = RecentFiles();
  std::erase(files, absolute);
  files.insert(files.begin(), absolute);
  if (files.size() > size_t(RecentFileCount)) files.resize(size_t(RecentFileCount));
  WriteRecentFiles(files);
}

// The list is read again here, so the index must come from the list as it now stands; one out of
// range does nothing.
void OpenRecentFile(int index) {
  std::vector<std::string> files = RecentFiles();
  if (index < 0 || index >= int(files.size())) return;
  OpenFileByContents(files[size_t(index)].c_str());
}

// ---------------------------------------------------------------------------
// Files opened by what they hold

bool OpenFileByContents(const char* path) {
  // A null path becomes empty text, since std::string cannot be built from null.
  std::string file = path ? path : "";
  switch (KindOfFile(file)) {
    case FileKind::Missing:
      DebugPrint("*could not open \"%s\"", file.c_str());
      SetStatusText(0, "Could not open %s", file.c_str());
      return false;
    case FileKind::IsoImage: return LoadIsoImageFile(file.c_str());
    case FileKind::IpBin: return LoadIpBinFile(file.c_str());
    case FileKind::Elf: return LoadElfFile(file.c_str());
    case FileKind::BootFile: return LoadBootFileFromPath(file.c_str());
  }
  return false;
}
