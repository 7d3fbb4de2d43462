// Shared inside the application shell: the menu's item states and the debug console.
#pragma once

// Every item takes the state the menu resource gives it.
void InitialiseMenuState();
void SetMenuItemChecked(int id, bool checked);
// The console model's real-time limit (Emulation menu "Limit Speed", setting
// "LimitSpeed"); the simple model always runs flat out, as kestrova-run does.
void ApplySpeedLimit(bool on);

// kestrova-debug's console: created owned by the main window, with an empty list.
bool OpenDebugConsole();
bool DebugConsoleOpen();

// Stops a running emulation (with its report) before a command writes memory or PC.
void StopEmulationForWrite();
