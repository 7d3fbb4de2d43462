// The menu, dialog templates and bitmap numbers shared by both emulator programs.
// The menu differs in one place: "Serial Console..." sits in the Debug menu of
// kestrova-debug and in the Emulation menu of kestrova-release.
#pragma once

#include <cstddef>

#include "resources/resource_types.h"

// ---------------------------------------------------------------------------
// Resource numbers

constexpr int MainMenuResource = 101;
constexpr int AboutDialogResource = 112;
// The About table repeats this number as the text "155", because a bitmap control names its
// resource in its Text field. A new number has to go into both places.
constexpr int AboutBitmapResource = 155;
constexpr int MainIconResource = 158;
constexpr int PreferencesDialogResource = 162;
constexpr int DebugConsoleDialogResource = 168;
constexpr int VideoDialogResource = 172;
constexpr int SplashDialogResource = 173;
constexpr int SplashBitmapResource = 175;
constexpr int BiosDialogResource = 176;
constexpr int InputDialogResource = 186;
constexpr int DirectorysDialogResource = 187;

// Dialog results and the two standard buttons.
constexpr int DialogOk = 1;
constexpr int DialogCancel = 2;

// Static texts; group boxes have ids of their own from 4001 on.
constexpr int StaticControl = -1;

// ---------------------------------------------------------------------------
// Menu commands

constexpr int CommandLoadIpBin = 40012;
// The numbers do not follow the menu layout, so a range test on them would mix menus: 40010 is
// Settings > Video while 40011 is Help > Help Contents. The menu table gives popups and separators
// id 0, so 0 cannot serve as a command.
constexpr int CommandLoadBootFile = 40043;
constexpr int CommandLoadIsoImage = 40049;
constexpr int CommandExit = 40026;
constexpr int CommandDebugger = 40013;
constexpr int CommandDebugConsole = 40017;
constexpr int CommandIpBinHeader = 40034;
constexpr int CommandDisassembly = 40014;
constexpr int CommandRegisters = 40016;
constexpr int CommandMemoryViewer = 40015;
constexpr int CommandTranslate = 40038;
constexpr int CommandStart = 40019;
constexpr int CommandStop = 40020;
constexpr int CommandReset = 40021;
constexpr int CommandRunBios = 40041;
constexpr int CommandUpdateFrame = 40039;
constexpr int CommandLimitSpeed = 40060;
constexpr int CommandPreferences = 40042;
constexpr int CommandVideo = 40010;
constexpr int CommandBios = 40047;
constexpr int CommandDirectorys = 40050;
constexpr int CommandInput = 40051;
constexpr int CommandLoadElf = 40052;
constexpr int CommandGdbServer = 40053;
constexpr int CommandVmuStart = 40037;
constexpr int CommandVmuStop = 40048;
constexpr int CommandHelpContents = 40011;
constexpr int CommandReadme = 40029;
constexpr int CommandAbout = 40003;
// This is the id of the "Recent" entry that holds the list. The files inside it have their own
// commands, counted from CommandRecentFile0.
constexpr int CommandRecentFiles = 40100;
constexpr int CommandSaveScreenshot = 40101;
constexpr int CommandFitWindow = 40102;
constexpr int CommandIntegerScale = 40103;
constexpr int CommandOriginalSize = 40104;
constexpr int CommandSmoothScaling = 40105;
constexpr int CommandFullScreen = 40106;
// File > Recent: the entries' commands, newest first.
constexpr int CommandRecentFile0 = 40110;
// Ten entries starting at 40110 take up 40110 to 40119. A new command must stay out of that range,
// and a larger count needs the numbers after 40119 to be free as well.
constexpr int RecentFileCount = 10;
constexpr int CommandConsoleHardware = 40054;
// Both programs use the same number although the entry sits in different menus, so code that acts
// on the command does not depend on where the entry is.
constexpr int CommandSerialConsole = 40055;

// Order is the only link between an entry and its menu: an item belongs to the last popup above
// it, so moving a line across a popup moves it to another menu. The State values are the starting
// marks, for example Reset greyed and Limit Speed checked. The ampersand precedes the access key
// letter. KESTROVA_RELEASE must be set alike in all sources of one program, since an inline
// variable must have the same definition everywhere.
inline constexpr MenuEntry MainMenu[] = {
    {MenuEntryKind::Popup, 0, "&File", 0},
    {MenuEntryKind::Item, CommandLoadIpBin, "&Load IP.BIN...", 0},
    {MenuEntryKind::Item, CommandLoadBootFile, "Load &Bootfile...", 0},
    {MenuEntryKind::Item, CommandLoadIsoImage, "Load ISO Image...", 0},
    {MenuEntryKind::Item, CommandLoadElf, "Load ELF...", 0},
    {MenuEntryKind::Item, CommandRecentFiles, "Recent", MenuItemList},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandSaveScreenshot, "Save Screenshot", 0, "F12"},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandExit, "&Exit", 0},
    {MenuEntryKind::Popup, 0, "&Debug", 0},
    {MenuEntryKind::Item, CommandDebugger, "&Debugger...", 0},
    {MenuEntryKind::Item, CommandDebugConsole, "Debug Console...", MenuItemChecked},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandIpBinHeader, "IP.BIN &Header...", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandDisassembly, "&Disassembly...", 0},
    {MenuEntryKind::Item, CommandRegisters, "Re&gisters...", 0},
    {MenuEntryKind::Item, CommandMemoryViewer, "&Memory Viewer...", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandTranslate, "Translate Instruction...", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandGdbServer, "GDB Server...", 0},
#ifndef KESTROVA_RELEASE
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandSerialConsole, "Serial Console...", 0},
#endif
    {MenuEntryKind::Popup, 0, "&View", 0},
    {MenuEntryKind::Item, CommandFitWindow, "&Fit Window", MenuItemChecked},
    {MenuEntryKind::Item, CommandIntegerScale, "&Integer Scale", 0},
    {MenuEntryKind::Item, CommandOriginalSize, "&Original Size", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandSmoothScaling, "&Smooth Scaling", MenuItemChecked},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandFullScreen, "F&ull Screen", 0, "F11"},
    {MenuEntryKind::Popup, 0, "&Emulation", 0},
    {MenuEntryKind::Item, CommandStart, "&Start", 0},
    {MenuEntryKind::Item, CommandStop, "S&top", 0},
    {MenuEntryKind::Item, CommandReset, "Rese&t", MenuItemGreyed},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandRunBios, "Run &BIOS", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandUpdateFrame, "&Update Frame", 0},
    {MenuEntryKind::Item, CommandLimitSpeed, "Limit Speed", MenuItemChecked},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandConsoleHardware, "Console Hardware", 0},
#ifdef KESTROVA_RELEASE
    {MenuEntryKind::Item, CommandSerialConsole, "Serial Console...", 0},
#endif
    {MenuEntryKind::Popup, 0, "&Settings", 0},
    {MenuEntryKind::Item, CommandPreferences, "Preferences...", 0},
    {MenuEntryKind::Item, CommandVideo, "&Video...", 0},
    {MenuEntryKind::Item, CommandBios, "BIOS...", 0},
    {MenuEntryKind::Item, CommandDirectorys, "Directorys...", 0},
    {MenuEntryKind::Item, CommandInput, "Input...", 0},
    {MenuEntryKind::Popup, 0, "VMU", 0},
    {MenuEntryKind::Item, CommandVmuStart, "Start Emulation", 0},
    {MenuEntryKind::Item, CommandVmuStop, "Stop Emulation", 0},
    {MenuEntryKind::Popup, 0, "&Help", 0},
    {MenuEntryKind::Item, CommandHelpContents, "Help Contents...", MenuItemGreyed},
    {MenuEntryKind::Item, CommandReadme, "&Readme...", 0},
    {MenuEntryKind::Separator, 0, nullptr, 0},
    {MenuEntryKind::Item, CommandAbout, "&About...", 0},
};
// Counts popups and separators along with the items, and differs between the programs: 56 shared
// entries plus a separator and the serial console item make 58 without KESTROVA_RELEASE, and 57
// with it. Loops should use this count, not a fixed number.
inline constexpr int MainMenuCount = int(sizeof MainMenu / sizeof MainMenu[0]);

// ---------------------------------------------------------------------------
// Dialog controls

// About
constexpr int AboutVersionText = 1213;
// The button reads "OK" but has the number of DialogCancel, not of DialogOk. Code that handles
// results by number must not take a 2 from the About dialog for a cancelled edit.
constexpr int AboutOkButton = 2;

// Preferences
constexpr int PrefShowStatusBar = 1207;
constexpr int PrefShowBiosErrors = 1280;
constexpr int PrefShowPluginErrors = 1281;
constexpr int PrefShowSplash = 1282;
constexpr int PrefAutoScroll = 1208;
constexpr int PrefLimitOutput = 1283;
constexpr int PrefDumpOnLimit = 1284;
constexpr int PrefAutoLoadBootFile = 1215;
constexpr int PrefAdvancePc = 1212;
// The three boot file choices are radio buttons in PrefScrambleGroup, which makes them exclusive:
// setting one clears the other two. They stand for one setting with three values, not for three
// switches.
constexpr int PrefUnscrambled = 1285;
constexpr int PrefScrambled = 1286;
constexpr int PrefScrambledByName = 1287;

// Video Configuration
constexpr int VideoPluginList = 1219;
constexpr int VideoTestButton = 1009;
// Control ids are unique only within their dialog: 1010 and 1011 are also DirDefaultEdit and
// DirBiosEdit. A lookup needs the dialog as well as the id.
constexpr int VideoConfigButton = 1010;
constexpr int VideoAboutButton = 1011;

// BIOS Configuration
constexpr int BiosList = 1220;
// Starts out empty in the template and sits beside a separate "Version: " label. The label has no
// id of its own, so the value can be replaced without touching the caption.
constexpr int BiosVersionText = 1222;
constexpr int BiosLoadCheck = 1279;

// Directorys
constexpr int DirDefaultEdit = 1010;
constexpr int DirBiosEdit = 1011;
constexpr int DirPluginEdit = 1012;

// Input Configuration
constexpr int InputPluginList = 1278;
constexpr int InputTestButton = 1275;
constexpr int InputConfigButton = 1276;
constexpr int InputAboutButton = 1277;

// Group boxes
constexpr int PrefGeneralGroup = 4001;
// A group id is used twice: as the Id of the group box and in the Group field of the controls
// inside it. Changing the constant keeps both in step. The numbers from 4001 on stay clear of the
// control ids above.
constexpr int PrefDebugGroup = 4002;
constexpr int PrefEmulationGroup = 4003;
constexpr int PrefScrambleGroup = 4004;
constexpr int VideoPluginGroup = 4005;
constexpr int InputPluginGroup = 4006;
constexpr int BiosImageGroup = 4007;

// Text values longer than this are cut (the settings file keeps 259 characters).
constexpr int SettingTextLimit = 259;

namespace resource_detail {

using K = ControlKind;
// Several controls of one dialog may carry this value, so it cannot be used to find a control.
// Text that must change at run time needs an id of its own, as AboutVersionText has.
constexpr int S = StaticControl;

// The bitmap spans both columns of row 0; the version text and the button share row 1 below it.
inline constexpr ControlTemplate AboutControls[] = {
    {S, K::Bitmap, "155", 0, 0, 2, 0, 0, 0},
    {AboutVersionText, K::Text, "", 1, 0, 1, 0, 0, 0},
    {AboutOkButton, K::DefaultButton, "OK", 1, 1, 1, 0, 0, 0},
};

// Rows and columns start again at 0 inside each group box. "Show Statusbar" at row 0 is the first
// line of the General box, while "Debug Output" at row 1 is the second box of the dialog. The four
// boxes fill dialog rows 0 to 3, which puts the buttons on row 4; another box would push them
// down. Each group box stands in the table before the controls that name it.
inline constexpr ControlTemplate PreferencesControls[] = {
    {PrefGeneralGroup, K::Group, "General", 0, 0, 2, 0, 0, 0},
    {PrefShowStatusBar, K::CheckBox, "Show Statusbar", 0, 0, 1, PrefGeneralGroup, ControlDisabled,
     0},
    {PrefShowBiosErrors, K::CheckBox, "Show unspecified BIOS errors", 1, 0, 1, PrefGeneralGroup, 0,
     0},
    {PrefShowPluginErrors, K::CheckBox, "Show unspecified plugin errors", 2, 0, 1, PrefGeneralGroup,
     0, 0},
    {PrefShowSplash, K::CheckBox, "Show Splash Screen", 3, 0, 1, PrefGeneralGroup, 0, 0},
    {PrefDebugGroup, K::Group, "Debug Output", 1, 0, 2, 0, 0, 0},
    {PrefAutoScroll, K::CheckBox, "Automatically scroll debug output window (slower)", 0, 0, 1,
     PrefDebugGroup, 0, 0},
    {PrefLimitOutput, K::CheckBox, "Automatically clear debug output when it is full", 1, 0, 1,
     PrefDebugGroup, 0, 0},
    {PrefDumpOnLimit, K::CheckBox, "Dump old debug output to file when limit is reached", 2, 0, 1,
     PrefDebugGroup, 0, 0},
    {PrefEmulationGroup, K::Group, "Emulation", 2, 0, 2, 0, 0, 0},
    {PrefAutoLoadBootFile, K::CheckBox, "Automatically load boot file from IP.BIN", 0, 0, 1,
     PrefEmulationGroup, 0, 0},
    {PrefAdvancePc, K::CheckBox, "Advance PC on unhandled instruction", 1, 0, 1, PrefEmulationGroup,
     0, 0},
    {PrefScrambleGroup, K::Group, "Bootfile", 3, 0, 2, 0, 0, 0},
    {PrefUnscrambled, K::RadioButton, "Bootfile is unscrambled default", 0, 0, 1, PrefScrambleGroup,
     0, 0},
    {PrefScrambled, K::RadioButton, "Bootfile is scrambled by default", 1, 0, 1, PrefScrambleGroup,
     0, 0},
    {PrefScrambledByName, K::RadioButton, "Bootfile is scrambled if named 1ST_READ.BIN", 2, 0, 1,
     PrefScrambleGroup, 0, 0},
    {DialogOk, K::DefaultButton, "OK", 4, 0, 1, 0, 0, 0},
    {DialogCancel, K::Button, "Cancel", 4, 1, 1, 0, 0, 0},
};

// Everything inside the plugin box starts disabled, so only OK and Cancel can be used until code
// enables the rest. The empty list spans three columns to match the three buttons in the row below
// it.
inline constexpr ControlTemplate VideoControls[] = {
    {VideoPluginGroup, K::Group, "PowerVR (Video) Plugin", 0, 0, 2, 0, 0, 0},
    {VideoPluginList, K::DropList, "", 0, 0, 3, VideoPluginGroup, ControlDisabled, 0},
    {VideoTestButton, K::Button, "Test", 1, 0, 1, VideoPluginGroup, ControlDisabled, 0},
    {VideoConfigButton, K::Button, "Configuration", 1, 1, 1, VideoPluginGroup, ControlDisabled, 0},
    {VideoAboutButton, K::Button, "About", 1, 2, 1, VideoPluginGroup, ControlDisabled, 0},
    {DialogOk, K::DefaultButton, "OK", 1, 0, 1, 0, 0, 0},
    {DialogCancel, K::Button, "Cancel", 1, 1, 1, 0, 0, 0},
};

// Two rows numbered 1 do not collide here: the version line is row 1 of the group box, while the
// warning about overwritten memory has Group 0 and is row 1 of the dialog, below the box.
inline constexpr ControlTemplate BiosControls[] = {
    {BiosImageGroup, K::Group, "BIOS Image", 0, 0, 2, 0, 0, 0},
    {BiosList, K::DropList, "", 0, 0, 2, BiosImageGroup, 0, 0},
    {S, K::Text, "Version: ", 1, 0, 1, BiosImageGroup, 0, 0},
    {BiosVersionText, K::Text, "", 1, 1, 1, BiosImageGroup, 0, 0},
    {BiosLoadCheck, K::CheckBox, "Load this BIOS (Recommended)", 2, 0, 2, BiosImageGroup, 0, 0},
    {S, K::Text, "If you have a BIOS already loaded in memory, it may get overwritten.", 1, 0, 2, 0,
     0, 0},
    {DialogOk, K::DefaultButton, "OK", 2, 0, 1, 0, 0, 0},
    {DialogCancel, K::Button, "Cancel", 2, 1, 1, 0, 0, 0},
};

// There are no group boxes, so all rows belong to the dialog: labels on the even rows 0, 2 and 4,
// each with its edit on the row below. The edits carry SettingTextLimit so that the user cannot
// type more than the settings file keeps.
inline constexpr ControlTemplate DirectorysControls[] = {
    {S, K::Text, "Default Directory for binarys and ISO files", 0, 0, 2, 0, 0, 0},
    {DirDefaultEdit, K::Edit, "", 1, 0, 2, 0, 0, SettingTextLimit},
    {S, K::Text, "BIOS Directory", 2, 0, 2, 0, 0, 0},
    {DirBiosEdit, K::Edit, "", 3, 0, 2, 0, 0, SettingTextLimit},
    {S, K::Text, "Plugin Directory", 4, 0, 2, 0, 0, 0},
    {DirPluginEdit, K::Edit, "", 5, 0, 2, 0, 0, SettingTextLimit},
    {DialogOk, K::DefaultButton, "OK", 6, 0, 1, 0, 0, 0},
    {DialogCancel, K::Button, "Cancel", 6, 1, 1, 0, 0, 0},
};

// Uses the same grid as the video dialog, but with ids of its own and with the list and its
// buttons enabled from the start.
inline constexpr ControlTemplate InputControls[] = {
    {InputPluginGroup, K::Group, "Controller Plugin", 0, 0, 2, 0, 0, 0},
    {InputPluginList, K::DropList, "", 0, 0, 3, InputPluginGroup, 0, 0},
    {InputTestButton, K::Button, "Test", 1, 0, 1, InputPluginGroup, 0, 0},
    {InputConfigButton, K::Button, "Configuration", 1, 1, 1, InputPluginGroup, 0, 0},
    {InputAboutButton, K::Button, "About", 1, 2, 1, InputPluginGroup, 0, 0},
    {DialogOk, K::DefaultButton, "OK", 1, 0, 1, 0, 0, 0},
    {DialogCancel, K::Button, "Cancel", 1, 1, 1, 0, 0, 0},
};

// Takes the table by reference to an array, so N is deduced and the control count follows the
// table when lines are added or removed. A plain pointer does not compile here, which prevents a
// template with a wrong count.
template <size_t N>
constexpr DialogTemplate Make(int resource, const char* title, const ControlTemplate (&c)[N]) {
  // Stores the address of the table and copies no controls. The table must therefore outlive the
  // template, which holds for the tables above because they have static storage.
  return {resource, title, c, int(N)};
}

}  // namespace resource_detail

// N is 3 here: the bitmap, the version text and the button.
inline constexpr DialogTemplate AboutDialog =
    resource_detail::Make(AboutDialogResource, "About", resource_detail::AboutControls);
// The count covers group boxes and buttons too: four boxes, twelve options and two buttons give
// 18.
inline constexpr DialogTemplate PreferencesDialog = resource_detail::Make(
    PreferencesDialogResource, "Preferences", resource_detail::PreferencesControls);
inline constexpr DialogTemplate VideoDialog = resource_detail::Make(
    VideoDialogResource, "Video Configuration", resource_detail::VideoControls);
inline constexpr DialogTemplate BiosDialog =
    resource_detail::Make(BiosDialogResource, "BIOS Configuration", resource_detail::BiosControls);
inline constexpr DialogTemplate DirectorysDialog = resource_detail::Make(
    DirectorysDialogResource, "Directorys", resource_detail::DirectorysControls);
inline constexpr DialogTemplate InputDialog = resource_detail::Make(
    InputDialogResource, "Input Configuration", resource_detail::InputControls);
