// Form dialogs and GUI-thread timers on the headless backend, and the key names
// the dialogs show.
#include "platform/form_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard_device.h"
#include "platform/platform.h"

namespace {

// Plays the user of form dialogs from a script and checks what reaches the dialog's handlers, then
// does the same for GUI timers fired by hand and for key names. A script is queued first and runs
// inside the next PlatformRunFormDialog on the GUI thread, where its FormUser calls trigger the
// handlers. The handlers append to a Calls object through the dialog's Context pointer, so that
// object must outlive the dialog. Scripts, titles and keyboard state are global, so the dialog
// tests clear them before they start.
struct Calls {
  std::vector<std::string> Events;
};

FormDialog MakeDialog(Calls& calls) {
  FormDialog dialog;
  dialog.Title = "Form";
  dialog.Context = &calls;
  // The handlers capture nothing and find everything through the dialog they are given, so the
  // dialog can be returned by value. Recording Capturing here shows that a capture field is
  // already marked when its press is reported.
  dialog.Handlers.Pressed = [](FormDialog& d, int id) {
    static_cast<Calls*>(d.Context)->Events.push_back("press " + std::to_string(id) + " capturing " +
                                                     std::to_string(d.Capturing));
    if (id == FormOk) EndFormDialog(d, FormOk);
  };
  dialog.Handlers.Key = [](FormDialog& d, int code, bool down) {
    static_cast<Calls*>(d.Context)->Events.push_back("key " + std::to_string(code) +
                                                     (down ? " down" : " up"));
  };
  dialog.Handlers.NumberChanged = [](FormDialog& d, int id) {
    // The value is read from the field and not from the user's input, so the record shows it after
    // limiting.
    static_cast<Calls*>(d.Context)->Events.push_back("number " +
                                                     std::to_string(FindFormField(d, id)->Value));
  };
  dialog.Handlers.Tick = [](FormDialog& d) {
    static_cast<Calls*>(d.Context)->Events.push_back("tick");
  };
  AddFormField(dialog, 10, FormFieldKind::Capture, "X", 0, 0);
  AddFormField(dialog, 11, FormFieldKind::Label, "text", 0, 1);
  FormField& number = AddFormField(dialog, 12, FormFieldKind::Number, "", 1, 0);
  // The limits are set before the next field is added, so the reference need not survive the
  // growth of the dialog.
  number.Min = 0;
  number.Max = 90;
  AddFormField(dialog, 13, FormFieldKind::Button, "Off", 1, 1).Enabled = false;
  AddFormField(dialog, FormOk, FormFieldKind::Button, "OK", 2, 0);
  return dialog;
}

TEST(FormDialog, ScriptedUserReachesTheHandlers) {
  HeadlessClearFormDialogs();
  HeadlessKeyboardReset();
  Calls calls;
  FormDialog dialog = MakeDialog(calls);
  dialog.FeedsKeyboard = true;
  HeadlessScriptFormDialogs({[](FormDialog& d) {
    FormUserPress(d, 10);  // capture field: waits for its key
    FormUserKey(d, 0x2D, true);
    FormUserKey(d, 0x2D, false);
    FormUserKey(d, 300, true);  // not a scan code
    FormUserPress(d, 11);       // a label
    FormUserPress(d, 13);       // disabled
    FormUserSetNumber(d, 12, 120);
    FormDialogTick(d);
    FormUserPress(d, FormOk);
    FormUserPress(d, 10);  // ended: ignored
  }});
  EXPECT_EQ(PlatformRunFormDialog(nullptr, dialog), FormOk);
  // Code 0x2D is 45, and 120 is cut to the maximum of 90. The code 300, the label, the disabled
  // button and the press after the end leave no event. Capturing is still 10 at the OK press
  // because the Key handler does not reset it.
  EXPECT_EQ(calls.Events,
            (std::vector<std::string>{"press 10 capturing 10", "key 45 down", "key 45 up",
                                      "number 90", "tick", "press 1 capturing 10"}));
  EXPECT_EQ(dialog.Capturing, 0) << "an ended dialog waits for nothing";
  EXPECT_EQ(HeadlessFormDialogTitles(), std::vector<std::string>{"Form"});
}

TEST(FormDialog, FeedingTheKeyboardAndCancelling) {
  HeadlessClearFormDialogs();
  HeadlessKeyboardReset();
  PlatformKeyboardInput* input = nullptr;
  PlatformKeyboardDevice* device = nullptr;
  ASSERT_EQ(PlatformKeyboardCreateInput(nullptr, KeyboardInterfaceVersion, &input), KeyboardOk);
  ASSERT_EQ(PlatformKeyboardCreateDevice(input, &device), KeyboardOk);
  PlatformKeyboardSetDataFormat(device, KeyboardStateSize);
  PlatformKeyboardSetCooperativeLevel(device, nullptr, KeyboardNonExclusive | KeyboardForeground);
  PlatformKeyboardAcquire(device);
  uint8_t state[KeyboardStateSize];

  for (bool feeds : {false, true}) {
    SCOPED_TRACE(feeds);
    Calls calls;
    FormDialog dialog = MakeDialog(calls);
    dialog.FeedsKeyboard = feeds;
    HeadlessScriptFormDialogs({[&](FormDialog& d) {
      FormUserKey(d, 0x2F, true);
      ASSERT_EQ(PlatformKeyboardGetState(device, state, sizeof state), KeyboardOk);
      // A held key reads as 0x80, and only a dialog that feeds the keyboard passes it on to the
      // device.
      EXPECT_EQ(state[0x2F], feeds ? 0x80 : 0);
      FormUserKey(d, 0x2F, false);
    }});
    // Left open by the script: cancelled; with no script at all, too.
    EXPECT_EQ(PlatformRunFormDialog(nullptr, dialog), FormCancel);
    // The first run used up the script, so this one has no user at all.
    EXPECT_EQ(PlatformRunFormDialog(nullptr, dialog), FormCancel);
  }
  // A form dialog is for the GUI thread only.
  Calls calls;
  FormDialog dialog = MakeDialog(calls);
  HeadlessScriptFormDialogs({[](FormDialog& d) { FormUserPress(d, FormOk); }});
  int result = 0;
  // The queued script would press OK, so FormCancel and an empty record prove that it did not run
  // on this thread. The join makes the plain int result readable here.
  std::thread([&] { result = PlatformRunFormDialog(nullptr, dialog); }).join();
  EXPECT_EQ(result, FormCancel);
  EXPECT_TRUE(calls.Events.empty());

  PlatformKeyboardReleaseDevice(device);
  PlatformKeyboardReleaseInput(input);
  // Drops the script that the refused dialog left queued, which the next dialog would otherwise
  // run.
  HeadlessClearFormDialogs();
}

int s_ticks[2];

TEST(GuiTimers, RunUntilStopped) {
  s_ticks[0] = s_ticks[1] = 0;
  // A rate of 0 or a missing callback is refused with 0, which is therefore never a timer's
  // number.
  EXPECT_EQ(PlatformStartGuiTimer(0, [] {}), 0);
  EXPECT_EQ(PlatformStartGuiTimer(120, nullptr), 0);
  int first = PlatformStartGuiTimer(120, [] { ++s_ticks[0]; });
  int second = PlatformStartGuiTimer(60, [] { ++s_ticks[1]; });
  ASSERT_NE(first, 0);
  ASSERT_NE(first, second);
  EXPECT_EQ(HeadlessGuiTimerRate(first), 120);
  // One call fires each running timer once, whatever its rate, and returns how many ran. The
  // second timer gets both firings and the first only the one before it was stopped.
  EXPECT_EQ(HeadlessFireGuiTimers(), 2);
  PlatformStopGuiTimer(first);
  PlatformStopGuiTimer(first);  // twice is harmless
  EXPECT_EQ(HeadlessGuiTimerRate(first), 0);
  EXPECT_EQ(HeadlessFireGuiTimers(), 1);
  EXPECT_EQ(s_ticks[0], 1);
  EXPECT_EQ(s_ticks[1], 2);
  PlatformStopGuiTimer(second);
  EXPECT_EQ(HeadlessFireGuiTimers(), 0);
}

TEST(KeyboardKeyNames, AsTheKeysAreLabelled) {
  struct Case {
    int Code;
    const char* Name;
  } cases[] = {
      {0x00, "none"},       {0x01, "Escape"},   {0x2D, "X"},        {0x1C, "Enter"},
      {0x39, "Space"},      {0x58, "F12"},      {0xC8, "Up arrow"}, {0xCD, "Right arrow"},
      {0x9D, "Right Ctrl"}, {0x54, "Key 0x54"}, {0xFF, "Key 0xFF"},
  };
  // Code 0 means no key; codes without a label, such as 0x54, fall back to their hexadecimal
  // value.
  for (const Case& c : cases) EXPECT_EQ(PlatformKeyboardKeyName(c.Code), c.Name) << c.Code;
}

}  // namespace
