// The gamepad controller plug-in: the first two pads SDL2 knows as game controllers
// become the Dreamcast controllers on ports 0 and 1. Pads come and go while it runs;
// a port keeps its pad until that pad is removed, and a free port takes the next pad.
// Everything but GetDeviceState runs on the GUI thread, which polls the pads from the
// host's timer; the emulation thread only reads the state words.
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/form_dialog.h"
#include "platform/platform.h"
#include "plugins/host/controller_plugin.h"

namespace {

constexpr uint32_t kReleasedButtons = 0x0000FFFF;
constexpr const char* kPluginName = "Kestrova Gamepad Plugin";
constexpr const char* kSettingsSection = "gamepadin";
constexpr const char* kPortNames[2] = {"Controller A", "Controller B"};

// The Dreamcast buttons a pad button can be mapped to, in the order of the settings
// and the dialog.
struct PadControl {
  const char* Key;  // settings key
  const char* Label;
  uint16_t Bit;
  SDL_GameControllerButton Default;
};
constexpr PadControl kPadControls[] = {
    {"A", "A", 0x0004, SDL_CONTROLLER_BUTTON_A},
    {"B", "B", 0x0002, SDL_CONTROLLER_BUTTON_B},
    {"X", "X", 0x0400, SDL_CONTROLLER_BUTTON_X},
    {"Y", "Y", 0x0200, SDL_CONTROLLER_BUTTON_Y},
    {"Start", "Start", 0x0008, SDL_CONTROLLER_BUTTON_START},
    {"Up", "D-pad up", 0x0010, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"Down", "D-pad down", 0x0020, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"Left", "D-pad left", 0x0040, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"Right", "D-pad right", 0x0080, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
constexpr int kPadControlCount = int(sizeof kPadControls / sizeof kPadControls[0]);
constexpr int kDefaultDeadZone = 10;  // percent of a full deflection
constexpr int kLargestDeadZone = 90;

// The pad button of each control (SDL_CONTROLLER_BUTTON_INVALID: none) and the dead
// zone, both read from [gamepadin].
struct Mapping {
  int Button[kPadControlCount];
  int DeadZone;
};
Mapping s_map;
bool s_mapRead = false;

struct Pad {
  SDL_GameController* Controller = nullptr;
  SDL_JoystickID Id = -1;
};
Pad s_pads[2];
bool s_sdlTried = false, s_sdlStarted = false;
std::string s_sdlError;

struct PortStateWords {
  std::atomic<uint32_t> First{kReleasedButtons}, Second{StickCentre};
};
PortStateWords PortState[2];

// ---------------------------------------------------------------------------
// Settings

void DefaultMapping(Mapping& map) {
  for (int c = 0; c < kPadControlCount; ++c) map.Button[c] = kPadControls[c].Default;
  map.DeadZone = kDefaultDeadZone;
}

// The control other than `control` that uses `button`, or -1.
int Holder(const Mapping& map, int button, int control) {
  if (button == SDL_CONTROLLER_BUTTON_INVALID) return -1;
  for (int c = 0; c < kPadControlCount; ++c)
    if (c != control && map.Button[c] == button) return c;
  return -1;
}

// As keypadin does with its keys: a good entry no earlier control took is used; a
// missing, bad or taken one falls back to that control's default (or none, if taken).
void ReadMapping(Mapping& map) {
  s_mapRead = true;
  std::string file = PlatformSettingsFile();
  bool valid[kPadControlCount] = {};
  for (int c = 0; c < kPadControlCount; ++c) {
    map.Button[c] = SDL_CONTROLLER_BUTTON_INVALID;
    if (file.empty()) continue;
    std::string text =
        PlatformProfileReadText(file.c_str(), kSettingsSection, kPadControls[c].Key, "", 32);
    // SDL's button names ("a", "dpup", "leftshoulder"), or "none".
    int button = SDL_CONTROLLER_BUTTON_INVALID;
    if (text != "none") {
      button = text.empty() ? SDL_CONTROLLER_BUTTON_INVALID
                            : SDL_GameControllerGetButtonFromString(text.c_str());
      if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) continue;
    }
    if (Holder(map, button, c) >= 0) continue;
    map.Button[c] = button;
    valid[c] = true;
  }
  for (int c = 0; c < kPadControlCount; ++c)
    if (!valid[c] && Holder(map, kPadControls[c].Default, c) < 0)
      map.Button[c] = kPadControls[c].Default;
  map.DeadZone = kDefaultDeadZone;
  if (!file.empty()) {
    std::string text = PlatformProfileReadText(file.c_str(), kSettingsSection, "DeadZone", "", 16);
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == 0 && value >= 0 && value <= kLargestDeadZone)
      map.DeadZone = int(value);
  }
}

void WriteMapping(const Mapping& map) {
  std::string file = PlatformSettingsFile();
  if (file.empty()) return;
  for (int c = 0; c < kPadControlCount; ++c) {
    const char* name =
        map.Button[c] == SDL_CONTROLLER_BUTTON_INVALID
            ? "none"
            : SDL_GameControllerGetStringForButton(SDL_GameControllerButton(map.Button[c]));
    PlatformProfileWriteText(file.c_str(), kSettingsSection, kPadControls[c].Key,
                             name ? name : "none");
  }
  char value[16];
  std::snprintf(value, sizeof value, "%d", map.DeadZone);
  PlatformProfileWriteText(file.c_str(), kSettingsSection, "DeadZone", value);
}

std::string ButtonName(int button) {
  static const char* const names[] = {
      "A",
      "B",
      "X",
      "Y",
      "Back",
      "Guide",
      "Start",
      "Left stick",
      "Right stick",
      "Left shoulder",
      "Right shoulder",
      "D-pad up",
      "D-pad down",
      "D-pad left",
      "D-pad right",
      "Misc",
      "Paddle 1",
      "Paddle 2",
      "Paddle 3",
      "Paddle 4",
      "Touchpad",
  };
  if (button >= 0 && button < int(sizeof names / sizeof names[0])) return names[button];
  return "none";
}

// ---------------------------------------------------------------------------
// Pads

bool StartSdl() {
  if (s_sdlTried) return s_sdlStarted;
  s_sdlTried = true;
  // The program, not SDL, handles the process's signals; the window is Qt's, so pad
  // input counts whichever window has the focus.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  s_sdlStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!s_sdlStarted) {
    s_sdlError = SDL_GetError();
    return false;
  }
  // The pads are read by polling; nobody takes SDL's events out of its queue.
  static constexpr uint32_t ignored[] = {
      SDL_JOYAXISMOTION,
      SDL_JOYBALLMOTION,
      SDL_JOYHATMOTION,
      SDL_JOYBUTTONDOWN,
      SDL_JOYBUTTONUP,
      SDL_JOYDEVICEADDED,
      SDL_JOYDEVICEREMOVED,
      SDL_JOYBATTERYUPDATED,
      SDL_CONTROLLERAXISMOTION,
      SDL_CONTROLLERBUTTONDOWN,
      SDL_CONTROLLERBUTTONUP,
      SDL_CONTROLLERDEVICEADDED,
      SDL_CONTROLLERDEVICEREMOVED,
      SDL_CONTROLLERDEVICEREMAPPED,
      SDL_CONTROLLERTOUCHPADDOWN,
      SDL_CONTROLLERTOUCHPADMOTION,
      SDL_CONTROLLERTOUCHPADUP,
      SDL_CONTROLLERSENSORUPDATE,
  };
  for (uint32_t type : ignored) SDL_EventState(type, SDL_IGNORE);
  return true;
}

void ClosePad(Pad& pad) {
  if (pad.Controller) SDL_GameControllerClose(pad.Controller);
  pad = Pad{};
}

void StopSdl() {
  for (Pad& pad : s_pads) ClosePad(pad);
  if (s_sdlStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  s_sdlTried = s_sdlStarted = false;
}

// Drops removed pads and gives free ports the next pads not yet in use.
void FollowPads() {
  SDL_GameControllerUpdate();
  for (Pad& pad : s_pads)
    if (pad.Controller && !SDL_GameControllerGetAttached(pad.Controller)) ClosePad(pad);
  int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    if (!SDL_IsGameController(index)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    bool used = false;
    for (const Pad& pad : s_pads) used = used || (pad.Controller && pad.Id == id);
    if (used) continue;
    Pad* free = !s_pads[0].Controller ? &s_pads[0] : !s_pads[1].Controller ? &s_pads[1] : nullptr;
    if (!free) break;
    if (SDL_GameController* controller = SDL_GameControllerOpen(index)) {
      free->Controller = controller;
      free->Id = id;
    }
  }
}

// -32768..32767 to 0..255 with 0x80 in the middle; inside the dead zone the axis
// reads as centred, and beyond it the rest of the travel covers the whole range.
uint32_t StickByte(int value, int deadZonePercent) {
  int zone = 32767 * deadZonePercent / 100;
  if (value > zone) return 0x80 + uint32_t((value - zone) * 127 / (32767 - zone));
  if (value < -zone) return 0x80 - uint32_t((-value - zone) * 128 / (32768 - zone));
  return 0x80;
}

uint32_t TriggerByte(int value) { return value <= 0 ? 0 : uint32_t(value) * 255 / 32767; }

void ReadPad(const Pad& pad, uint32_t& first, uint32_t& second) {
  first = kReleasedButtons;
  second = StickCentre;
  SDL_GameController* c = pad.Controller;
  if (!c) return;
  for (int control = 0; control < kPadControlCount; ++control) {
    int button = s_map.Button[control];
    if (button != SDL_CONTROLLER_BUTTON_INVALID &&
        SDL_GameControllerGetButton(c, SDL_GameControllerButton(button)))
      first &= ~uint32_t(kPadControls[control].Bit);
  }
  first |= TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) << 16;
  first |= TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT)) << 24;
  second = StickByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY), s_map.DeadZone) << 8 |
           StickByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX), s_map.DeadZone);
}

void Poll() {
  if (!s_mapRead) ReadMapping(s_map);
  if (!StartSdl()) return;  // said once, by CreateInputObject; a poll never shows a box
  FollowPads();
  for (int port = 0; port < 2; ++port) {
    uint32_t first, second;
    ReadPad(s_pads[port], first, second);
    PortState[port].First = first;
    PortState[port].Second = second;
  }
}

// ---------------------------------------------------------------------------
// The settings dialog: a pad button for each Dreamcast button, and the dead zone.

constexpr int kDeadZoneField = 40;
constexpr int kStatusField = 50;
constexpr int kDefaultsButton = 60;
constexpr int kClearButton = 61;
constexpr int ControlField(int control) { return 1000 + control; }
constexpr int kEscapeKey = 0x01;

struct MappingEdit {
  Mapping Map;
  bool HeldAtStart[2][SDL_CONTROLLER_BUTTON_MAX];  // buttons already down when capture began
};

MappingEdit& Edit(FormDialog& dialog) { return *static_cast<MappingEdit*>(dialog.Context); }

bool FieldControl(int id, int& control) {
  control = id - 1000;
  return control >= 0 && control < kPadControlCount;
}

void ShowMapping(FormDialog& dialog) {
  MappingEdit& edit = Edit(dialog);
  for (int c = 0; c < kPadControlCount; ++c)
    SetFormText(dialog, ControlField(c), ButtonName(edit.Map.Button[c]));
  if (FormField* zone = FindFormField(dialog, kDeadZoneField)) zone->Value = edit.Map.DeadZone;
}

void NoteHeldButtons(MappingEdit& edit) {
  for (int port = 0; port < 2; ++port)
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
      edit.HeldAtStart[port][b] =
          s_pads[port].Controller &&
          SDL_GameControllerGetButton(s_pads[port].Controller, SDL_GameControllerButton(b));
}

// Binds `button` to the control being captured, unless another control has it.
void Capture(FormDialog& dialog, int button) {
  int control;
  if (!FieldControl(dialog.Capturing, control)) return;
  MappingEdit& edit = Edit(dialog);
  int holder = Holder(edit.Map, button, control);
  if (holder >= 0) {
    SetFormText(dialog, kStatusField,
                ButtonName(button) + " is already mapped to " + kPadControls[holder].Label);
    return;
  }
  edit.Map.Button[control] = button;
  dialog.Capturing = 0;
  SetFormText(dialog, kStatusField, "");
  ShowMapping(dialog);
}

void MappingPressed(FormDialog& dialog, int id) {
  MappingEdit& edit = Edit(dialog);
  int control;
  if (FieldControl(id, control)) {
    ShowMapping(dialog);
    if (StartSdl()) FollowPads();
    NoteHeldButtons(edit);
    SetFormText(dialog, id, "...");
    bool anyPad = s_pads[0].Controller || s_pads[1].Controller;
    SetFormText(dialog, kStatusField,
                std::string(anyPad ? "" : "No pad is connected: plug one in. ") +
                    "Press a pad button for " + kPadControls[control].Label +
                    " (Escape keeps the old one)");
    return;
  }
  switch (id) {
    case kDefaultsButton:
      DefaultMapping(edit.Map);
      dialog.Capturing = 0;
      SetFormText(dialog, kStatusField, "The default buttons are back");
      break;
    case kClearButton:
      if (FieldControl(dialog.Capturing, control)) {
        edit.Map.Button[control] = SDL_CONTROLLER_BUTTON_INVALID;
        dialog.Capturing = 0;
        SetFormText(dialog, kStatusField,
                    std::string(kPadControls[control].Label) + " has no button now");
      } else {
        SetFormText(dialog, kStatusField, "Click a field first, then Clear");
      }
      break;
    case FormOk:
      s_map = edit.Map;
      WriteMapping(s_map);
      EndFormDialog(dialog, FormOk);
      return;
    case FormCancel: EndFormDialog(dialog, FormCancel); return;
    default: return;
  }
  ShowMapping(dialog);
}

void MappingKey(FormDialog& dialog, int scanCode, bool down) {
  if (!down || scanCode != kEscapeKey || !dialog.Capturing) return;
  dialog.Capturing = 0;
  SetFormText(dialog, kStatusField, "");
  ShowMapping(dialog);
}

void MappingNumber(FormDialog& dialog, int id) {
  if (id != kDeadZoneField) return;
  if (FormField* zone = FindFormField(dialog, kDeadZoneField))
    Edit(dialog).Map.DeadZone = zone->Value;
}

// While a field waits, the first button that goes down on either pad is its button.
void MappingTick(FormDialog& dialog) {
  if (!dialog.Capturing || !StartSdl()) return;
  FollowPads();
  MappingEdit& edit = Edit(dialog);
  for (int port = 0; port < 2; ++port) {
    if (!s_pads[port].Controller) continue;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      bool down = SDL_GameControllerGetButton(s_pads[port].Controller, SDL_GameControllerButton(b));
      if (!down) edit.HeldAtStart[port][b] = false;
      if (down && !edit.HeldAtStart[port][b]) {
        edit.HeldAtStart[port][b] = true;
        Capture(dialog, b);
        return;
      }
    }
  }
}

int RunMappingDialog(PlatformWindow window) {
  if (!s_mapRead) ReadMapping(s_map);
  MappingEdit edit = {};
  edit.Map = s_map;
  FormDialog dialog;
  dialog.Title = "Gamepad Buttons";
  dialog.Context = &edit;
  dialog.TickHz = 60;
  dialog.Handlers = {MappingPressed, MappingKey, MappingNumber, MappingTick};
  AddFormField(dialog, 10, FormFieldKind::Label, "Dreamcast", 0, 0);
  AddFormField(dialog, 11, FormFieldKind::Label, "Pad button", 0, 1);
  for (int c = 0; c < kPadControlCount; ++c) {
    AddFormField(dialog, 20 + c, FormFieldKind::Label, kPadControls[c].Label, c + 1, 0);
    AddFormField(dialog, ControlField(c), FormFieldKind::Capture, "", c + 1, 1);
  }
  int row = kPadControlCount + 1;
  AddFormField(dialog, 30, FormFieldKind::Label, "Stick dead zone (%)", row, 0);
  FormField& zone = AddFormField(dialog, kDeadZoneField, FormFieldKind::Number, "", row, 1);
  zone.Min = 0;
  zone.Max = kLargestDeadZone;
  AddFormField(dialog, kStatusField, FormFieldKind::Label,
               "Click a field, then press the pad button for it", row + 1, 0, 2);
  AddFormField(dialog, kDefaultsButton, FormFieldKind::Button, "Defaults", row + 2, 0);
  AddFormField(dialog, kClearButton, FormFieldKind::Button, "Clear", row + 2, 1);
  AddFormField(dialog, FormOk, FormFieldKind::Button, "OK", row + 3, 0);
  AddFormField(dialog, FormCancel, FormFieldKind::Button, "Cancel", row + 3, 1);
  ShowMapping(dialog);
  return PlatformRunFormDialog(window, dialog);
}

}  // namespace

extern "C" {

KESTROVA_EXPORT ControllerPluginInfo* GetPluginInfo(ControllerPluginInfo* info) {
  std::snprintf(info->Name, sizeof info->Name, "%s", kPluginName);
  info->Number = 1;
  info->Type = ControllerPluginType;
  return info;
}

// Which pads it sees, and on which port.
KESTROVA_EXPORT int About() {
  std::string text = std::string(kPluginName) + "\nVersion 1.00\n";
  if (!StartSdl()) {
    text += "\nThe game controller support could not be started: " + s_sdlError;
  } else {
    FollowPads();
    for (int port = 0; port < 2; ++port) {
      const char* name =
          s_pads[port].Controller ? SDL_GameControllerName(s_pads[port].Controller) : nullptr;
      text += std::string("\n") + kPortNames[port] + ": " +
              (s_pads[port].Controller ? (name ? name : "unnamed pad") : "no pad");
    }
    int count = SDL_NumJoysticks(), pads = 0;
    for (int index = 0; index < count; ++index) pads += SDL_IsGameController(index) ? 1 : 0;
    char line[64];
    std::snprintf(line, sizeof line, "\n\nPads connected: %d", pads);
    text += line;
  }
  return PlatformMessageBox(kPluginName, text.c_str(), MessageBoxOk);
}

KESTROVA_EXPORT int32_t CreateInputObject(void*, void*) {
  ReadMapping(s_map);
  for (PortStateWords& port : PortState) {
    port.First = kReleasedButtons;
    port.Second = StickCentre;
  }
  if (!StartSdl()) {
    std::string text = "Could not start the game controller support:\n" + s_sdlError;
    PlatformMessageBox("gamepadin - Init Error", text.c_str(), MessageBoxIconStop);
    return 1;
  }
  FollowPads();
  return 0;
}

KESTROVA_EXPORT int GetPeripherals(uint32_t port, uint32_t unit) {
  return port < 2 && unit == 0 && s_pads[port].Controller ? 1 : 0;
}

KESTROVA_EXPORT uint64_t GetDeviceState(uint32_t port, uint32_t unit) {
  if (port < 2 && unit == 0)
    return uint64_t(PortState[port].Second.load()) << 32 | PortState[port].First.load();
  return uint64_t(StickCentre) << 32 | kReleasedButtons;  // no pad there
}

// Until the next poll reads the pads again.
KESTROVA_EXPORT int SetDeviceState(uint32_t first, uint32_t second) {
  for (PortStateWords& port : PortState) {
    port.First = first;
    port.Second = second;
  }
  return 0;
}

KESTROVA_EXPORT int PollController() {
  Poll();
  return 0;
}

KESTROVA_EXPORT void CloseInputObject() { StopSdl(); }

// Remapping of the buttons and the stick's dead zone; OK stores them in [gamepadin].
KESTROVA_EXPORT int Configure(void* window) {
  return RunMappingDialog(static_cast<PlatformWindow>(window));
}

// Pads send no key events: the host polls this plug-in from a timer as well.
KESTROVA_EXPORT int WantsPolling() { return 1; }

}  // extern "C"

// Unloaded without CloseInputObject (the library freed at once): SDL must not keep
// running code of a library that may go with this one.
__attribute__((destructor)) static void Unloaded() { StopSdl(); }
