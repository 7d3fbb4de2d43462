/*
 * Models a keyboard device on top of one process-wide key table. Key events, whole-state writes
 * and focus changes update the table; a reader creates an input object and a device, sets format
 * and cooperative level, acquires, and then copies the table with PlatformKeyboardGetState. Losing
 * the focus marks acquired foreground devices lost; their next valid read reports it and ends the
 * acquisition, so the reader has to acquire again. Tests can inject failures, which take effect
 * before the device's own state is checked. One mutex guards the table, the devices and the test
 * controls.
 */
#include "platform/keyboard_device.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>

struct PlatformKeyboardInput {
  void* Instance = nullptr;
};

// Cooperation 0 means no level has been set, since a valid one has two bits. Lost is set while
// Acquired is still true; the next read or unacquire clears both.
struct PlatformKeyboardDevice {
  bool FormatSet = false;
  uint32_t Cooperation = 0;
  PlatformWindow Window = nullptr;
  bool Acquired = false;
  bool Lost = false;
};

namespace {

// One lock for the key state and every device: all of it is touched rarely
// (on key events and polls), never by the emulation step.
std::mutex s_keyboardLock;
uint8_t s_keyState[KeyboardStateSize];
bool s_focused = true;
// Lets a focus change reach every device, and lets a release recognise the pointers it may delete.
std::set<PlatformKeyboardDevice*> s_devices;
int s_liveObjects = 0;
int s_acquireCalls = 0;
// Zero, which is KeyboardOk, means no injected failure, so an entry can be tested directly as a
// condition.
int32_t s_failures[int(KeyboardOperation::Count)];
std::deque<int32_t> s_acquireScript;

// The caller must hold s_keyboardLock.
int32_t Failure(KeyboardOperation operation) { return s_failures[int(operation)]; }

}  // namespace

int32_t PlatformKeyboardCreateInput(void* instance, uint32_t version, PlatformKeyboardInput** out) {
  if (!out) return KeyboardInvalidParameter;
  *out = nullptr;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (int32_t failure = Failure(KeyboardOperation::CreateInput)) return failure;
  // Only an exact match passes: 0x0900 gives KeyboardVersionObsolete, 0x0700 gives
  // KeyboardBetaNeeded.
  if (version > KeyboardInterfaceVersion) return KeyboardVersionObsolete;
  if (version < KeyboardInterfaceVersion) return KeyboardBetaNeeded;
  *out = new PlatformKeyboardInput{instance};
  ++s_liveObjects;
  return KeyboardOk;
}

// The input object is only checked for null; the device keeps no link to it, so the two can be
// released in either order.
int32_t PlatformKeyboardCreateDevice(PlatformKeyboardInput* input, PlatformKeyboardDevice** out) {
  if (!out) return KeyboardInvalidParameter;
  *out = nullptr;
  if (!input) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (int32_t failure = Failure(KeyboardOperation::CreateDevice)) return failure;
  auto* device = new PlatformKeyboardDevice;
  s_devices.insert(device);
  ++s_liveObjects;
  *out = device;
  return KeyboardOk;
}

int32_t PlatformKeyboardSetDataFormat(PlatformKeyboardDevice* device, uint32_t stateSize) {
  if (!device) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (int32_t failure = Failure(KeyboardOperation::SetDataFormat)) return failure;
  if (stateSize != KeyboardStateSize) return KeyboardInvalidParameter;
  device->FormatSet = true;
  return KeyboardOk;
}

int32_t PlatformKeyboardSetCooperativeLevel(PlatformKeyboardDevice* device, PlatformWindow window,
                                            uint32_t flags) {
  if (!device) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (int32_t failure = Failure(KeyboardOperation::SetCooperativeLevel)) return failure;
  bool exclusive = flags & KeyboardExclusive, nonExclusive = flags & KeyboardNonExclusive;
  bool foreground = flags & KeyboardForeground, background = flags & KeyboardBackground;
  // Equal flags in a pair mean both or neither were given. 6 (non-exclusive, foreground) passes; 3
  // fails because both exclusive bits are set, and 0x16 fails on the bit outside the mask.
  if (exclusive == nonExclusive || foreground == background || (flags & ~0xFu))
    return KeyboardInvalidParameter;
  device->Cooperation = flags;
  device->Window = window;
  return KeyboardOk;
}

int32_t PlatformKeyboardAcquire(PlatformKeyboardDevice* device) {
  if (!device) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  // Counted before the script and the checks, so refused attempts count too.
  ++s_acquireCalls;
  if (!s_acquireScript.empty()) {
    int32_t scripted = s_acquireScript.front();
    s_acquireScript.pop_front();
    // A scripted KeyboardOk does not force success; it uses up its entry and the normal checks
    // still decide.
    if (scripted != KeyboardOk) return scripted;
  }
  if (int32_t failure = Failure(KeyboardOperation::Acquire)) return failure;
  if (!device->FormatSet || !device->Cooperation) return KeyboardInvalidParameter;
  // A background device skips this test and can be acquired without the focus.
  if ((device->Cooperation & KeyboardForeground) && !s_focused) return KeyboardOtherHasPriority;
  device->Acquired = true;
  device->Lost = false;
  return KeyboardOk;
}

// Also discards a pending loss, so the next read reports KeyboardNotAcquired rather than
// KeyboardInputLost.
int32_t PlatformKeyboardUnacquire(PlatformKeyboardDevice* device) {
  if (!device) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  device->Acquired = false;
  device->Lost = false;
  return KeyboardOk;
}

int32_t PlatformKeyboardGetState(PlatformKeyboardDevice* device, void* buffer, uint32_t size) {
  if (!device || !buffer) return KeyboardInvalidParameter;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (int32_t failure = Failure(KeyboardOperation::GetState)) return failure;
  // Checked ahead of Lost, so a read with the wrong size does not use up the loss report.
  if (!device->FormatSet || size != KeyboardStateSize) return KeyboardInvalidParameter;
  // Has to come before the Acquired test, because a lost device still counts as acquired. The
  // first read returns KeyboardInputLost, the second KeyboardNotAcquired.
  if (device->Lost) {
    device->Lost = false;
    device->Acquired = false;
    return KeyboardInputLost;
  }
  if (!device->Acquired) return KeyboardNotAcquired;
  std::memcpy(buffer, s_keyState, KeyboardStateSize);
  return KeyboardOk;
}

void PlatformKeyboardReleaseDevice(PlatformKeyboardDevice* device) {
  if (!device) return;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  // A pointer that is not registered is ignored, leaving the object count as it was.
  if (s_devices.erase(device)) {
    delete device;
    --s_liveObjects;
  }
}

// Input objects are not registered anywhere, so the caller must release each exactly once.
void PlatformKeyboardReleaseInput(PlatformKeyboardInput* input) {
  if (!input) return;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  delete input;
  --s_liveObjects;
}

void PlatformKeyboardKeyEvent(int scanCode, bool down) {
  if (scanCode < 0 || scanCode >= KeyboardStateSize) return;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  s_keyState[scanCode] = down ? 0x80 : 0;
}

// Null releases every key; otherwise all 256 bytes are read from the pointer.
void PlatformKeyboardSetState(const uint8_t* state) {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  if (state)
    std::memcpy(s_keyState, state, KeyboardStateSize);
  else
    std::memset(s_keyState, 0, KeyboardStateSize);
}

void PlatformKeyboardHoldKeys(const std::vector<int>& scanCodes) {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  std::memset(s_keyState, 0, KeyboardStateSize);
  // Codes outside the table are skipped, and repeated ones make no difference.
  for (int code : scanCodes)
    if (code >= 0 && code < KeyboardStateSize) s_keyState[code] = 0x80;
}

void PlatformKeyboardSetFocus(bool focused) {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  // Acts only on the change from focused to unfocused. Key releases may go to another window from
  // then on, so keys left down here could stay stuck.
  if (s_focused && !focused) {
    std::memset(s_keyState, 0, KeyboardStateSize);
    // Background devices stay acquired, but they read the same cleared table until new key events
    // arrive.
    for (PlatformKeyboardDevice* device : s_devices)
      if (device->Acquired && (device->Cooperation & KeyboardForeground)) device->Lost = true;
  }
  // Regaining the focus restores no acquisition; it only lets foreground devices acquire again.
  s_focused = focused;
}

int PlatformKeyboardScanCodeFromLinuxKey(int linuxKey) {
  // Keys 1 to 88 (Escape to F12) share their numbers with the scan codes; the
  // extended keys carry bit 7.
  if (linuxKey >= 1 && linuxKey <= 88) return linuxKey;
  // Up arrow, key 103, becomes 0xC8. Keys in neither range nor table, such as 101, give -1.
  static constexpr struct {
    int Key, Code;
  } extended[] = {
      {96, 0x9C},  {97, 0x9D},  {98, 0xB5},  {99, 0xB7},  {100, 0xB8}, {102, 0xC7}, {103, 0xC8},
      {104, 0xC9}, {105, 0xCB}, {106, 0xCD}, {107, 0xCF}, {108, 0xD0}, {109, 0xD1}, {110, 0xD2},
      {111, 0xD3}, {119, 0xC5}, {125, 0xDB}, {126, 0xDC}, {127, 0xDD},
  };
  for (const auto& entry : extended)
    if (entry.Key == linuxKey) return entry.Code;
  return -1;
}

std::string PlatformKeyboardKeyName(int scanCode) {
  // Indexed by scan code, 0 to 0x58. The null entries at 0x54 and 0x55 fall through to the numeric
  // name at the end.
  static const char* const main[0x59] = {
      "none",        "Escape",    "1",         "2",        "3",        "4",           "5",
      "6",           "7",         "8",         "9",        "0",        "-",           "=",
      "Backspace",   "Tab",       "Q",         "W",        "E",        "R",           "T",
      "Y",           "U",         "I",         "O",        "P",        "[",           "]",
      "Enter",       "Left Ctrl", "A",         "S",        "D",        "F",           "G",
      "H",           "J",         "K",         "L",        ";",        "'",           "`",
      "Left Shift",  "\\",        "Z",         "X",        "C",        "V",           "B",
      "N",           "M",         ",",         ".",        "/",        "Right Shift", "Keypad *",
      "Left Alt",    "Space",     "Caps Lock", "F1",       "F2",       "F3",          "F4",
      "F5",          "F6",        "F7",        "F8",       "F9",       "F10",         "Num Lock",
      "Scroll Lock", "Keypad 7",  "Keypad 8",  "Keypad 9", "Keypad -", "Keypad 4",    "Keypad 5",
      "Keypad 6",    "Keypad +",  "Keypad 1",  "Keypad 2", "Keypad 3", "Keypad 0",    "Keypad .",
      nullptr,       nullptr,     "< >",       "F11",      "F12",
  };
  static constexpr struct {
    int Code;
    const char* Name;
  } extended[] = {
      {0x9C, "Keypad Enter"}, {0x9D, "Right Ctrl"},   {0xB5, "Keypad /"},
      {0xB7, "Print Screen"}, {0xB8, "Right Alt"},    {0xC5, "Pause"},
      {0xC7, "Home"},         {0xC8, "Up arrow"},     {0xC9, "Page Up"},
      {0xCB, "Left arrow"},   {0xCD, "Right arrow"},  {0xCF, "End"},
      {0xD0, "Down arrow"},   {0xD1, "Page Down"},    {0xD2, "Insert"},
      {0xD3, "Delete"},       {0xDB, "Left Windows"}, {0xDC, "Right Windows"},
      {0xDD, "Menu"},
  };
  if (scanCode >= 0 && scanCode < int(sizeof main / sizeof main[0]) && main[scanCode])
    return main[scanCode];
  for (const auto& entry : extended)
    if (entry.Code == scanCode) return entry.Name;
  // The mask keeps two hex digits, so the text always fits: 0x54 gives "Key 0x54" and -1 gives
  // "Key 0xFF".
  char text[16];
  std::snprintf(text, sizeof text, "Key 0x%02X", unsigned(scanCode) & 0xFFu);
  return text;
}

void HeadlessKeyboardFailOperation(KeyboardOperation operation, int32_t result) {
  // Count is the array's size, not an operation, so it must not be used as an index.
  if (operation >= KeyboardOperation::Count) return;
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  // Stays in force for every later call until KeyboardOk is stored here.
  s_failures[int(operation)] = result;
}

void HeadlessKeyboardScriptAcquireResults(const std::vector<int32_t>& results) {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  // Replaces whatever was left of an earlier script; an empty list ends scripting.
  s_acquireScript.assign(results.begin(), results.end());
}

int HeadlessKeyboardLiveObjects() {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  return s_liveObjects;
}

int HeadlessKeyboardAcquireCalls() {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  return s_acquireCalls;
}

// Existing devices keep their format, level and acquisition, and the live-object count is kept
// because those objects still exist.
void HeadlessKeyboardReset() {
  std::lock_guard<std::mutex> hold(s_keyboardLock);
  std::memset(s_keyState, 0, KeyboardStateSize);
  s_focused = true;
  for (auto& failure : s_failures) failure = KeyboardOk;
  s_acquireScript.clear();
  s_acquireCalls = 0;
}
