// kestrova-release: the same start-up and menus without the debugger and without
// any debug output.
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "shell/application.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using ReleaseTest = AppTest;

TEST_F(ReleaseTest, NoConsoleNoDebugLinesAndAnEmptyDebugMenu) {
  WriteSettings("[Settings]\nShowSplashScreen=0\n");
  StartUp();
  const HeadlessWindowsRecord& windows = HeadlessWindows();
  EXPECT_EQ(windows.Title, "Kestrova");
  EXPECT_EQ(windows.Events, (Strings{"register class", "create main window", "show main window",
                                     "show main window"}));
  EXPECT_TRUE(Lines().empty());
  // Message boxes and status texts are the same as in kestrova-debug.
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes()[0].Caption, "Controller Plugin Load Error");
  EXPECT_EQ(StatusTexts(0).back(), "Ready");
  EXPECT_EQ(StatusTexts(1).back(), "FPS: 0.0");

  ResetHeadlessWindows();
  ClearRecords();
  static int opened = 0;
  DebuggerWindows = {[] { ++opened; }, [] { ++opened; }, [] { ++opened; }, [] { ++opened; },
                     [] { ++opened; }, [] { ++opened; }, nullptr, nullptr, nullptr};
  for (int id : {CommandDebugger, CommandDebugConsole, CommandIpBinHeader, CommandDisassembly,
                 CommandRegisters, CommandMemoryViewer, CommandTranslate, CommandGdbServer})
    MainWindowCommand(id);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(HeadlessWindows().Events.empty());
  EXPECT_TRUE(MenuItemIsChecked(CommandDebugConsole));

  // The menu the window shows has no Debug menu: its items would do nothing.
  std::vector<std::string> popups;
  for (const MenuEntry& entry : ProgramMenu())
    if (entry.Kind == MenuEntryKind::Popup) popups.push_back(entry.Text);
  EXPECT_EQ(popups, (Strings{"&File", "&View", "&Emulation", "&Settings", "VMU", "&Help"}));

  MainWindowCommand(CommandStart);
  EXPECT_TRUE(Lines().empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].Text, "You must load an image first!");

  // The serial console sits in the Emulation menu here.
  const char* popup = nullptr;
  for (const MenuEntry& entry : MainMenu) {
    if (entry.Kind == MenuEntryKind::Popup) popup = entry.Text;
    if (entry.Id == CommandSerialConsole) break;
  }
  EXPECT_STREQ(popup, "&Emulation");
  ResetHeadlessWindows();
  MainWindowCommand(CommandSerialConsole);
  EXPECT_EQ(HeadlessWindows().Events, Strings{"show serial console"});

  ClearRecords();
  MainWindowCommand(CommandExit);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(HeadlessWindows().QuitPosted);
}

}  // namespace
