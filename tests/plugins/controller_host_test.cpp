// The plug-in host against small real plug-ins built beside this test.
#include "plugins/host/controller_host.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

// RTLD_NOLOAD makes dlopen return a handle only for a library already mapped into the process, so
// asking never loads the plug-in.
bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return false;
  // A successful query adds a reference of its own. Left open, it would keep the plug-in mapped
  // after the host unloads it, and later IsLoaded checks would wrongly see it.
  dlclose(handle);
  return true;
}

// A counter of the loaded test plug-in at `path`.
int Counter(const char* path, const char* name) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  // -1 tells an unloaded plug-in from one that is loaded but was never called, which reads 0.
  if (!handle) return -1;
  // The value is copied out while the extra reference is held. The name must be that of an int the
  // plug-in exports.
  int value = *static_cast<int*>(dlsym(handle, name));
  dlclose(handle);
  return value;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the bytes
  // are in the file before a caller loads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The log of loads and frees lives in the environment, which belongs to the process, so it can
// still be read after the plug-in that wrote to it is gone. An unset variable reads as an empty
// log.
std::string PluginLog() {
  const char* log = std::getenv("KESTROVA_TEST_PLUGIN_LOG");
  return log ? log : "";
}

class ControllerHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    // Unloading comes before the two clearing steps, so whatever a left-over plug-in logs while it
    // is freed does not leak into the new test.
    UnloadControllerPlugin();
    unsetenv("KESTROVA_TEST_PLUGIN_LOG");
    PlatformDebugListClear();
  }
  void TearDown() override { UnloadControllerPlugin(); }

  // A load without a refusal leaves its trace in the debug list alone, with no box and no status
  // text.
  static void ExpectNoReports() {
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
    EXPECT_TRUE(HeadlessStatusHistory().empty());
  }
};

TEST_F(ControllerHostTest, GoodPluginIsBoundAndCalled) {
  LoadControllerPlugin(GOOD_PLUGIN);
  EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{std::string("Controller plugin \"") +
                                                               GOOD_PLUGIN + "\" loaded"});
  ExpectNoReports();

  // The state comes back as one 64-bit value, port and sub-unit passed through.
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0x222200001111FFFFull);
  // The test plug-in adds the port to the top digit of the first word (0x1111FFFF becomes
  // 0x2111FFFF) and the sub-unit to the second (0x22220000 becomes 0x22220001), so swapped
  // arguments would show.
  EXPECT_EQ(Controller_GetDeviceState(1, 0), 0x222200002111FFFFull);
  EXPECT_EQ(Controller_GetDeviceState(0, 1), 0x222200011111FFFFull);
  // The first argument becomes the low 32 bits of the state read back, the second the high 32
  // bits.
  Controller_SetDeviceState(0x12345678, 0x9ABCDEF0);
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0x9ABCDEF012345678ull);
  EXPECT_EQ(Controller_GetPeripherals(0, 0), 1);
  EXPECT_EQ(Controller_GetPeripherals(1, 0), 0);

  int window = 0;
  // The address of a local merely serves as a non-null window handle.
  Controller_CreateInputObject(reinterpret_cast<PlatformWindow>(&window), nullptr);
  Controller_About();
  Controller_PollController();
  Controller_CloseInputObject();
  // The counters must be read before the unload below; afterwards Counter would give -1.
  EXPECT_EQ(Counter(GOOD_PLUGIN, "TestPluginCreateCalls"), 1);
  EXPECT_EQ(Counter(GOOD_PLUGIN, "TestPluginAboutCalls"), 1);
  EXPECT_EQ(Counter(GOOD_PLUGIN, "TestPluginPollCalls"), 1);
  EXPECT_EQ(Counter(GOOD_PLUGIN, "TestPluginCloseCalls"), 1);

  UnloadControllerPlugin();
  EXPECT_FALSE(IsLoaded(GOOD_PLUGIN));
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0u);
}

// Each refusal names the file and says why: the quoted line, then the loader's reason;
// the box gives both, the status bar the quoted text.
TEST_F(ControllerHostTest, RefusedLoadsAreReportedEverywhere) {
  std::string fifo = TestDirectory() + "/fifo.so";
  std::string text = TestDirectory() + "/text.so";
  std::string cut = TestDirectory() + "/cut.so";
  // Opening a FIFO for reading blocks until a writer appears, so a host that opened the path
  // before checking its type would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFileBytes(text, "not a library");
  // A shared library's first 100 bytes: an ELF header that dlopen itself refuses.
  std::string good = ReadFileBytes(GOOD_PLUGIN);
  WriteFileBytes(cut, good.substr(0, 100));
  // One refused path with the texts expected for it. Both formats take the path once; TextFormat
  // serves the message box as well as the status bar.
  struct Case {
    const char* Path;
    const char* DebugFormat;
    const char* TextFormat;
    const char* Reason;  // null: dlopen's own text, which names the file
    // True where dlopen succeeded and the refusal came from the plug-in's information: the library
    // then stays mapped until the next load or unload.
    bool StaysLoaded;
  } cases[] = {
      {"/nonexistent/plugin.so", "*Controller Plugin \" %s \" not loaded",
       "Controller Plugin '%s' not loaded", "No such file or directory", false},
      {fifo.c_str(), "*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
       "not a regular file", false},
      {"/dev/zero", "*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
       "not a regular file", false},
      {text.c_str(), "*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
       "not a shared library", false},
      {cut.c_str(), "*Controller Plugin \" %s \" not loaded", "Controller Plugin '%s' not loaded",
       nullptr, false},
      {NO_INFO_PLUGIN, "*Plugin '%s' is not a valid Kestrova Plugin",
       "Plugin '%s' is not a valid Kestrova Plugin", "GetPluginInfo missing", true},
      {TYPE1_PLUGIN, "*Plugin '%s' is not a Controller Plugin",
       "Plugin '%s' is not a Controller plugin", "plug-in type 1, a controller plug-in is 2", true},
  };
  auto format = [](const char* f, const char* path) {
    char text[600];
    std::snprintf(text, sizeof text, f, path);
    return std::string(text);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    // All three records are emptied each round, so the exact counts below belong to this path
    // alone.
    PlatformDebugListClear();
    HeadlessClearMessageBoxes();
    HeadlessClearStatusHistory();
    LoadControllerPlugin(c.Path);

    std::vector<std::string> lines = PlatformDebugListLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], format(c.DebugFormat, c.Path));
    // With no fixed reason, the text is taken from the line itself. The next check then proves
    // only the prefix, which is why the path is also looked for in the reason.
    std::string reason = c.Reason ? c.Reason : lines[1].substr(std::string("*reason: ").size());
    EXPECT_EQ(lines[1], "*reason: " + reason);
    if (!c.Reason) {
      EXPECT_NE(reason.find(c.Path), std::string::npos) << reason;
    }
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Controller Plugin Load Error");
    EXPECT_EQ(boxes[0].Text, format(c.TextFormat, c.Path) + "\n" + reason);
    EXPECT_EQ(boxes[0].Style, MessageBoxIconStop);
    auto status = HeadlessStatusHistory();
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().Pane, 0);
    EXPECT_EQ(status.back().Text, format(c.TextFormat, c.Path));
    // (dlopen, even to ask, would block on the FIFO.)
    if (c.Path != fifo) {
      EXPECT_EQ(IsLoaded(c.Path), c.StaysLoaded);
    }

    // Every binding is empty: input simply stays absent.
    PlatformDebugListClear();
    EXPECT_EQ(Controller_GetDeviceState(0, 0), 0u);
    EXPECT_EQ(Controller_GetPeripherals(0, 0), 0);
    Controller_SetDeviceState(0, 0);
    Controller_CloseInputObject();
    Controller_CreateInputObject(nullptr, nullptr);
    ControllerKeyUp();
    ControllerKeyDown();
    Controller_About();
    // The whole list is compared, which also proves that the state, peripheral, create and close
    // calls above are silent without a plug-in.
    EXPECT_EQ(PlatformDebugListLines(),
              (std::vector<std::string>{"Contoller_PollController Unavailable",
                                        "Contoller_About Unavailable"}));
    if (c.StaysLoaded) {
      // The refused library is still mapped, yet the About call above must not have reached it.
      EXPECT_EQ(Counter(c.Path, "TestPluginAboutCalls"), 0);
    }
  }
  UnloadControllerPlugin();
  // This plug-in is the last case of the table, so it was still mapped until the unload.
  EXPECT_FALSE(IsLoaded(TYPE1_PLUGIN));
}

TEST_F(ControllerHostTest, MissingExportIsReportedAndThePluginStaysInUse) {
  LoadControllerPlugin(NO_SET_STATE_PLUGIN);
  EXPECT_EQ(PlatformDebugListLines(),
            (std::vector<std::string>{
                "*Link to Controller_SetDeviceState invalid",
                std::string("Controller plugin \"") + NO_SET_STATE_PLUGIN + "\" loaded"}));
  ExpectNoReports();
  // Key-up cannot release the buttons; the poll still reaches the plug-in.
  ControllerKeyUp();
  // The first word keeps its initial 0x1111FFFF because nothing could reset it; the poll then
  // clears bit 3, giving 0x1111FFF7. A pressed button is a 0 bit.
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0x222200001111FFF7ull);
  EXPECT_EQ(Counter(NO_SET_STATE_PLUGIN, "TestPluginPollCalls"), 1);
}

TEST_F(ControllerHostTest, OptionalExportsAreBoundSilentlyWhenPresent) {
  struct Case {
    const char* Path;
    bool Configurable;
    bool Polled;  // WantsPolling returns 1
  } cases[] = {
      {GOOD_PLUGIN, false, false},
      {UNPOLLED_PLUGIN, true, false},
      {POLLED_PLUGIN, true, true},
  };
  // Only the value of this handle matters: the plug-in records it and the test compares it.
  auto window = reinterpret_cast<PlatformWindow>(0x1234);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    PlatformDebugListClear();
    LoadControllerPlugin(c.Path);
    // No line about the optional exports, present or not.
    std::vector<std::string> loaded = {std::string("Controller plugin \"") + c.Path + "\" loaded"};
    EXPECT_EQ(PlatformDebugListLines(), loaded);
    EXPECT_EQ(Controller_CanConfigure(), c.Configurable);
    // Called for the plug-in without the export too, where it must do nothing.
    Controller_Configure(window);
    if (c.Configurable) {
      EXPECT_EQ(Counter(c.Path, "TestPluginConfigureCalls"), 1);
      void* handle = dlopen(c.Path, RTLD_NOW | RTLD_NOLOAD);
      EXPECT_EQ(*static_cast<void**>(dlsym(handle, "TestPluginConfigureWindow")), window);
      // This reference has to go before the unload below, or the plug-in would stay mapped.
      dlclose(handle);
    }
    EXPECT_EQ(PlatformDebugListLines().size(), 1u) << "Configure without the export is silent";

    // A plug-in that asks for it is also polled from a 120 Hz GUI-thread timer.
    EXPECT_EQ(Controller_PolledByTimer(), c.Polled);
    EXPECT_EQ(HeadlessFireGuiTimers(), c.Polled ? 1 : 0);
    // Firing a second time shows that the timer repeats, hence the two polls counted below.
    EXPECT_EQ(HeadlessFireGuiTimers(), c.Polled ? 1 : 0);
    EXPECT_EQ(Counter(c.Path, "TestPluginPollCalls"), c.Polled ? 2 : 0);
    UnloadControllerPlugin();
    EXPECT_EQ(HeadlessFireGuiTimers(), 0) << "the timer goes with the plug-in";
    EXPECT_FALSE(Controller_CanConfigure());
  }
  LoadControllerPlugin(POLLED_PLUGIN);
  EXPECT_EQ(ControllerPollHz, 120);
  LoadControllerPlugin(GOOD_PLUGIN);  // replacing it stops the timer as well
  EXPECT_EQ(HeadlessFireGuiTimers(), 0);
}

TEST_F(ControllerHostTest, KeyUpReleasesEverythingThenPolls) {
  LoadControllerPlugin(GOOD_PLUGIN);
  ControllerKeyUp();
  // SetDeviceState(0x0000FFFF, 0), then the poll presses Start again.
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0x000000000000FFF7ull);
  ControllerKeyDown();
  // One poll comes from key-up and one from key-down.
  EXPECT_EQ(Counter(GOOD_PLUGIN, "TestPluginPollCalls"), 2);
}

TEST_F(ControllerHostTest, SecondLoadFreesTheFirstEvenWhenItFails) {
  LoadControllerPlugin(GOOD_PLUGIN);
  LoadControllerPlugin(SECOND_PLUGIN);
  EXPECT_FALSE(IsLoaded(GOOD_PLUGIN));
  EXPECT_TRUE(IsLoaded(SECOND_PLUGIN));
  // The order matters: the old plug-in is freed before the new one is loaded, so the two are never
  // in use together.
  EXPECT_EQ(PluginLog(), "load good_plugin;free good_plugin;load second_plugin;");

  LoadControllerPlugin("/nonexistent/other.so");
  // The old plug-in is given up before the new path proves usable, so a failed load leaves none
  // bound.
  EXPECT_FALSE(IsLoaded(SECOND_PLUGIN));
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0u);
}

TEST_F(ControllerHostTest, ConfiguredPluginComesFromTheSettingsFile) {
  // No key: the default text names the plug-in that was not loaded.
  LoadConfiguredControllerPlugin();
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text,
            "Controller Plugin 'No Controller plugin specified. Doh!' not loaded\n"
            "No such file or directory");

  HeadlessClearMessageBoxes();
  PlatformDebugListClear();
  WriteSettingText("Settings", "ControllerPlugin", GOOD_PLUGIN);
  LoadConfiguredControllerPlugin();
  EXPECT_TRUE(IsLoaded(GOOD_PLUGIN));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(ControllerHostTest, EmptyPathChangesNothing) {
  LoadControllerPlugin(GOOD_PLUGIN);
  PlatformDebugListClear();
  // An empty value is not a missing key: the default text does not replace it, and the load stops
  // before it frees the current plug-in.
  WriteSettingText("Settings", "ControllerPlugin", "");

  Settings.ShowUnspecifiedPluginErrors = 0;
  LoadConfiguredControllerPlugin();
  EXPECT_TRUE(PlatformDebugListLines().empty());
  ExpectNoReports();
  EXPECT_TRUE(IsLoaded(GOOD_PLUGIN)) << "the bindings stay as they were";
  // A lost binding would read as 0.
  EXPECT_NE(Controller_GetDeviceState(0, 0), 0u);

  Settings.ShowUnspecifiedPluginErrors = 1;
  // With the setting on, the empty path is reported, but the loaded plug-in is still kept.
  LoadControllerPlugin("");
  EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{"@No controller plugin specified"});
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Plugin Error");
  EXPECT_EQ(boxes[0].Text, "No controller plugin specified");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop);
  EXPECT_TRUE(IsLoaded(GOOD_PLUGIN));
}

TEST_F(ControllerHostTest, BareNameIsAFileInTheWorkingDirectoryOnly) {
  // "libc.so.6" would be found by a library search; as a plug-in name it is a file
  // of the working directory, which has none.
  std::string saved = PlatformGetWorkingDirectory();
  ASSERT_TRUE(PlatformSetWorkingDirectory(TestDirectory().c_str()));
  LoadControllerPlugin("libc.so.6");
  // The working directory is shared by the whole process, so it is put back before the checks.
  PlatformSetWorkingDirectory(saved.c_str());
  EXPECT_EQ(PlatformDebugListLines(),
            (std::vector<std::string>{"*Controller Plugin \" libc.so.6 \" not loaded",
                                      "*reason: No such file or directory"}));
}

}  // namespace
