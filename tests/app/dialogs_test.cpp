// The configuration dialogs through their control identifiers, on the headless
// backend: what they show, what they write and read back, and Cancel.
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "platform/form_dialog.h"
#include "resources/resources.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/dialog.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using Script = std::function<void(Dialog&)>;

// Starts the program quietly before the test body, so the dialogs work on the settings file and
// the Settings record that start-up left. A test that writes another settings file replaces the
// whole of the quiet one.
class DialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    QuietStartUp();
    // Drops what start-up recorded, so DialogsRun lists just the dialogs the test itself opens.
    ResetHeadlessWindows();
  }
  // An unknown identifier gives an empty list, which a comparison with the expected items then
  // reports.
  static Strings ListItems(const Dialog& dialog, int id) {
    const DialogControl* control = FindDialogControl(dialog, id);
    return control ? control->Items : Strings{};
  }
  std::string Setting(const char* key) { return ReadSettingText("Settings", key, "<none>"); }
  static bool BootRomIsZero() {
    for (uint32_t i = 0; i < BootRomSize; ++i)
      if (MachineMemory.BootRom[i]) return false;
    return true;
  }
  // Runs `dialog` with `script` acting as the user.
  static int Run(int (*dialog)(), Script script) {
    // The script is handed over first because it runs inside dialog(), which returns after the
    // dialog has closed. Locals captured by reference are therefore still alive while it runs.
    HeadlessScriptDialogs({std::move(script)});
    return dialog();
  }
};

// ---------------------------------------------------------------------------
// Preferences

TEST_F(DialogTest, PreferencesShowsWritesAndReadsBack) {
  // The keys left out here take their defaults. That is why the BIOS and plug-in error boxes are
  // expected checked although the quiet start-up had turned them off.
  WriteSettings(
      "[Settings]\nAutoScrollDebugOutput=1\nShowSplashScreen=0\n[Default]\nScrambled=2\n");
  // Brings the Settings record in line with the new file before the dialog opens.
  ReadSettings();
  std::vector<bool> shown;
  int result = Run(RunPreferencesDialog, [&](Dialog& d) {
    // The states are taken before any input, in the order of the expected list below.
    for (int id : {PrefShowStatusBar, PrefShowBiosErrors, PrefShowPluginErrors, PrefShowSplash,
                   PrefAutoScroll, PrefLimitOutput, PrefDumpOnLimit, PrefAutoLoadBootFile,
                   PrefAdvancePc, PrefUnscrambled, PrefScrambled, PrefScrambledByName})
      shown.push_back(DialogChecked(d, id));
    DialogUserCheck(d, PrefShowStatusBar, false);  // disabled: no effect
    DialogUserCheck(d, PrefAutoScroll, false);
    DialogUserCheck(d, PrefAdvancePc, true);
    // Checking this radio button unchecks PrefScrambledByName, which mode 2 had selected, so OK
    // writes mode 1.
    DialogUserCheck(d, PrefScrambled, true);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(result, DialogOk);
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, true, true, true, true, false, false,
                                      false, true}));
  EXPECT_EQ(Setting("ShowStatusBar"), "1");
  EXPECT_EQ(Setting("AutoScrollDebugOutput"), "0");
  EXPECT_EQ(Setting("AdvancePCOnUnhandled"), "1");
  EXPECT_EQ(Setting("ShowSplashScreen"), "0");
  EXPECT_EQ(ReadSettingText("Default", "Scrambled", ""), "1");
  // OK has to change the live record as well as the file.
  EXPECT_EQ(Settings.AutoScrollDebugOutput, 0);
  EXPECT_EQ(Settings.AdvancePCOnUnhandled, 1);
  EXPECT_EQ(Settings.DefaultScrambleMode, 1);
}

TEST_F(DialogTest, PreferencesOkUnchangedRewritesEveryKey) {
  // The file is emptied without a ReadSettings call, so the dialog still shows the record from the
  // quiet start-up. The zeros expected for the splash and the two error settings come from there,
  // and OK writes them back into the empty file.
  WriteSettings("");
  EXPECT_EQ(Run(RunPreferencesDialog, [](Dialog& d) { DialogUserPress(d, DialogOk); }), DialogOk);
  std::string text = SettingsText();
  for (const char* line :
       {"ShowStatusBar=1", "ShowUnspecifiedBIOSErrors=0", "ShowUnspecifiedPluginErrors=0",
        "ShowSplashScreen=0", "AutoScrollDebugOutput=0", "LimitDebugOutput=1", "DumpOnLimit=1",
        "AutoLoadBootFile=1", "AdvancePCOnUnhandled=0", "[Default]\nScrambled=0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // Written in the order of the dialog.
  EXPECT_LT(text.find("ShowStatusBar"), text.find("ShowUnspecifiedBIOSErrors"));
  EXPECT_LT(text.find("DumpOnLimit"), text.find("AdvancePCOnUnhandled"));
}

TEST_F(DialogTest, PreferencesScrambleRadioAndCancel) {
  // Mode 7 is outside the three known modes and is shown as scrambled by name.
  const struct {
    int Mode, Checked;
  } cases[] = {
      {0, PrefUnscrambled}, {1, PrefScrambled}, {2, PrefScrambledByName}, {7, PrefScrambledByName}};
  for (const auto& c : cases) {
    Settings.DefaultScrambleMode = c.Mode;
    int checked = 0;
    Run(RunPreferencesDialog, [&](Dialog& d) {
      // `checked` becomes the identifier of the checked button, and -1 as soon as a second one is
      // found. With none checked it stays 0, so both wrong cases fail the comparison.
      for (int id : {PrefUnscrambled, PrefScrambled, PrefScrambledByName})
        if (DialogChecked(d, id)) checked = checked ? -1 : id;
    });
    EXPECT_EQ(checked, c.Checked) << c.Mode;
  }
  // Taken after the loop, so the comparison covers the cancelled dialog alone.
  std::string before = SettingsText();
  int result = Run(RunPreferencesDialog, [](Dialog& d) {
    DialogUserCheck(d, PrefShowSplash, true);
    DialogUserPress(d, DialogCancel);
  });
  EXPECT_EQ(result, DialogCancel);
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(Settings.ShowSplashScreen, 0);
}

// ---------------------------------------------------------------------------
// Directorys

TEST_F(DialogTest, DirectorysDefaultsAndWrites) {
  Strings shown;
  // The quiet settings name no directories, so the BIOS and plug-in fields show folders below the
  // program directory and the default directory is empty.
  int result = Run(RunDirectorysDialog, [&](Dialog& d) {
    for (int id : {DirDefaultEdit, DirBiosEdit, DirPluginEdit}) shown.push_back(DialogText(d, id));
    DialogUserType(d, DirDefaultEdit, "/games");
    DialogUserType(d, DirBiosEdit, "");
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(result, DialogOk);
  EXPECT_EQ(shown, (Strings{"", File("BIOS"), File("Plugins")}));
  EXPECT_EQ(Setting("DefaultDir"), "/games");
  EXPECT_EQ(Setting("BIOSDir"), "");
  // The field was not touched, yet OK writes the default it showed into the file.
  EXPECT_EQ(Setting("PluginDir"), File("Plugins"));
  EXPECT_EQ(Settings.DefaultDir, "/games");

  // The empty value stays empty: defaults are only for missing keys.
  shown.clear();
  // This script presses nothing. It just reads the field of a newly opened dialog.
  Run(RunDirectorysDialog, [&](Dialog& d) { shown.push_back(DialogText(d, DirBiosEdit)); });
  EXPECT_EQ(shown, Strings{""});
}

TEST_F(DialogTest, DirectorysRefusesControlCharactersAndCancelWritesNothing) {
  std::string before = SettingsText();
  bool stillOpen = false;
  int result = Run(RunDirectorysDialog, [&](Dialog& d) {
    // Written as it stands, the line break would put a second line into the settings file and set
    // BIOSImage through the plug-in field.
    DialogUserType(d, DirPluginEdit, "/a\nBIOSImage=/evil.bin");
    DialogUserPress(d, DialogOk);
    // Read before Cancel is pressed, as Cancel ends the dialog too and would hide whether OK had
    // been refused.
    stillOpen = !d.Ended;
    // A valid change made after the refusal must be dropped by Cancel as well.
    DialogUserType(d, DirDefaultEdit, "/changed");
    DialogUserPress(d, DialogCancel);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, DialogCancel);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Style, MessageBoxIconStop);
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(Settings.DefaultDir, "");
}

TEST_F(DialogTest, DirectorysCutsLongTexts) {
  // 401 characters go in and 259 are kept: the slash and 258 times 'x'.
  std::string longName = "/" + std::string(400, 'x');
  Run(RunDirectorysDialog, [&](Dialog& d) {
    DialogUserType(d, DirDefaultEdit, longName);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(Settings.DefaultDir, longName.substr(0, 259));
}

// ---------------------------------------------------------------------------
// BIOS Configuration

class BiosDialogTest : public DialogTest {
 protected:
  // The folder is made after the base SetUp because that creates the directory it lies in. It
  // starts empty, and the tests add the images they need.
  void SetUp() override {
    DialogTest::SetUp();
    MakeFolder("BIOS");
  }
  std::string Bios(const std::string& name) { return File("BIOS/" + name); }
};

TEST_F(BiosDialogTest, ListsOnlyBiosImagesAndCancelKeepsTheLastSearched) {
  // The length is given because a string built from the literal alone would end at the first zero
  // byte, after "1.011".
  WriteFile(Bios("dc_boot.bin"), BiosImage(std::string("1.011\0\0\0\0\0", 10)));
  // As long as a BIOS image but without "KABUTO" at 0x7C1, so the content rules it out, not the
  // size.
  WriteFile(Bios("other.bin"), std::string(0x1000, 'x'));
  WriteFile(Bios("notes.txt"), "not searched");
  Strings items;
  int selection = 0;
  int result = Run(RunBiosDialog, [&](Dialog& d) {
    items = ListItems(d, BiosList);
    // No image is configured, so the one entry is listed without being selected.
    selection = DialogListSelection(d, BiosList);
    DialogUserPress(d, DialogCancel);
  });
  EXPECT_EQ(result, DialogCancel);
  EXPECT_EQ(items, Strings{"dc_boot.bin"});
  EXPECT_EQ(selection, -1);
  // other.bin came last and is not a BIOS: the boot ROM is zero, the flag still set.
  EXPECT_TRUE(BootRomIsZero());
  EXPECT_EQ(BiosLoaded, 1u);
  EXPECT_EQ(Setting("BIOSImage"), "<none>");
}

TEST_F(BiosDialogTest, PreselectsTheConfiguredImageAndLoadsItOnOk) {
  // Comes before the BIOS by name but is not listed, so the expected selection 0 counts list
  // entries, not files in the folder.
  WriteFile(Bios("a_other.bin"), std::string(16, 'x'));
  WriteFile(Bios("dc_boot.bin"), BiosImage("1.004 JAPAN"));  // ten characters shown
  // ReadSettings is not called after this, so the preselection depends on the dialog taking the
  // image name from the file.
  WriteSettings("[Settings]\nBIOSImage=" + Bios("dc_boot.bin") + "\n");
  std::string version;
  int selection = -1;
  ClearRecords();
  int result = Run(RunBiosDialog, [&](Dialog& d) {
    selection = DialogListSelection(d, BiosList);
    version = DialogText(d, BiosVersionText);
    // The settings file says nothing about loading, and the box is then checked.
    EXPECT_TRUE(DialogChecked(d, BiosLoadCheck));
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(result, DialogOk);
  EXPECT_EQ(selection, 0);
  EXPECT_EQ(version, "1.004 JAPA");
  EXPECT_EQ(Setting("BIOSImage"), Bios("dc_boot.bin"));
  EXPECT_EQ(Setting("LoadBIOSOnAccept"), "1");
  EXPECT_EQ(Settings.BiosImage, Bios("dc_boot.bin"));
  EXPECT_EQ(BiosLoaded, 1u);
  // OK with the box checked leaves the image in the boot ROM.
  EXPECT_EQ(std::memcmp(MachineMemory.BootRom + 0x7C1, "KABUTO", 6), 0);
  EXPECT_TRUE(HasLine("!Bios image \"" + Bios("dc_boot.bin") + "\" loaded"));
}

TEST_F(BiosDialogTest, PickingShowsTheVersionAndUncheckedOkClearsTheRom) {
  WriteFile(Bios("a.bin"), BiosImage("AAA"));
  WriteFile(Bios("b.bin"), BiosImage("BBB"));
  // The box gets its first state from AutoLoadBIOSOnAccept, while OK stores it under
  // LoadBIOSOnAccept. The checks below use the second key.
  WriteSettings("[Settings]\nAutoLoadBIOSOnAccept=0\n");
  std::string version;
  bool checked = true;
  bool romHeldB = false;
  Run(RunBiosDialog, [&](Dialog& d) {
    checked = DialogChecked(d, BiosLoadCheck);
    DialogUserPick(d, BiosList, 1);
    version = DialogText(d, BiosVersionText);
    // Picking an entry puts its image into the boot ROM at once. This has to be read inside the
    // script, because OK with the box unchecked clears the ROM again.
    romHeldB = std::memcmp(MachineMemory.BootRom + 0x7C8, "BBB", 3) == 0;
    DialogUserPress(d, DialogOk);
  });
  EXPECT_FALSE(checked);
  EXPECT_EQ(version, "BBB");
  EXPECT_TRUE(romHeldB);
  // Not loaded, but named for the next start-up.
  EXPECT_EQ(Setting("BIOSImage"), Bios("b.bin"));
  EXPECT_EQ(Setting("LoadBIOSOnAccept"), "0");
  EXPECT_TRUE(BootRomIsZero());
  // Here the flag goes back to 0, unlike after a cancelled search, where it stays 1.
  EXPECT_EQ(BiosLoaded, 0u);
}

TEST_F(BiosDialogTest, OkWithoutSelectionNamesNoImage) {
  WriteFile(Bios("dc_boot.bin"), BiosImage("1.0"));
  // This path matches no file in the folder, so nothing is preselected. OK then keeps the old name
  // instead of emptying it, but still writes the state of the load box.
  WriteSettings("[Settings]\nBIOSImage=/old/bios.bin\n");
  EXPECT_EQ(Run(RunBiosDialog, [](Dialog& d) { DialogUserPress(d, DialogOk); }), DialogOk);
  EXPECT_EQ(Setting("BIOSImage"), "/old/bios.bin");
  EXPECT_EQ(Setting("LoadBIOSOnAccept"), "1");
}

// A file shorter than the identification bytes is no BIOS, whatever the boot ROM
// held before it.
TEST_F(BiosDialogTest, ShortFileAfterBiosIsNotListed) {
  WriteFile(Bios("dc_boot.bin"), BiosImage("1.0"));
  // Searched after dc_boot.bin. Its 16 bytes end far below 0x7C1, so a "KABUTO" left over from the
  // image before would make it pass for a BIOS.
  WriteFile(Bios("zz_short.bin"), std::string(16, 'z'));
  Strings items;
  Run(RunBiosDialog, [&](Dialog& d) { items = ListItems(d, BiosList); });
  EXPECT_EQ(items, Strings{"dc_boot.bin"});
}

// The dialog stops a running emulation while it is open; it runs on once it closes.
TEST_F(BiosDialogTest, EmptyFolderClosesAtOnceAndTheEmulationGoesOn) {
  // The program never ends by itself, so if the emulation is not running after the dialog, the
  // dialog is the cause.
  WriteFile("loop.bin", EndlessProgram());
  ASSERT_EQ(LoadBootFile(File("loop.bin").c_str(), 0), 1);
  // SetUp zeroed the CPU state, so the start address is set by hand. It is the one the fixture's
  // IP.BIN jumps to.
  CpuState.PC = 0x8C010000;
  StartEmulation(false);
  ClearRecords();
  // No dialog script is needed, as an empty folder ends the call before a dialog is shown.
  EXPECT_EQ(RunBiosDialog(), DialogCancel);
  EXPECT_EQ(EmulationRunning.load(), 1u);
  StopEmulation(false);
  // A stopped emulation stays stopped.
  EXPECT_EQ(RunBiosDialog(), DialogCancel);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  // The two calls above reported the empty folder too. Clearing here leaves the messages of one
  // call for the exact comparisons.
  ClearRecords();
  EXPECT_EQ(RunBiosDialog(), DialogCancel);
  // Covers all three calls, since the window records were last reset in SetUp.
  EXPECT_TRUE(HeadlessWindows().DialogsRun.empty());
  std::string folder = File("BIOS");
  EXPECT_EQ(Lines(), Strings{"*No BIOS found in BIOS directory \"" + folder + "\""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Caption, "BIOS Error");
  EXPECT_EQ(Boxes()[0].Text, "No BIOS found in BIOS directory \"" + folder +
                                 "\". Please specify a different directory");
  EXPECT_EQ(StatusTexts(0), Strings{"No BIOS found in BIOS directory"});
}

// ---------------------------------------------------------------------------
// Input Configuration

class InputDialogTest : public DialogTest {};

TEST_F(InputDialogTest, ListsControllerPluginsAndKeepsThePreselectedOne) {
  std::string pad = InstallPad("Plugins", PAD_TWO, "a_pad.so");
  InstallPad("Plugins", PAD_ONE, "b_one.so");
  // The configured path differs from the real file name in case alone and must still select it.
  std::string upper = File("Plugins/A_PAD.SO");
  WriteSettings("[Settings]\nControllerPlugin=" + upper + "\n");
  Strings items;
  int selection = -1;
  int result = Run(RunInputDialog, [&](Dialog& d) {
    items = ListItems(d, InputPluginList);
    selection = DialogListSelection(d, InputPluginList);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(result, DialogOk);
  // The plug-in from PAD_ONE is in the folder but does not appear in the list.
  EXPECT_EQ(items, Strings{"Pad pad_two"});
  EXPECT_EQ(selection, 0);
  // OK stores the path as found in the folder, not the upper-case spelling from the file.
  EXPECT_EQ(Setting("ControllerPlugin"), pad);
}

TEST_F(InputDialogTest, PickingLoadsThePluginAtOnce) {
  // Not listed, so index 0 below means b_pad.so although this file comes first by name.
  InstallPad("Plugins", PAD_ONE, "a_one.so");
  std::string pad = InstallPad("Plugins", PAD_TWO, "b_pad.so");
  Strings linesAfterPick;
  int result = Run(RunInputDialog, [&](Dialog& d) {
    EXPECT_EQ(DialogListSelection(d, InputPluginList), -1);
    // Removes what the search wrote, so the copied lines come from the pick alone.
    ClearRecords();
    DialogUserPick(d, InputPluginList, 0);
    linesAfterPick = Lines();
    ClearRecords();
    DialogUserPress(d, InputAboutButton);
    // Neither this press nor the next adds a line for this plug-in: its configuration button is
    // disabled, and the test form has no script that sends keys.
    DialogUserPress(d, InputTestButton);
    DialogUserPress(d, InputConfigButton);
    DialogUserPress(d, DialogCancel);
  });
  EXPECT_EQ(result, DialogCancel);
  EXPECT_EQ(linesAfterPick, (Strings{"Controller plugin \"" + pad + "\" loaded",
                                     "pad pad_two: create input object"}));
  EXPECT_EQ(Lines(), Strings{"pad pad_two: about"});
  // Cancel: the plug-in stays loaded, the file keeps its value.
  EXPECT_EQ(Setting("ControllerPlugin"), "");

  // The plug-in is still loaded from the cancelled run. Picking it again and pressing OK now
  // stores its path.
  Run(RunInputDialog, [&](Dialog& d) {
    DialogUserPick(d, InputPluginList, 0);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(Setting("ControllerPlugin"), pad);
}

TEST_F(InputDialogTest, ConfigurationCallsThePluginsConfigureWhenItHasOne) {
  InstallPad("Plugins", PAD_TWO, "a_pad.so");
  InstallPad("Plugins", PAD_SETUP, "b_setup.so");
  std::vector<bool> enabled;
  Run(RunInputDialog, [&](Dialog& d) {
    // Looks the control up anew at each call, so it gives the state after the latest pick.
    auto configEnabled = [&] { return FindDialogControl(d, InputConfigButton)->Enabled; };
    enabled.push_back(configEnabled());  // no plug-in loaded yet
    DialogUserPick(d, InputPluginList, 0);
    enabled.push_back(configEnabled());
    DialogUserPick(d, InputPluginList, 1);
    enabled.push_back(configEnabled());
    // The picks write load messages, which would otherwise stand before the configure line.
    ClearRecords();
    DialogUserPress(d, InputConfigButton);
    DialogUserPress(d, DialogOk);
  });
  // Off with nothing loaded, still off for pad_two, which has no configure function, and on for
  // pad_setup.
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Lines(), Strings{"pad pad_setup: configure"});
}

TEST_F(InputDialogTest, TestShowsBothControllersLiveWhileKeysArePressed) {
  InstallPad("Plugins", PAD_TWO, "a_pad.so");
  Strings shown;
  HeadlessClearFormDialogs();
  // Set up before the input dialog runs, because the Test button opens this form from within that
  // dialog's script. Form scripts are separate from the dialog scripts that Run passes on.
  HeadlessScriptFormDialogs({[&](FormDialog& d) {
    EXPECT_TRUE(d.FeedsKeyboard);
    EXPECT_GT(d.TickHz, 0);
    ClearRecords();
    FormUserKey(d, 0x2D, true);  // the key goes to the plug-in as in the main window
    FormUserKey(d, 0x2D, false);
    // Copied before the tick, so the three plug-in lines come from pressing and releasing the key,
    // without what the tick itself may add.
    shown = Lines();
    FormDialogTick(d);
    // 101 to 104 belong to the first controller, 201 and 204 to the second. With nothing pressed
    // they read "none", the zero triggers and stick, and the raw state words.
    for (int id : {101, 102, 103, 104, 201, 204}) shown.push_back(FormText(d, id));
    // Closes the test form so that the outer script can go on to its own OK.
    FormUserPress(d, FormOk);
  }});
  Run(RunInputDialog, [&](Dialog& d) {
    DialogUserPick(d, InputPluginList, 0);
    DialogUserPress(d, InputTestButton);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_EQ(HeadlessFormDialogTitles(), Strings{"Controller Test"});
  // The test pad reports 0x0000FFFF: nothing pressed, triggers 0, stick word 0.
  EXPECT_EQ(shown, (Strings{"pad pad_two: poll", "pad pad_two: set state 0000FFFF",
                            "pad pad_two: poll", "none", "0, 0", "0x00, 0x00", "0000FFFF 00000000",
                            "none", "0000FFFF 00000000"}));
  // Leaves no form script or title behind for the next test.
  HeadlessClearFormDialogs();
}

// Files that are no plug-in are reported with the file and the reason, and the list
// goes on with the other files of the folder; picking a later entry still finds it.
TEST_F(InputDialogTest, BadFilesAreReportedAndTheSearchGoesOn) {
  // The prefixes a_ to d_ fix the search order, which decides the order of the message boxes
  // checked below.
  InstallPad("Plugins", PAD_NO_INFO, "a_noinfo.so");
  WriteFile("Plugins/b_broken.so", "not a library");
  std::string pad = InstallPad("Plugins", PAD_TWO, "c_pad.so");
  InstallPad("Plugins", PAD_TWO, "d_pad.so");
  Strings items;
  bool open = false;
  Run(RunInputDialog, [&](Dialog& d) {
    items = ListItems(d, InputPluginList);
    // The two error messages must not end the dialog.
    open = !d.Ended;
    // Entry 0 is the third file of the folder. The two listed plug-ins have the same name, so the
    // stored path is what shows that c_pad.so was chosen.
    DialogUserPick(d, InputPluginList, 0);
    DialogUserPress(d, DialogOk);
  });
  EXPECT_TRUE(open);
  EXPECT_EQ(items, (Strings{"Pad pad_two", "Pad pad_two"}));
  std::string noInfo = File("Plugins/a_noinfo.so"), broken = File("Plugins/b_broken.so");
  EXPECT_TRUE(HasLine("*Could not get link to GetPluginInfo"));
  EXPECT_TRUE(HasLine("*reason: Plugin '" + noInfo + "': GetPluginInfo missing"));
  EXPECT_TRUE(HasLine("*Plugin '" + broken + "' could not be loaded"));
  EXPECT_TRUE(HasLine("*reason: not a shared library"));
  auto boxes = Boxes();
  // The first two boxes are checked in order, and further ones are allowed.
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Caption, "Plugin Error");
  EXPECT_EQ(boxes[0].Text,
            "Could not get link to GetPluginInfo\nPlugin '" + noInfo + "': GetPluginInfo missing");
  EXPECT_EQ(boxes[0].Style, MessageBoxOk);
  EXPECT_EQ(boxes[1].Caption, "Plugin Error");
  EXPECT_EQ(boxes[1].Text, "Plugin '" + broken + "' could not be loaded\nnot a shared library");
  EXPECT_EQ(boxes[1].Style, MessageBoxIconStop);
  EXPECT_EQ(Setting("ControllerPlugin"), pad);
}

TEST_F(InputDialogTest, EmptyFolderClosesAtOnce) {
  // The test installs no plug-in, so the call reports this and returns without a script.
  EXPECT_EQ(RunInputDialog(), DialogCancel);
  std::string folder = File("Plugins");
  EXPECT_EQ(Lines(), Strings{"*No Plugins found in Plugin directory \"" + folder + "\""});
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "No Plugins found in Plugin directory \"" + folder +
                                 "\". Please specify a different directory");
  // The status text says "Plugins directory" where the line and the box say "Plugin directory",
  // and the comparisons are exact.
  EXPECT_EQ(StatusTexts(0), Strings{"No Plugins found in Plugins directory"});
  EXPECT_TRUE(HeadlessWindows().DialogsRun.empty());
}

// ---------------------------------------------------------------------------
// Video Configuration

TEST_F(DialogTest, VideoOnlyCloses) {
  std::string before = SettingsText();
  // Starts as false and is set to true inside the script, so the test fails if the script never
  // runs.
  bool allDisabled = false;
  EXPECT_EQ(
      Run(RunVideoDialog,
          [&](Dialog& d) {
            allDisabled = true;
            for (int id : {VideoPluginList, VideoTestButton, VideoConfigButton, VideoAboutButton})
              allDisabled &= !FindDialogControl(d, id)->Enabled;
            // The button is disabled, so the press must neither open anything nor end the dialog.
            DialogUserPress(d, VideoAboutButton);
            EXPECT_FALSE(d.Ended);
            DialogUserPress(d, DialogOk);
          }),
      DialogOk);
  EXPECT_TRUE(allDisabled);
  // Without a script nobody presses a button, and the dialog comes back as cancelled.
  EXPECT_EQ(Run(RunVideoDialog, nullptr), DialogCancel);
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(HeadlessWindows().DialogsRun,
            (std::vector<int>{VideoDialogResource, VideoDialogResource}));
}

// The "&Settings" menu opens each dialog.
TEST_F(DialogTest, SettingsMenuOpensTheDialogs) {
  // The BIOS and input dialogs close without being recorded when their folders hold nothing to
  // list, so both get one usable file first.
  MakeFolder("BIOS");
  WriteFile("BIOS/dc_boot.bin", BiosImage("1.0"));
  InstallPad("Plugins", PAD_TWO, "pad.so");
  // No scripts are set, so each dialog returns by itself and the next command can follow. The
  // record must show them in the order of these commands.
  for (int id : {CommandPreferences, CommandVideo, CommandBios, CommandDirectorys, CommandInput})
    MainWindowCommand(id);
  EXPECT_EQ(HeadlessWindows().DialogsRun,
            (std::vector<int>{PreferencesDialogResource, VideoDialogResource, BiosDialogResource,
                              DirectorysDialogResource, InputDialogResource}));
}

}  // namespace
