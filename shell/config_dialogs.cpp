// The "&Settings" dialogs (Preferences, Video, BIOS, Directorys, Input) and the About
// box. Each reads and writes the settings file; BIOS and Input also load on the spot.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/images.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "plugins/host/controller_plugin.h"
#include "resources/resources.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/dialog.h"

namespace {

// Supplies the handlers behind the modal settings dialogs: an init handler fills the controls, a
// command handler stores the choices on OK, and Cancel closes without writing a key. Preferences
// and Directorys only touch settings. BIOS and Input also act while they are open, loading images
// into the boot ROM or swapping the controller plug-in, so they run through RunStoppingDialog,
// which restarts an emulation that their init handlers stopped. The Input handlers share
// file-level variables that InputInit resets each time the dialog opens.
std::string InFolder(const std::string& folder, const std::string& name) {
  return folder + "/" + name;
}

// Does nothing when no emulation runs, so handlers may call it again at any point. Restarting is
// left to RunStoppingDialog, which noted the state before the dialog opened.
void StopRunningEmulation() {
  if (EmulationRunning.load()) StopEmulation(false);
}

// ---------------------------------------------------------------------------
// Preferences

struct PreferenceKey {
  int Control;
  const char* Key;
  // Points into the global Settings record, so one table drives the showing, writing and reading
  // back of each check box.
  int* Value;
  // Counts only when the key is absent from the file at read-back, for instance because writes are
  // being dropped.
  int ReadBackDefault;
};

// In the order they are written.
const PreferenceKey kPreferenceKeys[] = {
    {PrefShowStatusBar, "ShowStatusBar", &Settings.ShowStatusBar, 1},
    {PrefShowBiosErrors, "ShowUnspecifiedBIOSErrors", &Settings.ShowUnspecifiedBIOSErrors, 1},
    {PrefShowPluginErrors, "ShowUnspecifiedPluginErrors", &Settings.ShowUnspecifiedPluginErrors, 1},
    {PrefShowSplash, "ShowSplashScreen", &Settings.ShowSplashScreen, 1},
    {PrefAutoScroll, "AutoScrollDebugOutput", &Settings.AutoScrollDebugOutput, 0},
    {PrefLimitOutput, "LimitDebugOutput", &Settings.LimitDebugOutput, 0},
    {PrefDumpOnLimit, "DumpOnLimit", &Settings.DumpOnLimit, 0},
    {PrefAutoLoadBootFile, "AutoLoadBootFile", &Settings.AutoLoadBootFile, 1},
    {PrefAdvancePc, "AdvancePCOnUnhandled", &Settings.AdvancePCOnUnhandled, 0},
};

// Shows the values in memory, not those in the file.
void PreferencesInit(Dialog& dialog) {
  for (const PreferenceKey& key : kPreferenceKeys)
    SetDialogCheck(dialog, key.Control, *key.Value != 0);
  // ReadSettings keeps the mode within 0 to 2, so the last branch below stands for 2.
  int mode = Settings.DefaultScrambleMode;
  SetDialogCheck(dialog,
                 mode == 0   ? PrefUnscrambled
                 : mode == 1 ? PrefScrambled
                             : PrefScrambledByName,
                 true);
}

// Writes all the keys first, then refills Settings from the file. Memory therefore ends up with
// what the file really holds: if writes are dropped, the old file values come back rather than the
// choices in the dialog.
void PreferencesOk(Dialog& dialog) {
  for (const PreferenceKey& key : kPreferenceKeys) {
    bool checked = DialogChecked(dialog, key.Control);
    // Unchecked, the status-bar key goes in under its other spelling; key names
    // compare without regard to case, so it is the same key.
    const char* name = key.Control == PrefShowStatusBar && !checked ? "ShowStatusbar" : key.Key;
    WriteSettingText("Settings", name, checked ? "1" : "0");
  }
  // The third choice is the fallback, so its button is not queried.
  const char* scramble = DialogChecked(dialog, PrefUnscrambled) ? "0"
                         : DialogChecked(dialog, PrefScrambled) ? "1"
                                                                : "2";
  WriteSettingText("Default", "Scrambled", scramble);
  // An unchecked status bar reads back as 0 here and lasts until the next ReadSettings, which
  // turns it into 1 again.
  for (const PreferenceKey& key : kPreferenceKeys)
    *key.Value = ReadSettingInt("Settings", key.Key, key.ReadBackDefault);
  Settings.DefaultScrambleMode = ReadSettingInt("Default", "Scrambled", 0);
  EndDialog(dialog, DialogOk);
}

// Clicks on the check boxes need no handling, because their state is read only on OK.
void PreferencesCommand(Dialog& dialog, int id) {
  if (id == DialogOk) PreferencesOk(dialog);
  if (id == DialogCancel) EndDialog(dialog, DialogCancel);
}

// ---------------------------------------------------------------------------
// Directorys

struct DirectoryField {
  int Control;
  const char* Key;
};
// DirectorysOk goes through these by index and takes entry 0 as the default directory, so the
// order and the count of three must match its code.
const DirectoryField kDirectoryFields[] = {
    {DirDefaultEdit, "DefaultDir"}, {DirBiosEdit, "BIOSDir"}, {DirPluginEdit, "PluginDir"}};

void DirectorysInit(Dialog& dialog) {
  SetDialogText(dialog, DirDefaultEdit, ReadSettingText("Settings", "DefaultDir", ""));
  // The default folder is only shown here, but OK stores whatever the field holds. From then on it
  // is an explicit path that no longer follows the program directory.
  SetDialogText(dialog, DirBiosEdit,
                ReadSettingText("Settings", "BIOSDir", Settings.DefaultBiosDir.c_str()));
  SetDialogText(dialog, DirPluginEdit,
                ReadSettingText("Settings", "PluginDir", Settings.DefaultPluginDir.c_str()));
}

bool HasControlCharacter(const std::string& text) {
  // Read as unsigned char, because where char is signed a UTF-8 byte such as 0xC3 would be -61 and
  // pass for a control character.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Checks all three fields before writing any, so a bad third entry does not leave the first two
// already stored.
void DirectorysOk(Dialog& dialog) {
  std::string texts[3];
  for (int i = 0; i < 3; ++i) {
    // Cut before the check, so only the part that would be stored is examined.
    texts[i] = DialogText(dialog, kDirectoryFields[i].Control).substr(0, SettingTextLimit);
    // Such a value would break the line structure of the settings file.
    if (HasControlCharacter(texts[i])) {
      ShowMessage("Directorys", MessageBoxIconStop, "%s",
                  "A directory name may not contain line breaks or other control characters.");
      // Returning without EndDialog keeps the dialog open for the user to correct the name.
      return;
    }
  }
  for (int i = 0; i < 3; ++i)
    WriteSettingText("Settings", kDirectoryFields[i].Key, texts[i].c_str());
  // Only this directory has a copy in Settings to update; the BIOS and plug-in folders are read
  // from the file whenever they are needed.
  Settings.DefaultDir = texts[0];
  EndDialog(dialog, DialogOk);
}

void DirectorysCommand(Dialog& dialog, int id) {
  if (id == DialogOk) DirectorysOk(dialog);
  if (id == DialogCancel) EndDialog(dialog, DialogCancel);
}

// ---------------------------------------------------------------------------
// BIOS Configuration

constexpr uint32_t kBiosIdOffset = 0x7C1;
// The six identification bytes take up 0x7C1 to 0x7C6; this field runs from 0x7C8 to 0x7D1.
constexpr uint32_t kBiosVersionOffset = 0x7C8;
constexpr uint32_t kBiosVersionLength = 10;

std::string BiosFolder() {
  return ReadSettingText("Settings", "BIOSDir", Settings.DefaultBiosDir.c_str());
}

// Compares exactly six bytes, without a terminating NUL. A zeroed boot ROM fails the test, which
// is why candidates are loaded into an emptied one.
bool BootRomHoldsBios() {
  return std::memcmp(MachineMemory.BootRom + kBiosIdOffset, "KABUTO", 6) == 0;
}

std::string BootRomVersion() {
  const char* text = reinterpret_cast<const char*>(MachineMemory.BootRom + kBiosVersionOffset);
  // Stops at a NUL or after ten bytes, since the field need not be terminated. A zeroed ROM gives
  // an empty string.
  return std::string(text, strnlen(text, kBiosVersionLength));
}

// Loads a candidate into an emptied boot ROM, so that a short or unreadable file
// is not taken for the image that was there before.
int LoadBiosCandidate(const std::string& path, uint32_t flags) {
  std::memset(MachineMemory.BootRom, 0, BootRomSize);
  return LoadBiosImage(path.c_str(), flags);
}

// Tries each *.bin file in the real boot ROM, which serves as the scratch buffer. The emulation
// must therefore be stopped before the first candidate is loaded.
void BiosInit(Dialog& dialog) {
  StopRunningEmulation();
  std::string folder = BiosFolder();
  std::string selected = ReadSettingText("Settings", "BIOSImage", "");
  SetDialogCheck(dialog, BiosLoadCheck, ReadSettingInt("Settings", "AutoLoadBIOSOnAccept", 1) != 0);

  std::vector<std::string> files = PlatformFindFiles(folder.c_str(), "*.bin");
  if (files.empty()) {
    DebugPrint("*No BIOS found in BIOS directory \"%s\"", folder.c_str());
    ShowMessage("BIOS Error", MessageBoxIconStop,
                "No BIOS found in BIOS directory \"%s\". Please specify a different directory",
                folder.c_str());
    SetStatusText(0, "No BIOS found in BIOS directory");
    // The dialog is ended from its own init handler, so the return must follow before the list is
    // filled.
    EndDialog(dialog, DialogCancel);
    return;
  }
  ClearDialogList(dialog, BiosList);
  for (const std::string& file : files) {
    std::string path = InFolder(folder, file);
    // Both tests count: the file has to load, and the loaded bytes have to carry the BIOS
    // identification.
    if (LoadBiosCandidate(path, 0) == 1 && BootRomHoldsBios()) {
      int index = AddDialogListItem(dialog, BiosList, file);
      // Compares whole paths, in the form in which BiosOk stores them. An image configured from
      // another folder leaves the list without a selection.
      if (path == selected) {
        SelectDialogListItem(dialog, BiosList, index);
        // The version has to be read now, while this image is still in the ROM; the next candidate
        // overwrites it.
        SetDialogText(dialog, BiosVersionText, BootRomVersion());
      }
    } else {
      std::memset(MachineMemory.BootRom, 0, BootRomSize);
    }
  }
}

// Rebuilds the path from the folder and the list entry, and returns an empty string when nothing
// is selected. Callers take empty as "no image".
std::string SelectedBiosPath(const Dialog& dialog) {
  int index = DialogListSelection(dialog, BiosList);
  if (index < 0) return {};
  return InFolder(BiosFolder(), DialogListItem(dialog, BiosList, index));
}

void BiosSelectionChanged(Dialog& dialog, int id) {
  if (id != BiosList) return;
  std::string path = SelectedBiosPath(dialog);
  if (path.empty()) return;
  // The version text comes from the boot ROM, so the picked image has to be loaded before it can
  // be shown.
  LoadBiosCandidate(path, 0);
  SetDialogText(dialog, BiosVersionText, BootRomVersion());
}

void BiosOk(Dialog& dialog) {
  std::string path = SelectedBiosPath(dialog);
  // Without a selection there is no image to name: the key keeps its value.
  if (!path.empty()) {
    WriteSettingText("Settings", "BIOSImage", path.c_str());
    Settings.BiosImage = path;
  }
  if (DialogChecked(dialog, BiosLoadCheck)) {
    WriteSettingText("Settings", "LoadBIOSOnAccept", "1");
    if (!path.empty()) LoadBiosImage(path.c_str(), BiosLoadVerbose);
  } else {
    WriteSettingText("Settings", "LoadBIOSOnAccept", "0");
    // The ROM contents and BiosLoaded are reset together, so that the flag does not report an
    // image that has been erased.
    std::memset(MachineMemory.BootRom, 0, BootRomSize);
    BiosLoaded = 0;
  }
  EndDialog(dialog, DialogOk);
}

void BiosCommand(Dialog& dialog, int id) {
  if (id == DialogOk) BiosOk(dialog);
  if (id == DialogCancel) EndDialog(dialog, DialogCancel);
}

// ---------------------------------------------------------------------------
// Input Configuration

std::string s_pluginFolder;
// A path is added only together with its list entry, after the type check, so index i means the
// same plug-in in both. Skipped files must not be added here.
std::vector<std::string> s_listedPluginPaths;  // parallel to the list's entries
// Set only when a selection change has found its plug-in; while it is not empty, InputOk prefers
// it to the list selection.
std::string s_pickedPluginPath;

enum class PluginProbe { Loaded, NotLoadable, NoPluginInfo };

// Loads the library, asks its GetPluginInfo and frees it again. `reason` says why a
// library could not be loaded.
PluginProbe ProbePlugin(const std::string& path, ControllerPluginInfo& info,
                        std::string* reason = nullptr) {
  // `info` is filled only when the result is Loaded; on the other results the caller must not read
  // it. A library that was opened is freed again on each way out.
  void* library = PlatformLoadLibrary(path.c_str());
  if (!library) {
    if (reason) *reason = PlatformLibraryError();
    return PluginProbe::NotLoadable;
  }
  auto getInfo =
      reinterpret_cast<GetPluginInfoExport>(PlatformFindExport(library, "GetPluginInfo"));
  if (!getInfo) {
    PlatformFreeLibrary(library);
    return PluginProbe::NoPluginInfo;
  }
  // Zeroed first, so that a field the plug-in does not fill in reads as 0 and not as leftover
  // stack contents.
  std::memset(&info, 0, sizeof info);
  getInfo(&info);
  // A plug-in may fill the whole name array; the forced NUL keeps later string reads inside it.
  info.Name[sizeof info.Name - 1] = 0;
  // Freed only after the call, since getInfo points into the library. The caller's `info` remains
  // usable.
  PlatformFreeLibrary(library);
  return PluginProbe::Loaded;
}

void InputInit(Dialog& dialog) {
  StopRunningEmulation();
  s_pluginFolder = ReadSettingText("Settings", "PluginDir", Settings.DefaultPluginDir.c_str());
  std::string configured = ReadSettingText("Settings", "ControllerPlugin", "");
  // These variables outlive the dialog; without the reset, a pick from an earlier opening would
  // still be stored on OK.
  s_listedPluginPaths.clear();
  s_pickedPluginPath.clear();

  std::vector<std::string> files = PlatformFindFiles(s_pluginFolder.c_str(), "*.so");
  if (files.empty()) {
    DebugPrint("*No Plugins found in Plugin directory \"%s\"", s_pluginFolder.c_str());
    ShowMessage("Plugin Error", MessageBoxIconStop,
                "No Plugins found in Plugin directory \"%s\". Please specify a different directory",
                s_pluginFolder.c_str());
    SetStatusText(0, "No Plugins found in Plugins directory");
    EndDialog(dialog, DialogCancel);
    return;
  }
  ClearDialogList(dialog, InputPluginList);
  // A file that is no plug-in is reported, with the file and the reason, and the
  // search goes on with the next one.
  for (const std::string& file : files) {
    std::string path = InFolder(s_pluginFolder, file);
    ControllerPluginInfo info;
    std::string reason;
    PluginProbe probe = ProbePlugin(path, info, &reason);
    if (probe == PluginProbe::NotLoadable) {
      DebugPrint("*Plugin '%s' could not be loaded", path.c_str());
      DebugPrint("*reason: %s", reason.c_str());
      ShowMessage("Plugin Error", MessageBoxIconStop, "Plugin '%s' could not be loaded\n%s",
                  path.c_str(), reason.c_str());
      continue;
    }
    if (probe == PluginProbe::NoPluginInfo) {
      DebugPrint("*Could not get link to GetPluginInfo");
      DebugPrint("*reason: Plugin '%s': GetPluginInfo missing", path.c_str());
      ShowMessage("Plugin Error", MessageBoxOk, "Could not get link to GetPluginInfo\n%s",
                  ("Plugin '" + path + "': GetPluginInfo missing").c_str());
      continue;
    }
    // A plug-in of another type is no error, so it is passed over without a message.
    if (info.Type != ControllerPluginType) continue;
    int index = AddDialogListItem(dialog, InputPluginList, info.Name);
    s_listedPluginPaths.push_back(path);
    // Ignores case, so a configured "/p/Pad.so" still selects "/p/pad.so".
    if (strcasecmp(path.c_str(), configured.c_str()) == 0)
      SelectDialogListItem(dialog, InputPluginList, index);
  }
  // Asks the plug-in that is loaded at this moment, not the entry highlighted in the list.
  EnableDialogControl(dialog, InputConfigButton, Controller_CanConfigure());
}

// Gets from the displayed name back to a file by scanning the folder and probing each library
// again. Once found, the plug-in is loaded at once rather than on OK.
void InputSelectionChanged(Dialog& dialog, int id) {
  if (id != InputPluginList) return;
  StopRunningEmulation();
  std::string picked = DialogListItem(dialog, InputPluginList, DialogListSelection(dialog, id));
  for (const std::string& file : PlatformFindFiles(s_pluginFolder.c_str(), "*.so")) {
    std::string path = InFolder(s_pluginFolder, file);
    ControllerPluginInfo info;
    // Failures are skipped quietly here, as InputInit has already reported them.
    if (ProbePlugin(path, info) != PluginProbe::Loaded) continue;
    if (info.Type != ControllerPluginType || picked != info.Name) continue;
    s_pickedPluginPath = path;
    // The new plug-in gets its input object as the one of start-up did, so that
    // the keyboard works without a restart.
    Controller_CloseInputObject();
    // Sits between closing the old input object and creating the new one, so that each of those
    // calls reaches the plug-in its object belongs to.
    LoadControllerPlugin(path.c_str());
    Controller_CreateInputObject(MainWindow, ProgramInstance());
    // The new plug-in may differ from the old one in whether it can be configured.
    EnableDialogControl(dialog, InputConfigButton, Controller_CanConfigure());
    return;
  }
}

void InputOk(Dialog& dialog) {
  int index = DialogListSelection(dialog, InputPluginList);
  // A plug-in picked in this session comes first, then the entry selected in the list. With
  // neither, as when the selection is -1, the path is empty and the stored key keeps its value.
  std::string path = !s_pickedPluginPath.empty() ? s_pickedPluginPath
                     : index >= 0 && index < int(s_listedPluginPaths.size())
                         ? s_listedPluginPaths[index]
                         : std::string();
  if (!path.empty()) WriteSettingText("Settings", "ControllerPlugin", path.c_str());
  EndDialog(dialog, DialogOk);
}

// The three buttons leave this dialog open; only OK and Cancel end it.
void InputCommand(Dialog& dialog, int id) {
  switch (id) {
    case InputAboutButton: Controller_About(); break;
    case InputConfigButton: Controller_Configure(MainWindow); break;
    case InputTestButton: RunControllerTestDialog(); break;
    case DialogOk: InputOk(dialog); break;
    case DialogCancel: EndDialog(dialog, DialogCancel); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// About

void AboutInit(Dialog& dialog) {
  // "Version " takes 8 characters and the NUL one, leaving 23 for the version itself; snprintf
  // cuts a longer one.
  char version[32];
  std::snprintf(version, sizeof version, "Version %s", KestrovaVersion);
  SetDialogText(dialog, AboutVersionText, version);
}

}  // namespace

int RunPreferencesDialog() {
  return RunModalDialog(PreferencesDialog, {PreferencesInit, PreferencesCommand, nullptr});
}

int RunVideoDialog() { return RunModalDialog(VideoDialog, {}); }

// The BIOS and Input dialogs stop a running emulation while they replace the boot ROM
// or the plug-in; it goes on once they close.
int RunStoppingDialog(const DialogTemplate& dialog, const DialogHandlers& logic) {
  // Has to be noted before the dialog runs, because its init handler stops the emulation.
  bool wasRunning = EmulationRunning.load() != 0;
  int result = RunModalDialog(dialog, logic);
  // The second test avoids starting an emulation that is already running when the dialog closes.
  if (wasRunning && !EmulationRunning.load()) StartEmulation(false);
  return result;
}

int RunBiosDialog() {
  return RunStoppingDialog(BiosDialog, {BiosInit, BiosCommand, BiosSelectionChanged});
}

int RunDirectorysDialog() {
  return RunModalDialog(DirectorysDialog, {DirectorysInit, DirectorysCommand, nullptr});
}

int RunInputDialog() {
  return RunStoppingDialog(InputDialog, {InputInit, InputCommand, InputSelectionChanged});
}

int RunAboutDialog() { return RunModalDialog(AboutDialog, {AboutInit, nullptr, nullptr}); }
