// The gamepad plug-in, loaded by the host and polled from its timer, with pads made by
// SDL2's virtual joystick API: the plug-in and this test share the process's SDL.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/hardware_model.h"
#include "machine/run_loop.h"
#include "platform/form_dialog.h"
#include "platform/platform.h"
#include "plugins/host/controller_host.h"
#include "services/settings.h"
#include "tests/plugins/maple_program.h"
#include "tests/support/test_machine.h"

namespace {

// Attaches virtual joysticks to the SDL instance the gamepad plug-in also uses, fires the host's
// timer, and compares the controller state that comes back. A change to a pad counts only after a
// Tick, because the plug-in samples its pads when polled. The 64-bit state holds buttons and
// triggers in the low word and the stick in the high word. Button bits are 1 when released,
// triggers are 0 at rest and each stick axis is 0x80 at its centre, which gives the constant
// below.
constexpr uint64_t kReleasedCentred = 0x000080800000FFFFull;

// The lowest value of the axis means not pulled. Zero is already half way, as the half trigger
// case shows with 0x7F.
constexpr int16_t kRestingTrigger = -32768;

// Tells which axes must be put back to kRestingTrigger and not to 0 after a case.
bool IsTrigger(int axis) {
  return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// The instance id is kept and not the device index, since indices shift when other pads come or
// go. An id of -1 means no pad.
struct VirtualPad {
  SDL_Joystick* Joystick = nullptr;
  SDL_JoystickID Id = -1;
};

VirtualPad AttachPad() {
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to return
  // a pad.
  EXPECT_GE(index, 0) << SDL_GetError();
  VirtualPad pad;
  // The pad must be open before its axes and buttons can be set. The index is used up at once,
  // while it still names the new device.
  pad.Joystick = SDL_JoystickOpen(index);
  pad.Id = SDL_JoystickInstanceID(pad.Joystick);
  // A trigger's joystick axis rests at its low end.
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kRestingTrigger);
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kRestingTrigger);
  return pad;
}

// Looks the current index up by id, detaches that device and closes the handle. Resetting the pad
// makes a second call do nothing, which TearDown relies on when a test has already detached one.
void DetachPad(VirtualPad& pad) {
  for (int index = 0; index < SDL_NumJoysticks(); ++index)
    if (SDL_JoystickGetDeviceInstanceID(index) == pad.Id) SDL_JoystickDetachVirtual(index);
  if (pad.Joystick) SDL_JoystickClose(pad.Joystick);
  pad = VirtualPad{};
}

// The low word: buttons in bits 0 to 15, the right trigger in bits 16 to 23 and the left in bits
// 24 to 31.
uint32_t First(uint32_t port) { return uint32_t(Controller_GetDeviceState(port, 0)); }
// The high word: the stick's horizontal axis in the lowest byte and the vertical one in the next,
// so 0x80FF is fully right and 0x0080 fully up.
uint32_t Second(uint32_t port) { return uint32_t(Controller_GetDeviceState(port, 0) >> 32); }

class GamepadinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The dummy drivers let SDL start on a host without display or sound. They have to be set
    // before SDL picks its drivers.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Without the hint SDL may install its own handlers for interrupt and terminate signals. It
    // takes effect only if set before SDL starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts these calls per subsystem. The suite's own reference keeps joysticks available
    // between tests, whatever the plug-in opens and closes.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

  void SetUp() override {
    SetUpTestMachine();
    UnloadControllerPlugin();
    LoadControllerPlugin(GAMEPADIN_PLUGIN);
    Controller_CreateInputObject(nullptr, nullptr);
  }
  // Pads go first, then the plug-in's input and the plug-in itself. The hardware model is put back
  // for later tests, as one test here switches to the console model.
  void TearDown() override {
    for (VirtualPad& pad : pads_) DetachPad(pad);
    Controller_CloseInputObject();
    UnloadControllerPlugin();
    HeadlessClearFormDialogs();
    ActiveHardwareModel = HardwareModelKind::Simple;
  }

  // The reference stays valid when further pads are attached, so a test can hold several at once.
  VirtualPad& Attach() { return pads_.emplace_back(AttachPad()); }
  // What the host's 120 Hz timer does.
  static void Tick() { ASSERT_EQ(HeadlessFireGuiTimers(), 1); }

  std::deque<VirtualPad> pads_;  // stays where it is as pads are added
};

TEST_F(GamepadinTest, WithoutPadsBothControllersAreReleasedAndNothingIsShown) {
  void* library = dlopen(GAMEPADIN_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  ControllerPluginInfo info = {};
  reinterpret_cast<GetPluginInfoExport>(dlsym(library, "GetPluginInfo"))(&info);
  // Gives back only the extra reference. The host still holds the plug-in, so the name that info
  // may point to can be read below.
  dlclose(library);
  EXPECT_STREQ(info.Name, "Kestrova Gamepad Plugin");
  EXPECT_EQ(info.Type, 2u);
  EXPECT_TRUE(Controller_PolledByTimer());
  EXPECT_TRUE(Controller_CanConfigure());

  for (int poll = 0; poll < 3; ++poll) Tick();
  // The host's key calls must not press anything either; the state stays released after both.
  ControllerKeyDown();
  ControllerKeyUp();
  // Ports 2 and 3 lie beyond the two controllers and answer like a port without a pad.
  for (uint32_t port : {0u, 1u, 2u, 3u}) {
    EXPECT_EQ(Controller_GetDeviceState(port, 0), kReleasedCentred) << port;
    EXPECT_EQ(Controller_GetPeripherals(port, 0), 0) << port;
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());

  Controller_About();
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Kestrova Gamepad Plugin");
  EXPECT_EQ(boxes[0].Text,
            "Kestrova Gamepad Plugin\nVersion 1.00\n\nController A: no pad\nController B: no "
            "pad\n\nPads connected: 0");
}

TEST_F(GamepadinTest, ButtonsTriggersAndTheLeftStick) {
  VirtualPad& pad = Attach();
  Tick();
  // The first poll after attaching gives the pad to port 0, which then reports a peripheral.
  ASSERT_EQ(Controller_GetPeripherals(0, 0), 1);
  struct Case {
    const char* Name;
    int Button;  // -1: none
    int Axis;    // -1: none
    int Value;
    // The expected words. A button clears one bit, so A gives 0xFFFF - 0x0004 = 0xFFFB. For the
    // half stick, 10 % of 32767 is about 3277; (16384 - 3277) / (32767 - 3277) is about 0.444,
    // times 127 gives 56 or 0x38, and 0x80 + 0x38 = 0xB8.
    uint32_t First, Second;
  } cases[] = {
      {"A", SDL_CONTROLLER_BUTTON_A, -1, 0, 0xFFFB, 0x8080},
      {"B", SDL_CONTROLLER_BUTTON_B, -1, 0, 0xFFFD, 0x8080},
      {"X", SDL_CONTROLLER_BUTTON_X, -1, 0, 0xFBFF, 0x8080},
      {"Y", SDL_CONTROLLER_BUTTON_Y, -1, 0, 0xFDFF, 0x8080},
      {"Start", SDL_CONTROLLER_BUTTON_START, -1, 0, 0xFFF7, 0x8080},
      {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, 0xFFEF, 0x8080},
      {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, 0xFFDF, 0x8080},
      {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, 0xFFBF, 0x8080},
      {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 0xFF7F, 0x8080},
      {"shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1, 0, 0xFFFF, 0x8080},
      {"back", SDL_CONTROLLER_BUTTON_BACK, -1, 0, 0xFFFF, 0x8080},
      {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, 0x00FFFFFF, 0x8080},
      {"left trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 0xFF00FFFF, 0x8080},
      {"half left trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, 0x7F00FFFF, 0x8080},
      {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767, 0xFFFF, 0x80FF},
      {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0xFFFF, 0x8000},
      {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32768, 0xFFFF, 0x0080},
      {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, 0xFFFF, 0xFF80},
      // Half way: beyond the 10 % dead zone the rest of the travel spans 127 steps.
      {"stick half right", -1, SDL_CONTROLLER_AXIS_LEFTX, 16384, 0xFFFF, 0x80B8},
      {"inside the dead zone", -1, SDL_CONTROLLER_AXIS_LEFTX, 3000, 0xFFFF, 0x8080},
      {"right stick", -1, SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0xFFFF, 0x8080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A case moves one control, polls, compares, puts the control back and polls again.
    if (c.Button >= 0) SDL_JoystickSetVirtualButton(pad.Joystick, c.Button, 1);
    if (c.Axis >= 0) SDL_JoystickSetVirtualAxis(pad.Joystick, c.Axis, int16_t(c.Value));
    Tick();
    EXPECT_EQ(First(0), c.First);
    EXPECT_EQ(Second(0), c.Second);
    EXPECT_EQ(Controller_GetDeviceState(1, 0), kReleasedCentred) << "no second pad";
    if (c.Button >= 0) SDL_JoystickSetVirtualButton(pad.Joystick, c.Button, 0);
    if (c.Axis >= 0)
      SDL_JoystickSetVirtualAxis(pad.Joystick, c.Axis, IsTrigger(c.Axis) ? kRestingTrigger : 0);
    Tick();
    // Shows that letting go restores the exact resting state, so nothing carries over into the
    // next case.
    EXPECT_EQ(Controller_GetDeviceState(0, 0), kReleasedCentred);
  }
}

TEST_F(GamepadinTest, PadsComeAndGoWhileRunning) {
  VirtualPad& first = Attach();
  // Polled before the others are attached, which settles that this pad owns port 0.
  Tick();
  VirtualPad& second = Attach();
  VirtualPad& third = Attach();  // no port left for it
  SDL_JoystickSetVirtualButton(first.Joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(second.Joystick, SDL_CONTROLLER_BUTTON_B, 1);
  SDL_JoystickSetVirtualButton(third.Joystick, SDL_CONTROLLER_BUTTON_X, 1);
  Tick();
  EXPECT_EQ(First(0), 0xFFFBu);
  EXPECT_EQ(First(1), 0xFFFDu);

  Controller_About();
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  // The virtual pads are all made alike, so one name serves for both controllers in the text.
  std::string name = SDL_GameControllerNameForIndex(0);
  EXPECT_EQ(HeadlessMessageBoxes()[0].Text,
            "Kestrova Gamepad Plugin\nVersion 1.00\n\nController A: " + name +
                "\nController B: " + name + "\n\nPads connected: 3");

  // The first pad goes: port 0 is released, port 1 keeps its pad, and the waiting
  // pad takes the free port.
  DetachPad(first);
  Tick();
  EXPECT_EQ(First(0), 0xFBFFu) << "the third pad, X held";
  EXPECT_EQ(First(1), 0xFFFDu);
  // Port 0 empties while the pad on port 1 stays where it is. Pads are not moved up, so a player
  // keeps the same controller.
  DetachPad(third);
  Tick();
  EXPECT_EQ(Controller_GetDeviceState(0, 0), kReleasedCentred);
  EXPECT_EQ(Controller_GetPeripherals(0, 0), 0);
  EXPECT_EQ(First(1), 0xFFFDu);
  VirtualPad& fourth = Attach();
  SDL_JoystickSetVirtualButton(fourth.Joystick, SDL_CONTROLLER_BUTTON_START, 1);
  Tick();
  EXPECT_EQ(First(0), 0xFFF7u);
  EXPECT_EQ(First(1), 0xFFFDu);
  // The single box is the one opened by Controller_About earlier in the test.
  EXPECT_TRUE(HeadlessMessageBoxes().size() == 1u) << "no box while pads come and go";
}

TEST_F(GamepadinTest, SettingsFallBackPerEntry) {
  // SetUp has already opened the input with the default mapping. Closing it, writing the entries
  // and opening it again makes the plug-in use the new ones.
  Controller_CloseInputObject();
  WriteSettingText("gamepadin", "A", "rightshoulder");
  WriteSettingText("gamepadin", "B", "bogus");          // the default, b
  WriteSettingText("gamepadin", "X", "rightshoulder");  // taken by A: the default, x
  WriteSettingText("gamepadin", "Start", "none");
  WriteSettingText("gamepadin", "DeadZone", "200");  // out of range: 10
  Controller_CreateInputObject(nullptr, nullptr);
  VirtualPad& pad = Attach();
  // With rightshoulder given to A, the pad's own A button does nothing and reads 0xFFFF. B and X
  // still work through their defaults, and Start is switched off.
  struct Case {
    int Button;
    uint32_t First;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0xFFFB},
      {SDL_CONTROLLER_BUTTON_A, 0xFFFF},
      {SDL_CONTROLLER_BUTTON_B, 0xFFFD},
      {SDL_CONTROLLER_BUTTON_X, 0xFBFF},
      {SDL_CONTROLLER_BUTTON_START, 0xFFFF},
  };
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualButton(pad.Joystick, c.Button, 1);
    Tick();
    EXPECT_EQ(First(0), c.First) << c.Button;
    // No poll follows the release. The next Tick sees it together with the next press.
    SDL_JoystickSetVirtualButton(pad.Joystick, c.Button, 0);
  }
  // About 9 % of the travel, just inside the default dead zone, so the stick reads as centred.
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 3000);
  Tick();
  EXPECT_EQ(Second(0), 0x8080u);
}

TEST_F(GamepadinTest, ConfigureRemapsButtonsAndSetsTheDeadZone) {
  VirtualPad& pad = Attach();
  Tick();
  // Control ids of the plug-in's form, through which the script reads and presses its controls.
  constexpr int AField = 1000, BField = 1001, DeadZone = 40, Status = 50, Clear = 61;
  std::vector<std::string> seen;
  // Stands in for the user while Controller_Configure shows the form. It collects texts in seen,
  // which are compared in order once the form has closed.
  HeadlessScriptFormDialogs({[&](FormDialog& d) {
    seen.push_back(FormText(d, AField));
    // A button already held when the field is clicked does not count.
    SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    FormUserPress(d, AField);
    FormDialogTick(d);
    EXPECT_EQ(d.Capturing, AField);
    SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
    // This tick lets the form see the button up, after which the next press counts as new and is
    // captured.
    FormDialogTick(d);
    SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    FormDialogTick(d);
    seen.push_back(FormText(d, AField));
    SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
    // Taken by A: refused, and the field goes on waiting.
    FormUserPress(d, BField);
    FormDialogTick(d);
    SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
    FormDialogTick(d);
    seen.push_back(FormText(d, Status));
    EXPECT_EQ(d.Capturing, BField);
    // Clear applies to the field still waiting, which ends up as "none".
    FormUserPress(d, Clear);
    seen.push_back(FormText(d, BField));
    FormUserSetNumber(d, DeadZone, 50);
    // The checks after the form find the new mapping and the dead zone of 50 in the settings.
    FormUserPress(d, FormOk);
  }});
  Controller_Configure(nullptr);
  SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);
  EXPECT_EQ(HeadlessFormDialogTitles(), std::vector<std::string>{"Gamepad Buttons"});
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "Left shoulder",
                                            "Left shoulder is already mapped to A", "none"}));
  EXPECT_EQ(ReadSettingText("gamepadin", "A", ""), "leftshoulder");
  EXPECT_EQ(ReadSettingText("gamepadin", "B", ""), "none");
  // Start was not touched in the form, yet its entry is written as well.
  EXPECT_EQ(ReadSettingText("gamepadin", "Start", ""), "start");
  EXPECT_EQ(ReadSettingText("gamepadin", "DeadZone", ""), "50");

  // In use at once.
  SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  // B was cleared in the form, so this button must leave its bit set and only A shows, as 0xFFFB.
  SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_B, 1);
  // 16000 of 32767 is about 49 %, which the old dead zone of 10 % would have let through.
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 16000);  // under 50 %
  Tick();
  EXPECT_EQ(First(0), 0xFFFBu);
  EXPECT_EQ(Second(0), 0x8080u);
}

#ifdef MAPLE_PROGRAM
TEST_F(GamepadinTest, CompiledProgramSeesAVirtualPadOverMaple) {
  VirtualPad& pad = Attach();
  Tick();  // picked up at rest
  SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(pad.Joystick, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(pad.Joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  // Puts the pressed state into the plug-in before the program asks for it over Maple.
  Tick();

  Settings.HardwareModel = "Console";
  // The model is chosen by the setting, so the reset has to follow it; the next line makes sure
  // that the console hardware is really active.
  ResetMachine();
  ASSERT_TRUE(ConsoleHardware());
  ASSERT_TRUE(LoadMapleProgram(MAPLE_PROGRAM));
  ASSERT_TRUE(RunUntilProgramExit(1000000));
  // Put back as soon as the program has ended, since the settings are shared with later tests.
  Settings.HardwareModel = "Simple";
  // 0xFFFF less 0x0004 for A and 0x0008 for Start.
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 0xFFF3u) << "A and Start";
  // Port 0's condition: header, function code, buttons and triggers, stick.
  EXPECT_EQ(MapleResultWord(49), 0x03CCCC08u);
  EXPECT_EQ(MapleResultWord(50), 0x01000000u);
  // The plug-in's low word unchanged: 0xFF for the right trigger, 0x00 for the left, and the
  // buttons 0xFFF3.
  EXPECT_EQ(MapleResultWord(51), 0x00FFFFF3u);
  // The lower half is the stick, 0xFF for right and 0x00 for up. The upper half reads 0x8080 here,
  // while the plug-in's own high word has zeros there.
  EXPECT_EQ(MapleResultWord(52), 0x808000FFu);
  // Port 1 has no pad: nothing answers there.
  EXPECT_EQ(MapleResultWord(33), 0xFFFFFFFFu);
}
#endif

}  // namespace
