// The system keyboard as an input device: an input object, a keyboard device with
// the 256-byte state format, a cooperative level for a window, acquire/unacquire
// and state reads. The state is indexed by PC keyboard scan codes (0x1E = A,
// 0xC8 = up arrow, extended keys with bit 7 added); a key is down when bit 7 of
// its byte is set.
//
// There is one key state per process, kept in this library, so the program that
// feeds it (the main window's key events, or a test) and a plug-in that reads it
// see the same keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct PlatformKeyboardInput;
struct PlatformKeyboardDevice;

// Result codes.
constexpr int32_t KeyboardOk = 0;
constexpr int32_t KeyboardOutOfMemory = int32_t(0x8007000E);
constexpr int32_t KeyboardInvalidParameter = int32_t(0x80070057);
constexpr int32_t KeyboardVersionObsolete = int32_t(0x8007047E);
constexpr int32_t KeyboardBetaNeeded = int32_t(0x80070481);
constexpr int32_t KeyboardInputLost = int32_t(0x8007001E);
constexpr int32_t KeyboardNotAcquired = int32_t(0x8007000C);
constexpr int32_t KeyboardOtherHasPriority = int32_t(0x80070005);

constexpr uint32_t KeyboardInterfaceVersion = 0x0800;
constexpr int KeyboardStateSize = 256;
// Cooperative-level flags.
constexpr uint32_t KeyboardExclusive = 1;
constexpr uint32_t KeyboardNonExclusive = 2;
constexpr uint32_t KeyboardForeground = 4;
constexpr uint32_t KeyboardBackground = 8;

// The input object for a module instance; `version` must be 0x0800.
KESTROVA_EXPORT int32_t PlatformKeyboardCreateInput(void* instance, uint32_t version,
                                                    PlatformKeyboardInput** out);
KESTROVA_EXPORT int32_t PlatformKeyboardCreateDevice(PlatformKeyboardInput* input,
                                                     PlatformKeyboardDevice** out);
// The standard keyboard data format: `stateSize` 256.
KESTROVA_EXPORT int32_t PlatformKeyboardSetDataFormat(PlatformKeyboardDevice* device,
                                                      uint32_t stateSize);
// Exactly one of exclusive/non-exclusive and one of foreground/background.
KESTROVA_EXPORT int32_t PlatformKeyboardSetCooperativeLevel(PlatformKeyboardDevice* device,
                                                            PlatformWindow window, uint32_t flags);
// Needs the data format and the cooperative level; a foreground device can be
// acquired only while the window has the focus.
KESTROVA_EXPORT int32_t PlatformKeyboardAcquire(PlatformKeyboardDevice* device);
KESTROVA_EXPORT int32_t PlatformKeyboardUnacquire(PlatformKeyboardDevice* device);
// Copies the key state (`size` must be the data format's 256). Fails with
// KeyboardNotAcquired before an acquisition and with KeyboardInputLost once after
// the focus was lost (the device is then unacquired).
KESTROVA_EXPORT int32_t PlatformKeyboardGetState(PlatformKeyboardDevice* device, void* buffer,
                                                 uint32_t size);
KESTROVA_EXPORT void PlatformKeyboardReleaseDevice(PlatformKeyboardDevice* device);
KESTROVA_EXPORT void PlatformKeyboardReleaseInput(PlatformKeyboardInput* input);

// ---------------------------------------------------------------------------
// Feeding the keyboard (the main window, or tests and kestrova-run).

// A key went down or up; scan codes outside 0..255 are ignored.
KESTROVA_EXPORT void PlatformKeyboardKeyEvent(int scanCode, bool down);
// Replaces the whole state (256 bytes; bit 7 = down).
KESTROVA_EXPORT void PlatformKeyboardSetState(const uint8_t* state);
// Sets exactly these keys down and every other key up.
KESTROVA_EXPORT void PlatformKeyboardHoldKeys(const std::vector<int>& scanCodes);
// The window gained or lost the focus. Losing it releases every key and marks
// acquired foreground devices lost.
KESTROVA_EXPORT void PlatformKeyboardSetFocus(bool focused);
// The PC scan code of a Linux input key code (evdev: 30 = A, 103 = up arrow), or -1.
KESTROVA_EXPORT int PlatformKeyboardScanCodeFromLinuxKey(int linuxKey);
// The key's name as a US keyboard labels it ("X", "Up arrow", "Left Shift"), "none"
// for 0 and "Key 0x%02X" for codes without a name.
KESTROVA_EXPORT std::string PlatformKeyboardKeyName(int scanCode);

// ---------------------------------------------------------------------------
// Headless controls for tests.

enum class KeyboardOperation {
  CreateInput,
  CreateDevice,
  SetDataFormat,
  SetCooperativeLevel,
  Acquire,
  GetState,
  Count
};
// The operation returns `result` (KeyboardOk: works again).
KESTROVA_EXPORT void HeadlessKeyboardFailOperation(KeyboardOperation operation, int32_t result);
// Results for the next acquisitions, in order, before the normal behaviour.
KESTROVA_EXPORT void HeadlessKeyboardScriptAcquireResults(const std::vector<int32_t>& results);
// Devices and input objects that exist now, and how often Acquire was called.
KESTROVA_EXPORT int HeadlessKeyboardLiveObjects();
KESTROVA_EXPORT int HeadlessKeyboardAcquireCalls();
// All keys up, focus on, no failures, no script, counters cleared.
KESTROVA_EXPORT void HeadlessKeyboardReset();
