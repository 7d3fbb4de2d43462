// The keyboard controller plug-in: the PC keyboard as two Dreamcast controllers on
// ports 0 and 1.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "kestrova_version.h"
#include "platform/keyboard_device.h"
#include "platform/platform.h"
#include "plugins/host/controller_plugin.h"

namespace {

PlatformKeyboardInput* InputObject = nullptr;
PlatformKeyboardDevice* Keyboard = nullptr;

// Two words per port, read by the emulation thread while the GUI thread polls.
struct PortStateWords {
  std::atomic<uint32_t> First{0}, Second{0};
};
PortStateWords PortState[2];

constexpr const char* InitErrorCaption = "keypadin - Init Error";

enum KeyAction { Button, LeftTrigger, RightTrigger };
struct KeyMapping {
  uint8_t Port0Key, Port1Key;
  KeyAction Action;
  uint16_t Bit;
};
constexpr KeyMapping KeyMap[] = {
    {0x2F, 0x26, Button, 0x0008},   // V / L: Start
    {0x2D, 0x24, Button, 0x0004},   // X / J: A
    {0x2E, 0x25, Button, 0x0002},   // C / K: B
    {0x1F, 0x16, Button, 0x0400},   // S / U: X
    {0x20, 0x17, Button, 0x0200},   // D / I: Y
    {0x1E, 0x15, LeftTrigger, 0},   // A / Y
    {0x21, 0x18, RightTrigger, 0},  // F / O
    {0x23, 0xC8, Button, 0x0010},   // H / up arrow
    {0x31, 0xD0, Button, 0x0020},   // N / down arrow
    {0x30, 0xCB, Button, 0x0040},   // B / left arrow
    {0x32, 0xCD, Button, 0x0080},   // M / right arrow
};

// The port's first word as the keys in `state` say: a mapped button is pressed
// (bit 0) exactly while its key is down, a trigger reads 0xFF while held and 0
// when released. Bits the map does not own are kept.
uint32_t ApplyKeys(uint32_t word, const uint8_t* state, int port) {
  for (const KeyMapping& mapping : KeyMap) {
    bool down = state[port == 0 ? mapping.Port0Key : mapping.Port1Key] & 0x80;
    switch (mapping.Action) {
      case Button: word = down ? word & ~uint32_t(mapping.Bit) : word | mapping.Bit; break;
      case RightTrigger: word = (word & ~0x00FF0000u) | (down ? 0x00FF0000u : 0); break;
      case LeftTrigger: word = (word & ~0xFF000000u) | (down ? 0xFF000000u : 0); break;
    }
  }
  return word;
}

int InitError(int32_t result, const char* text) {
  PlatformMessageBox(InitErrorCaption, text, MessageBoxIconStop);
  return result;
}

void CloseObjects() {
  if (Keyboard) {
    PlatformKeyboardUnacquire(Keyboard);
    PlatformKeyboardReleaseDevice(Keyboard);
    Keyboard = nullptr;
  }
  if (InputObject) {
    PlatformKeyboardReleaseInput(InputObject);
    InputObject = nullptr;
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

  int32_t result = PlatformKeyboardCreateInput(instance, KeyboardInterfaceVersion, &InputObject);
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

  result = PlatformKeyboardCreateDevice(InputObject, &Keyboard);
  if (result != KeyboardOk)
    return InitError(result, "Count not create DirectInput8 Device (_Keyboard)");
  result = PlatformKeyboardSetDataFormat(Keyboard, KeyboardStateSize);
  if (result != KeyboardOk) return InitError(result, "Count not set Data Format");
  result = PlatformKeyboardSetCooperativeLevel(Keyboard, static_cast<PlatformWindow>(window),
                                               KeyboardNonExclusive | KeyboardForeground);
  if (result != KeyboardOk) return InitError(result, "Count not set Cooperative level");

  for (PortStateWords& port : PortState) port.First = port.First | 0xFFFF;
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
  if (!Keyboard) return 0;
  uint8_t state[KeyboardStateSize];
  std::memset(state, 0, sizeof state);
  if (PlatformKeyboardGetState(Keyboard, state, sizeof state) != KeyboardOk) {
    // Lost or not acquired: take the keyboard back; the keys are read at the next
    // poll. The retries are bounded so that a keyboard that keeps reporting lost
    // input cannot hang the GUI thread.
    int32_t result = PlatformKeyboardAcquire(Keyboard);
    for (int tries = 0; result == KeyboardInputLost && tries < 16; ++tries)
      result = PlatformKeyboardAcquire(Keyboard);
    return 0;
  }
  for (int port = 0; port < 2; ++port)
    PortState[port].First = ApplyKeys(PortState[port].First.load(), state, port);
  return 0;
}

KESTROVA_EXPORT void CloseInputObject() { CloseObjects(); }

}  // extern "C"
