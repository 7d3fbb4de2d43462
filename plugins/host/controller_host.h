// The controller plug-in host: loading, checking and the Controller_ bindings.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "plugins/host/controller_plugin.h"

// Loads the plug-in named by "ControllerPlugin" in section "Settings".
void LoadConfiguredControllerPlugin();
// Unloads the current plug-in, loads the library at `path`, checks it and binds its
// exports; every outcome is reported. An empty path changes nothing.
void LoadControllerPlugin(const char* path);
// Frees the library, if any, and empties every binding.
void UnloadControllerPlugin();

// The bindings: each calls its export when bound.
void Controller_About();
void Controller_CreateInputObject(PlatformWindow window, void* instance);
void Controller_PollController();
uint64_t Controller_GetDeviceState(uint32_t port, uint32_t unit);  // 0 when unbound
int Controller_GetPeripherals(uint32_t port, uint32_t unit);       // 0 when unbound
void Controller_SetDeviceState(uint32_t first, uint32_t second);
void Controller_CloseInputObject();
// The optional exports: without them nothing happens and nothing is printed.
void Controller_Configure(PlatformWindow window);
bool Controller_CanConfigure();
// Whether the loaded plug-in is polled by the host's timer as well.
bool Controller_PolledByTimer();
constexpr int ControllerPollHz = 120;

// The main window's key messages, called after the keyboard device has taken the
// key event. Key-up releases every button and both triggers, then polls again so
// that keys still held read as pressed at once.
void ControllerKeyDown();
void ControllerKeyUp();
// A poll that says nothing when the plug-in has no poll export (timers).
void ControllerQuietPoll();
