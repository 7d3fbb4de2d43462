// Which machine is emulated: the simple model (the default) or the console's own
// hardware (serial port, readable video registers, store queues, the clock ...).
#pragma once

enum class HardwareModelKind { Simple, Console };

// The model in force; ResetMachine takes it from Settings.HardwareModel, so a change
// of the setting takes effect at the next reset or load.
extern HardwareModelKind ActiveHardwareModel;

inline bool ConsoleHardware() { return ActiveHardwareModel == HardwareModelKind::Console; }

// "Console" (any case, blanks ignored) is the console model; anything else is Simple.
HardwareModelKind ParseHardwareModel(const char* text);
const char* HardwareModelName(HardwareModelKind model);
