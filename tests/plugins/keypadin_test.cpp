// The keyboard plug-in, loaded by the host, read with injected keyboard states.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/form_dialog.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kReleased = 0x0000FFFF;
// Every button released and the stick at its centre.
constexpr uint64_t kReleasedCentred = 0x000080800000FFFFull;

uint32_t Port(uint32_t port) { return uint32_t(Controller_GetDeviceState(port, 0)); }

class KeypadinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    HeadlessKeyboardReset();
    UnloadControllerPlugin();
    LoadControllerPlugin(KEYPADIN_PLUGIN);
    library_ = dlopen(KEYPADIN_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library_, nullptr);
    baseObjects_ = HeadlessKeyboardLiveObjects();
  }
  void TearDown() override {
    Controller_CloseInputObject();
    if (library_) dlclose(library_);
    UnloadControllerPlugin();
    HeadlessKeyboardReset();
  }

  template <typename Export>
  Export Find(const char* name) {
    return reinterpret_cast<Export>(dlsym(library_, name));
  }

  // Opens the keyboard and takes the first poll, which acquires the device.
  void OpenKeyboard() {
    Controller_CreateInputObject(nullptr, nullptr);
    Controller_PollController();
  }
  // The keys held at one poll.
  static void PollWith(const std::vector<int>& keys) {
    PlatformKeyboardHoldKeys(keys);
    ControllerKeyDown();
  }
  // Keys still held when a key goes up.
  static void ReleaseTo(const std::vector<int>& keys) {
    PlatformKeyboardHoldKeys(keys);
    ControllerKeyUp();
  }

  void* library_ = nullptr;
  int baseObjects_ = 0;
};

TEST_F(KeypadinTest, IdentifiesItselfAndShowsItsAboutBox) {
  EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{std::string("Controller plugin \"") +
                                                               KEYPADIN_PLUGIN + "\" loaded"});
  ControllerPluginInfo info = {};
  auto getInfo = Find<GetPluginInfoExport>("GetPluginInfo");
  ASSERT_NE(getInfo, nullptr);
  EXPECT_EQ(getInfo(&info), &info);
  EXPECT_STREQ(info.Name, "Kestrova DirectInput8 Controller Plugin");
  EXPECT_EQ(info.Number, 48u);
  EXPECT_EQ(info.Type, 2u);

  Controller_About();
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Kestrova Controller Plugin");
  EXPECT_EQ(boxes[0].Text, "Kestrova Controller Plugin\nVersion 0.03");
  EXPECT_EQ(boxes[0].Style, MessageBoxOk);
}

TEST_F(KeypadinTest, StatesBeforeAndAfterTheKeyboardOpens) {
  EXPECT_EQ(Port(0), 0u) << "every button pressed until the input object exists";
  auto create = Find<CreateInputObjectExport>("CreateInputObject");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(nullptr, nullptr), 0);
  EXPECT_EQ(Controller_GetDeviceState(0, 0), kReleasedCentred);
  EXPECT_EQ(Controller_GetDeviceState(1, 0), kReleasedCentred);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());

  // Ports without a controller and sub-units read as one with nothing pressed.
  for (auto [port, unit] : {std::pair{2u, 0u}, {3u, 0u}, {0u, 1u}, {1u, 2u}})
    EXPECT_EQ(Controller_GetDeviceState(port, unit), kReleased) << port << "," << unit;
  EXPECT_EQ(Controller_GetPeripherals(0, 0), 1);
  EXPECT_EQ(Controller_GetPeripherals(1, 0), 1);
  EXPECT_EQ(Controller_GetPeripherals(2, 0), 0);
  EXPECT_EQ(Controller_GetPeripherals(0, 1), 0);

  Controller_SetDeviceState(0x12345678, 0x9ABCDEF0);
  EXPECT_EQ(Controller_GetDeviceState(0, 0), 0x9ABCDEF012345678ull);
  EXPECT_EQ(Controller_GetDeviceState(1, 0), 0x9ABCDEF012345678ull);
}

TEST_F(KeypadinTest, EveryMappedKeyActsOnItsPortOnly) {
  struct Case {
    const char* Key;
    int Code;
    int Port;
    uint32_t Word;
  } cases[] = {
      {"V", 0x2F, 0, 0xFFF7},     {"X", 0x2D, 0, 0xFFFB},     {"C", 0x2E, 0, 0xFFFD},
      {"S", 0x1F, 0, 0xFBFF},     {"D", 0x20, 0, 0xFDFF},     {"A", 0x1E, 0, 0xFF00FFFF},
      {"F", 0x21, 0, 0x00FFFFFF}, {"H", 0x23, 0, 0xFFEF},     {"N", 0x31, 0, 0xFFDF},
      {"B", 0x30, 0, 0xFFBF},     {"M", 0x32, 0, 0xFF7F},     {"L", 0x26, 1, 0xFFF7},
      {"J", 0x24, 1, 0xFFFB},     {"K", 0x25, 1, 0xFFFD},     {"U", 0x16, 1, 0xFBFF},
      {"I", 0x17, 1, 0xFDFF},     {"Y", 0x15, 1, 0xFF00FFFF}, {"O", 0x18, 1, 0x00FFFFFF},
      {"up", 0xC8, 1, 0xFFEF},    {"down", 0xD0, 1, 0xFFDF},  {"left", 0xCB, 1, 0xFFBF},
      {"right", 0xCD, 1, 0xFF7F},
  };
  OpenKeyboard();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    ReleaseTo({});
    PollWith({c.Code});
    EXPECT_EQ(Port(uint32_t(c.Port)), c.Word);
    EXPECT_EQ(Port(uint32_t(1 - c.Port)), kReleased);
  }
  // Keys outside the map change nothing.
  ReleaseTo({});
  PollWith({0x10, 0x39, 0x01});
  EXPECT_EQ(Port(0), kReleased);
  EXPECT_EQ(Port(1), kReleased);
}

TEST_F(KeypadinTest, ButtonsFollowTheKeysHeld) {
  OpenKeyboard();
  // Held across auto-repeat polls, a button stays pressed.
  for (int poll = 0; poll < 3; ++poll) {
    PollWith({0x2F});
    EXPECT_EQ(Port(0), 0xFFF7u) << "poll " << poll;
  }
  // A second key does not flip the first; keys on both ports at once.
  PollWith({0x2F, 0x2D, 0x1E, 0xC8});
  EXPECT_EQ(Port(0), 0xFF00FFF3u);
  EXPECT_EQ(Port(1), 0xFFEFu);

  // Key-up: the keys still held read as pressed at once, the others released.
  ReleaseTo({0x2F, 0xC8});
  EXPECT_EQ(Port(0), 0xFFF7u);
  EXPECT_EQ(Port(1), 0xFFEFu);
  ReleaseTo({});
  EXPECT_EQ(Port(0), kReleased);
  EXPECT_EQ(Port(1), kReleased);
}

TEST_F(KeypadinTest, LostInputIsReacquiredAndReadAtTheNextPoll) {
  OpenKeyboard();
  PollWith({0x2F});
  ASSERT_EQ(Port(0), 0xFFF7u);

  // The window loses the focus: the read fails and the state stays.
  PlatformKeyboardSetFocus(false);
  PlatformKeyboardHoldKeys({0x2D});
  ControllerKeyDown();
  EXPECT_EQ(Port(0), 0xFFF7u);
  PlatformKeyboardSetFocus(true);
  PlatformKeyboardHoldKeys({0x2D});
  ControllerKeyDown();  // not acquired: acquires
  EXPECT_EQ(Port(0), 0xFFF7u);
  ControllerKeyDown();
  EXPECT_EQ(Port(0), 0xFFFBu);

  // Acquisitions that report lost input are repeated until one succeeds.
  PlatformKeyboardSetFocus(false);
  PlatformKeyboardSetFocus(true);
  HeadlessKeyboardScriptAcquireResults({KeyboardInputLost, KeyboardInputLost, KeyboardOk});
  int before = HeadlessKeyboardAcquireCalls();
  PollWith({0x2E});
  EXPECT_EQ(HeadlessKeyboardAcquireCalls() - before, 3);
  EXPECT_EQ(Port(0), 0xFFFBu);
  PollWith({0x2E});
  EXPECT_EQ(Port(0), 0xFFFDu);

  // A device that never stops reporting lost input does not hang the poll.
  PlatformKeyboardSetFocus(false);
  PlatformKeyboardSetFocus(true);
  HeadlessKeyboardFailOperation(KeyboardOperation::Acquire, KeyboardInputLost);
  ControllerKeyDown();
  HeadlessKeyboardFailOperation(KeyboardOperation::Acquire, KeyboardOk);
  ControllerKeyDown();
  PollWith({0x2F});
  EXPECT_EQ(Port(0), 0xFFF7u);
}

TEST_F(KeypadinTest, CloseReleasesTheKeyboardAndKeepsTheState) {
  OpenKeyboard();
  EXPECT_EQ(HeadlessKeyboardLiveObjects(), baseObjects_ + 2);
  PollWith({0x2F});
  Controller_CloseInputObject();
  EXPECT_EQ(HeadlessKeyboardLiveObjects(), baseObjects_);
  PollWith({0x2D});  // no device: nothing read
  EXPECT_EQ(Port(0), 0xFFF7u);
  Controller_CloseInputObject();  // twice is harmless
}

uint32_t Stick(uint32_t port) { return uint32_t(Controller_GetDeviceState(port, 0) >> 32); }

std::string Binding(const char* key) { return ReadSettingText("keypadin", key, "(missing)"); }

TEST_F(KeypadinTest, BindingsComeFromTheSettingsFileEachFallingBackAlone) {
  WriteSettingText("keypadin", "A0", "0x10");          // Q
  WriteSettingText("keypadin", "B0", "junk");          // bad: C, the default
  WriteSettingText("keypadin", "X0", "0x2D");          // X, free now that A has moved
  WriteSettingText("keypadin", "Y0", "0x1FF");         // out of range: D
  WriteSettingText("keypadin", "Start1", "0x10");      // taken by A0: L
  WriteSettingText("keypadin", "StickLeft0", "44");    // Z, in decimal
  WriteSettingText("keypadin", "StickDown1", "0x39");  // Space
  WriteSettingText("keypadin", "Up1", "0");            // no key
  OpenKeyboard();
  struct Case {
    std::vector<int> Keys;
    uint32_t First0, Second0, First1, Second1;
  } cases[] = {
      {{}, kReleased, 0x8080, kReleased, 0x8080},
      {{0x10}, 0xFFFB, 0x8080, kReleased, 0x8080},        // Q: A
      {{0x2D}, 0xFBFF, 0x8080, kReleased, 0x8080},        // X: the X button
      {{0x1F}, kReleased, 0x8080, kReleased, 0x8080},     // S: X's default, unbound
      {{0x2E, 0x20}, 0xFDFD, 0x8080, kReleased, 0x8080},  // C and D: defaults
      {{0x26, 0xC8}, kReleased, 0x8080, 0xFFF7, 0x8080},  // L: Start; up arrow: nothing
      {{0x2C}, kReleased, 0x8000, kReleased, 0x8080},     // Z: stick left
      {{0x39}, kReleased, 0x8080, kReleased, 0xFF80},     // Space: stick down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Keys));
    ReleaseTo({});
    PollWith(c.Keys);
    EXPECT_EQ(Port(0), c.First0);
    EXPECT_EQ(Stick(0), c.Second0);
    EXPECT_EQ(Port(1), c.First1);
    EXPECT_EQ(Stick(1), c.Second1);
  }
}

TEST_F(KeypadinTest, StickKeysPushTheStickToItsEnds) {
  for (auto [key, code] : {std::pair{"StickLeft0", "0x2C"},
                           {"StickRight0", "0x2D"},
                           {"StickUp0", "0x1F"},
                           {"StickDown0", "0x2E"}})
    WriteSettingText("keypadin", key, code);  // Z X S C, so A, B and X lose their keys
  OpenKeyboard();
  struct Case {
    std::vector<int> Keys;
    uint32_t Second;
  } cases[] = {
      {{0x2C}, 0x8000}, {{0x2D}, 0x80FF},       {{0x1F}, 0x0080},
      {{0x2E}, 0xFF80}, {{0x2C, 0x2E}, 0xFF00}, {{0x2C, 0x2D}, 0x8080},  // both ends: centre
  };
  for (const Case& c : cases) {
    ReleaseTo({});
    PollWith(c.Keys);
    EXPECT_EQ(Stick(0), c.Second) << ::testing::PrintToString(c.Keys);
    EXPECT_EQ(Port(0), kReleased);
    EXPECT_EQ(Stick(1), 0x8080u);
  }
  // The poll owns only the stick's half of the second word.
  Controller_SetDeviceState(kReleased, 0x12340000);
  PollWith({0x2D});
  EXPECT_EQ(Stick(0), 0x123480FFu);
}

TEST_F(KeypadinTest, DialogBindsRefusesTakenKeysAndRestoresTheDefaults) {
  OpenKeyboard();
  ASSERT_TRUE(Controller_CanConfigure());
  constexpr int A0 = 1000, B0 = 1001, Up1 = 1105, StickRight1 = 1114, Status = 50;
  constexpr int Defaults = 60, Clear = 61;
  std::vector<std::string> seen;
  HeadlessClearFormDialogs();
  HeadlessScriptFormDialogs({
      [&](FormDialog& d) {
        seen = {FormText(d, 11), FormText(d, 12), FormText(d, A0), FormText(d, Up1),
                FormText(d, StickRight1)};
        FormUserPress(d, A0);
        FormUserKey(d, 0x2E, true);  // C belongs to B
        seen.push_back(FormText(d, Status));
        EXPECT_EQ(d.Capturing, A0) << "still waiting";
        FormUserKey(d, 0xC8, true);  // the up arrow belongs to controller B
        seen.push_back(FormText(d, Status));
        FormUserKey(d, 0x10, true);  // Q
        EXPECT_EQ(d.Capturing, 0);
        FormUserPress(d, StickRight1);
        FormUserKey(d, 0x1C, true);  // Enter
        FormUserPress(d, B0);
        FormUserKey(d, 0x01, true);  // Escape keeps C
        FormUserPress(d, Up1);
        FormUserPress(d, Clear);
        seen.push_back(FormText(d, A0));
        seen.push_back(FormText(d, Up1));
        FormUserPress(d, FormOk);
      },
      [](FormDialog& d) {
        FormUserPress(d, Defaults);
        FormUserPress(d, FormCancel);  // nothing kept
      },
  });
  Controller_Configure(nullptr);
  EXPECT_EQ(HeadlessFormDialogTitles(), std::vector<std::string>{"Keyboard Controller Keys"});
  EXPECT_EQ(seen, (std::vector<std::string>{"Controller A", "Controller B", "X", "Up arrow", "none",
                                            "C is already bound to B of Controller A",
                                            "Up arrow is already bound to D-pad up of Controller B",
                                            "Q", "none"}));
  EXPECT_EQ(Binding("A0"), "0x10");
  EXPECT_EQ(Binding("B0"), "0x2E");
  EXPECT_EQ(Binding("StickRight1"), "0x1C");
  EXPECT_EQ(Binding("Up1"), "0x00");
  EXPECT_EQ(Binding("Start0"), "0x2F") << "every control is written";

  // In use at once, and after Cancel still the same.
  Controller_Configure(nullptr);
  ReleaseTo({});
  PollWith({0x10, 0x1C, 0xC8});
  EXPECT_EQ(Port(0), 0xFFFBu);
  EXPECT_EQ(Port(1), kReleased);
  EXPECT_EQ(Stick(1), 0x80FFu);

  // Defaults and OK: the table the keys started from.
  HeadlessScriptFormDialogs({[](FormDialog& d) {
    FormUserPress(d, Defaults);
    EXPECT_EQ(FormText(d, A0), "X");
    FormUserPress(d, FormOk);
  }});
  Controller_Configure(nullptr);
  EXPECT_EQ(Binding("A0"), "0x2D");
  EXPECT_EQ(Binding("StickRight1"), "0x00");
  ReleaseTo({});
  PollWith({0x2D, 0xC8});
  EXPECT_EQ(Port(0), 0xFFFBu);
  EXPECT_EQ(Port(1), 0xFFEFu);
}

TEST_F(KeypadinTest, CreationFailuresAreShownAndReturned) {
  struct Case {
    KeyboardOperation Operation;
    int32_t Result;
    const char* Text;
  } cases[] = {
      {KeyboardOperation::CreateInput, KeyboardOutOfMemory,
       "Cound not Create DirectInput8 Object:\nOut Of Memory"},
      {KeyboardOperation::CreateInput, KeyboardInvalidParameter,
       "Cound not Create DirectInput8 Object:\nInvalid Function Parameter"},
      {KeyboardOperation::CreateInput, KeyboardVersionObsolete,
       "Cound not Create DirectInput8 Object:\nDirectInput Version Obsolete"},
      {KeyboardOperation::CreateInput, KeyboardBetaNeeded,
       "Cound not Create DirectInput8 Object:\nDirectInput Beta Needed"},
      {KeyboardOperation::CreateInput, int32_t(0x80004005),
       "Cound not Create DirectInput8 Object:\nUnknown Error - result = -2147467259"},
      {KeyboardOperation::CreateDevice, KeyboardOutOfMemory,
       "Count not create DirectInput8 Device (_Keyboard)"},
      {KeyboardOperation::SetDataFormat, KeyboardInvalidParameter, "Count not set Data Format"},
      {KeyboardOperation::SetCooperativeLevel, KeyboardInvalidParameter,
       "Count not set Cooperative level"},
  };
  auto create = Find<CreateInputObjectExport>("CreateInputObject");
  ASSERT_NE(create, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    HeadlessClearMessageBoxes();
    HeadlessKeyboardFailOperation(c.Operation, c.Result);
    EXPECT_EQ(create(nullptr, nullptr), c.Result);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "keypadin - Init Error");
    EXPECT_EQ(boxes[0].Text, c.Text);
    EXPECT_EQ(boxes[0].Style, MessageBoxIconStop);
    EXPECT_EQ(Port(0), 0u) << "buttons are released only by a complete set-up";
    HeadlessKeyboardFailOperation(c.Operation, KeyboardOk);

    // Without a working keyboard a poll does nothing.
    PollWith({0x2F});
    PollWith({0x2F});
    EXPECT_EQ(Port(0), 0u);
    Controller_CloseInputObject();
    EXPECT_EQ(HeadlessKeyboardLiveObjects(), baseObjects_);
  }
}

}  // namespace
