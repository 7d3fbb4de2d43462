// The keyboard controller plug-in: the PC keyboard as two Dreamcast controllers on
// ports 0 and 1.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/form_dialog.h"
#include "kestrova_version.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "plugins/host/controller_plugin.h"

namespace {

PlatformKeyboardInput* s_inputObject = nullptr;
PlatformKeyboardDevice* s_keyboard = nullptr;

// Two words per port, read by the emulation thread while the GUI thread polls.
struct PortStateWords {
  std::atomic<uint32_t> First{0}, Second{0};
};
PortStateWords PortState[2];

constexpr const char* kInitErrorCaption = "keypadin - Init Error";

// The controls of one controller, in the order of the settings and the dialog. Each
// port has its own key for each; a key that is 0 is not bound.
enum ControlAction { Button, LeftTrigger, RightTrigger, StickLeft, StickRight, StickUp, StickDown };
struct Control {
  const char* Key;    // settings key without the port digit ("A" -> A0, A1)
  const char* Label;  // in the dialog
  ControlAction Action;
  uint16_t Bit;
  uint8_t Default[2];  // port 0, port 1
};
constexpr Control kControls[] = {
    {"A", "A", Button, 0x0004, {0x2D, 0x24}},                      // X / J
    {"B", "B", Button, 0x0002, {0x2E, 0x25}},                      // C / K
    {"X", "X", Button, 0x0400, {0x1F, 0x16}},                      // S / U
    {"Y", "Y", Button, 0x0200, {0x20, 0x17}},                      // D / I
    {"Start", "Start", Button, 0x0008, {0x2F, 0x26}},              // V / L
    {"Up", "D-pad up", Button, 0x0010, {0x23, 0xC8}},              // H / up arrow
    {"Down", "D-pad down", Button, 0x0020, {0x31, 0xD0}},          // N / down arrow
    {"Left", "D-pad left", Button, 0x0040, {0x30, 0xCB}},          // B / left arrow
    {"Right", "D-pad right", Button, 0x0080, {0x32, 0xCD}},        // M / right arrow
    {"LTrigger", "Left trigger", LeftTrigger, 0, {0x1E, 0x15}},    // A / Y
    {"RTrigger", "Right trigger", RightTrigger, 0, {0x21, 0x18}},  // F / O
    {"StickUp", "Stick up", StickUp, 0, {0, 0}},
    {"StickDown", "Stick down", StickDown, 0, {0, 0}},
    {"StickLeft", "Stick left", StickLeft, 0, {0, 0}},
    {"StickRight", "Stick right", StickRight, 0, {0, 0}},
};
constexpr int kControlCount = int(sizeof kControls / sizeof kControls[0]);
constexpr const char* kSettingsSection = "keypadin";
constexpr const char* kPortNames[2] = {"Controller A", "Controller B"};

using BindingTable = uint8_t[2][kControlCount];
// The keys in use; read and changed on the GUI thread only.
BindingTable s_bindings;
bool s_bindingsRead = false;

void DefaultBindings(BindingTable& table) {
  for (int port = 0; port < 2; ++port)
    for (int c = 0; c < kControlCount; ++c) table[port][c] = kControls[c].Default[port];
}

std::string SettingsKey(int port, int control) {
  return std::string(kControls[control].Key) + char('0' + port);
}

// "0x2D" or "45"; 0 unbinds. Anything else is no key.
bool ParseKey(const std::string& text, uint8_t& key) {
  if (text.empty()) return false;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 0);
  if (*end != 0 || value < 0 || value >= KeyboardStateSize) return false;
  key = uint8_t(value);
  return true;
}

// The control of either port bound to `key`, other than (port, control); false if none.
bool FindHolder(const BindingTable& table, uint8_t key, int port, int control, int& holderPort,
                int& holderControl) {
  if (key == 0) return false;
  for (int p = 0; p < 2; ++p)
    for (int c = 0; c < kControlCount; ++c)
      if ((p != port || c != control) && table[p][c] == key) {
        holderPort = p;
        holderControl = c;
        return true;
      }
  return false;
}

// Each entry of [keypadin] that names a key no other entry took first is used; a
// missing, bad or taken entry falls back to that control's default, or to no key when
// the default is taken too.
void ReadBindings(BindingTable& table) {
  s_bindingsRead = true;
  std::string file = PlatformSettingsFile();
  bool valid[2][kControlCount] = {};
  std::memset(table, 0, sizeof table);
  for (int port = 0; port < 2; ++port) {
    for (int c = 0; c < kControlCount; ++c) {
      std::string text = file.empty()
                             ? std::string()
                             : PlatformProfileReadText(file.c_str(), kSettingsSection,
                                                       SettingsKey(port, c).c_str(), "", 16);
      uint8_t key = 0;
      int holderPort, holderControl;
      if (!ParseKey(text, key) || FindHolder(table, key, port, c, holderPort, holderControl))
        continue;
      table[port][c] = key;
      valid[port][c] = true;
    }
  }
  for (int port = 0; port < 2; ++port) {
    for (int c = 0; c < kControlCount; ++c) {
      if (valid[port][c]) continue;
      uint8_t key = kControls[c].Default[port];
      int holderPort, holderControl;
      if (!FindHolder(table, key, port, c, holderPort, holderControl)) table[port][c] = key;
    }
  }
}

void WriteBindings(const BindingTable& table) {
  std::string file = PlatformSettingsFile();
  if (file.empty()) return;
  for (int port = 0; port < 2; ++port) {
    for (int c = 0; c < kControlCount; ++c) {
      char value[8];
      std::snprintf(value, sizeof value, "0x%02X", unsigned(table[port][c]));
      PlatformProfileWriteText(file.c_str(), kSettingsSection, SettingsKey(port, c).c_str(), value);
    }
  }
}

// One stick axis from the two keys that push it to its ends (both or neither: centre).
uint32_t Axis(bool low, bool high) { return low == high ? 0x80 : low ? 0x00 : 0xFF; }

// The port's words as the keys in `state` say: a bound button is pressed (bit 0)
// exactly while its key is down, a trigger reads 0xFF while held and 0 when released,
// the stick sits at its centre unless its keys push it. Bits no control owns are kept.
void ApplyKeys(uint32_t& first, uint32_t& second, const uint8_t* state, int port) {
  bool stick[4] = {};  // left, right, up, down
  for (int c = 0; c < kControlCount; ++c) {
    const Control& control = kControls[c];
    uint8_t key = s_bindings[port][c];
    bool down = key != 0 && (state[key] & 0x80);
    switch (control.Action) {
      case Button: first = down ? first & ~uint32_t(control.Bit) : first | control.Bit; break;
      case RightTrigger: first = (first & ~0x00FF0000u) | (down ? 0x00FF0000u : 0); break;
      case LeftTrigger: first = (first & ~0xFF000000u) | (down ? 0xFF000000u : 0); break;
      case StickLeft: stick[0] = down; break;
      case StickRight: stick[1] = down; break;
      case StickUp: stick[2] = down; break;
      case StickDown: stick[3] = down; break;
    }
  }
  second = (second & 0xFFFF0000u) | Axis(stick[2], stick[3]) << 8 | Axis(stick[0], stick[1]);
}

// ---------------------------------------------------------------------------
// The bindings dialog: both controllers side by side, one field per control.

constexpr int kStatusField = 50;
constexpr int kDefaultsButton = 60;
constexpr int kClearButton = 61;
constexpr int BindingField(int port, int control) { return 1000 + 100 * port + control; }
constexpr int kEscapeKey = 0x01;

struct BindingsEdit {
  BindingTable Table;
};

BindingsEdit& Edit(FormDialog& dialog) { return *static_cast<BindingsEdit*>(dialog.Context); }

bool FieldControl(int id, int& port, int& control) {
  port = (id - 1000) / 100;
  control = (id - 1000) % 100;
  return id >= 1000 && port >= 0 && port < 2 && control >= 0 && control < kControlCount;
}

std::string Describe(int port, int control) {
  return std::string(kControls[control].Label) + " of " + kPortNames[port];
}

void ShowBindings(FormDialog& dialog) {
  for (int port = 0; port < 2; ++port)
    for (int c = 0; c < kControlCount; ++c)
      SetFormText(dialog, BindingField(port, c),
                  PlatformKeyboardKeyName(Edit(dialog).Table[port][c]));
}

void BindingsPressed(FormDialog& dialog, int id) {
  BindingsEdit& edit = Edit(dialog);
  int port, control;
  if (FieldControl(id, port, control)) {
    ShowBindings(dialog);
    SetFormText(dialog, id, "...");
    SetFormText(dialog, kStatusField,
                "Press a key for " + Describe(port, control) + " (Escape keeps the old one)");
    return;
  }
  switch (id) {
    case kDefaultsButton:
      DefaultBindings(edit.Table);
      dialog.Capturing = 0;
      SetFormText(dialog, kStatusField, "The default keys are back");
      break;
    case kClearButton:
      if (FieldControl(dialog.Capturing, port, control)) {
        edit.Table[port][control] = 0;
        dialog.Capturing = 0;
        SetFormText(dialog, kStatusField, Describe(port, control) + " has no key now");
      } else {
        SetFormText(dialog, kStatusField, "Click a field first, then Clear");
      }
      break;
    case FormOk:
      std::memcpy(s_bindings, edit.Table, sizeof s_bindings);
      WriteBindings(s_bindings);
      EndFormDialog(dialog, FormOk);
      return;
    case FormCancel: EndFormDialog(dialog, FormCancel); return;
    default: return;
  }
  ShowBindings(dialog);
}

void BindingsKey(FormDialog& dialog, int scanCode, bool down) {
  int port, control;
  if (!down || !FieldControl(dialog.Capturing, port, control)) return;
  BindingsEdit& edit = Edit(dialog);
  if (scanCode == kEscapeKey) {
    dialog.Capturing = 0;
    SetFormText(dialog, kStatusField, "");
    ShowBindings(dialog);
    return;
  }
  int holderPort, holderControl;
  if (FindHolder(edit.Table, uint8_t(scanCode), port, control, holderPort, holderControl)) {
    // Refused: the field keeps waiting for another key.
    SetFormText(dialog, kStatusField,
                PlatformKeyboardKeyName(scanCode) + " is already bound to " +
                    Describe(holderPort, holderControl));
    return;
  }
  edit.Table[port][control] = uint8_t(scanCode);
  dialog.Capturing = 0;
  SetFormText(dialog, kStatusField, "");
  ShowBindings(dialog);
}

int RunBindingsDialog(PlatformWindow window) {
  BindingsEdit edit;
  std::memcpy(edit.Table, s_bindings, sizeof s_bindings);
  FormDialog dialog;
  dialog.Title = "Keyboard Controller Keys";
  dialog.Context = &edit;
  dialog.Handlers.Pressed = BindingsPressed;
  dialog.Handlers.Key = BindingsKey;
  AddFormField(dialog, 10, FormFieldKind::Label, "Control", 0, 0);
  for (int port = 0; port < 2; ++port)
    AddFormField(dialog, 11 + port, FormFieldKind::Label, kPortNames[port], 0, port + 1);
  for (int c = 0; c < kControlCount; ++c) {
    AddFormField(dialog, 20 + c, FormFieldKind::Label, kControls[c].Label, c + 1, 0);
    for (int port = 0; port < 2; ++port)
      AddFormField(dialog, BindingField(port, c), FormFieldKind::Capture, "", c + 1, port + 1);
  }
  int row = kControlCount + 1;
  AddFormField(dialog, kStatusField, FormFieldKind::Label,
               "Click a field, then press the key for it", row, 0, 3);
  AddFormField(dialog, kDefaultsButton, FormFieldKind::Button, "Defaults", row + 1, 0);
  AddFormField(dialog, kClearButton, FormFieldKind::Button, "Clear", row + 1, 1);
  AddFormField(dialog, FormOk, FormFieldKind::Button, "OK", row + 2, 1);
  AddFormField(dialog, FormCancel, FormFieldKind::Button, "Cancel", row + 2, 2);
  ShowBindings(dialog);
  return PlatformRunFormDialog(window, dialog);
}

int InitError(int32_t result, const char* text) {
  PlatformMessageBox(kInitErrorCaption, text, MessageBoxIconStop);
  return result;
}

void CloseObjects() {
  if (s_keyboard) {
    PlatformKeyboardUnacquire(s_keyboard);
    PlatformKeyboardReleaseDevice(s_keyboard);
    s_keyboard = nullptr;
  }
  if (s_inputObject) {
    PlatformKeyboardReleaseInput(s_inputObject);
    s_inputObject = nullptr;
  }
}

}  // namespace

extern "C" {

KESTROVA_EXPORT ControllerPluginInfo* GetPluginInfo(ControllerPluginInfo* info) {
  std::snprintf(info->Name, sizeof info->Name, "%s", "Kestrova DirectInput8 Controller Plugin");
  info->Number = 48;
  info->Type = ControllerPluginType;
  return info;
}

KESTROVA_EXPORT int About() {
  return PlatformMessageBox("Kestrova Controller Plugin",
                            "Kestrova Controller Plugin\nVersion " KESTROVA_VERSION, MessageBoxOk);
}

KESTROVA_EXPORT int32_t CreateInputObject(void* window, void* instance) {
  // A second call starts from scratch instead of losing the first objects.
  CloseObjects();

  int32_t result = PlatformKeyboardCreateInput(instance, KeyboardInterfaceVersion, &s_inputObject);
  if (result != KeyboardOk) {
    const char* reason;
    char unknown[64];
    switch (result) {
      case KeyboardOutOfMemory: reason = "Out Of Memory"; break;
      case KeyboardInvalidParameter: reason = "Invalid Function Parameter"; break;
      case KeyboardVersionObsolete: reason = "DirectInput Version Obsolete"; break;
      case KeyboardBetaNeeded: reason = "DirectInput Beta Needed"; break;
      default:
        std::snprintf(unknown, sizeof unknown, "Unknown Error - result = %d", int(result));
        reason = unknown;
        break;
    }
    char text[128];
    std::snprintf(text, sizeof text, "Cound not Create DirectInput8 Object:\n%s", reason);
    return InitError(result, text);
  }

  result = PlatformKeyboardCreateDevice(s_inputObject, &s_keyboard);
  if (result != KeyboardOk)
    return InitError(result, "Count not create DirectInput8 Device (_Keyboard)");
  result = PlatformKeyboardSetDataFormat(s_keyboard, KeyboardStateSize);
  if (result != KeyboardOk) return InitError(result, "Count not set Data Format");
  result = PlatformKeyboardSetCooperativeLevel(s_keyboard, static_cast<PlatformWindow>(window),
                                               KeyboardNonExclusive | KeyboardForeground);
  if (result != KeyboardOk) return InitError(result, "Count not set Cooperative level");

  ReadBindings(s_bindings);
  for (PortStateWords& port : PortState) {
    port.First = port.First | 0xFFFF;
    port.Second = (port.Second & 0xFFFF0000u) | StickCentre;
  }
  return 0;
}

KESTROVA_EXPORT int GetPeripherals(uint32_t port, uint32_t unit) {
  return (port == 0 || port == 1) && unit == 0 ? 1 : 0;
}

KESTROVA_EXPORT uint64_t GetDeviceState(uint32_t port, uint32_t unit) {
  if ((port == 0 || port == 1) && unit == 0)
    return uint64_t(PortState[port].Second.load()) << 32 | PortState[port].First.load();
  return 0x0000FFFF;  // no device there: every button released
}

KESTROVA_EXPORT int SetDeviceState(uint32_t first, uint32_t second) {
  for (PortStateWords& port : PortState) {
    port.First = first;
    port.Second = second;
  }
  return 0;
}

KESTROVA_EXPORT int PollController() {
  if (!s_keyboard) return 0;
  uint8_t state[KeyboardStateSize];
  std::memset(state, 0, sizeof state);
  if (PlatformKeyboardGetState(s_keyboard, state, sizeof state) != KeyboardOk) {
    // Lost or not acquired: take the keyboard back; the keys are read at the next
    // poll. The retries are bounded so that a keyboard that keeps reporting lost
    // input cannot hang the GUI thread.
    int32_t result = PlatformKeyboardAcquire(s_keyboard);
    for (int tries = 0; result == KeyboardInputLost && tries < 16; ++tries)
      result = PlatformKeyboardAcquire(s_keyboard);
    return 0;
  }
  for (int port = 0; port < 2; ++port) {
    uint32_t first = PortState[port].First.load(), second = PortState[port].Second.load();
    ApplyKeys(first, second, state, port);
    PortState[port].First = first;
    PortState[port].Second = second;
  }
  return 0;
}

// The key bindings dialog; OK stores them in [keypadin] and uses them at once.
KESTROVA_EXPORT int Configure(void* window) {
  if (!s_bindingsRead) ReadBindings(s_bindings);
  return RunBindingsDialog(static_cast<PlatformWindow>(window));
}

KESTROVA_EXPORT void CloseInputObject() { CloseObjects(); }

}  // extern "C"
