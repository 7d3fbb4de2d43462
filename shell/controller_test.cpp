// The Input dialog's "Test": the state both controllers report, read from the loaded
// plug-in many times a second, while the keys pressed in the window go to the keyboard
// device and the plug-in as they do in the main window.
#include <cstdio>
#include <string>

#include "platform/form_dialog.h"
#include "platform/host.h"
#include "plugins/host/controller_host.h"
#include "plugins/host/controller_plugin.h"
#include "shell/application.h"

namespace {

constexpr int kTestRefreshHz = 60;
constexpr int kCloseButton = FormOk;
// Field ids: 100 * (port + 1) + row.
enum TestRow { ButtonsRow = 1, TriggersRow, StickRow, WordsRow };
// Port 1 with StickRow gives 203. The first port starts at 101, which keeps these ids clear of the
// label ids 10, 11, 21 to 24 and 30 used below.
constexpr int TestField(int port, int row) { return 100 * (port + 1) + row; }

struct ButtonName {
  uint32_t Bit;
  const char* Name;
};
constexpr ButtonName kButtonNames[] = {
    {0x0004, "A"},  {0x0002, "B"},    {0x0400, "X"},    {0x0200, "Y"},     {0x0008, "Start"},
    {0x0010, "Up"}, {0x0020, "Down"}, {0x0040, "Left"}, {0x0080, "Right"},
};

// Lists the names in table order, parted by single blanks. A word with 0x0004 and 0x0010 clear and
// the other bits set gives "A Up". Bits without a table entry are ignored here and show only in
// the state words.
std::string PressedButtons(uint32_t first) {
  std::string text;
  for (const ButtonName& button : kButtonNames) {
    if (first & button.Bit) continue;  // 0 = pressed
    if (!text.empty()) text += ' ';
    text += button.Name;
  }
  return text.empty() ? "none" : text;
}

void ShowState(FormDialog& dialog) {
  for (int port = 0; port < 2; ++port) {
    uint64_t state = Controller_GetDeviceState(uint32_t(port), 0);
    // The low half of the 64-bit state is the first word, the high half the second.
    uint32_t first = uint32_t(state), second = uint32_t(state >> 32);
    char text[64];
    SetFormText(dialog, TestField(port, ButtonsRow), PressedButtons(first));
    // The shift binds tighter than the mask, so this takes bits 24 to 31, then bits 16 to 23:
    // 0x80FFFFFF shows as "128, 255".
    std::snprintf(text, sizeof text, "%u, %u", unsigned(first >> 24), unsigned(first >> 16 & 0xFF));
    SetFormText(dialog, TestField(port, TriggersRow), text);
    std::snprintf(text, sizeof text, "0x%02X, 0x%02X", unsigned(second & 0xFF),
                  unsigned(second >> 8 & 0xFF));
    SetFormText(dialog, TestField(port, StickRow), text);
    std::snprintf(text, sizeof text, "%08X %08X", unsigned(first), unsigned(second));
    SetFormText(dialog, TestField(port, WordsRow), text);
  }
}

// The key code goes unused, since the controller calls take no argument. Showing the state here
// makes a press visible without waiting for the next tick.
void TestKey(FormDialog& dialog, int, bool down) {
  if (down)
    ControllerKeyDown();
  else
    ControllerKeyUp();
  ShowState(dialog);
}

void TestTick(FormDialog& dialog) {
  // Keys held since the window took the focus are read without waiting for a repeat.
  ControllerQuietPoll();
  ShowState(dialog);
}

}  // namespace

int RunControllerTestDialog() {
  FormDialog dialog;
  dialog.Title = "Controller Test";
  dialog.TickHz = kTestRefreshHz;
  dialog.FeedsKeyboard = true;
  dialog.Handlers.Key = TestKey;
  dialog.Handlers.Tick = TestTick;
  AddFormField(dialog, 10, FormFieldKind::Label, "Controller A", 0, 1);
  AddFormField(dialog, 11, FormFieldKind::Label, "Controller B", 0, 2);
  static constexpr const char* rows[] = {"Buttons pressed", "Triggers (left, right)",
                                         "Stick (X, Y)", "State words"};
  // Rows count from 1, hence rows[row - 1]. Captions take ids 21 to 24 in column 0, and the value
  // labels start empty in columns 1 and 2.
  for (int row = ButtonsRow; row <= WordsRow; ++row) {
    AddFormField(dialog, 20 + row, FormFieldKind::Label, rows[row - 1], row, 0);
    for (int port = 0; port < 2; ++port)
      AddFormField(dialog, TestField(port, row), FormFieldKind::Label, "", row, port + 1);
  }
  AddFormField(dialog, 30, FormFieldKind::Label,
               "Press the keys of the controllers here, or use a gamepad.", WordsRow + 1, 0, 3);
  AddFormField(dialog, kCloseButton, FormFieldKind::Button, "Close", WordsRow + 2, 2);
  // Fills the value labels once all fields exist, so the window opens with a state instead of
  // blanks.
  ShowState(dialog);
  return PlatformRunFormDialog(MainWindow, dialog);
}
