// The controller plug-in interface: the record a plug-in fills in and the
// signatures of its exports, shared by the host and the plug-ins.
#pragma once

#include <cstddef>
#include <cstdint>

struct ControllerPluginInfo {
  char Name[256];   // display name, NUL-terminated
  uint32_t Number;  // not read by the host
  uint32_t Type;    // ControllerPluginType for a controller plug-in
};
static_assert(sizeof(ControllerPluginInfo) == 264, "the plug-in record is 264 bytes");
static_assert(offsetof(ControllerPluginInfo, Number) == 256);
static_assert(offsetof(ControllerPluginInfo, Type) == 260);

constexpr uint32_t ControllerPluginType = 2;

// Controller state: bits 15-0 the Dreamcast button bits (0 = pressed), bits 23-16
// the right trigger, bits 31-24 the left trigger; bits 63-32 a second word, whose
// bits 7-0 are the analog stick's X and bits 15-8 its Y (0 left or up, 0x80 the
// centre, 0xFF right or down).
constexpr uint32_t StickCentre = 0x8080;

// Two exports are optional, and a plug-in without them works as before:
// Configure(window) shows the plug-in's own settings dialog, and WantsPolling()
// returns 1 when the plug-in reads devices that send no key events (gamepads), so
// that the host also polls it from a timer.
extern "C" {
using GetPluginInfoExport = ControllerPluginInfo* (*)(ControllerPluginInfo* info);
using AboutExport = int (*)();
using CreateInputObjectExport = int32_t (*)(void* window, void* instance);
using PollControllerExport = int (*)();
using GetDeviceStateExport = uint64_t (*)(uint32_t port, uint32_t unit);
using GetPeripheralsExport = int (*)(uint32_t port, uint32_t unit);
using SetDeviceStateExport = int (*)(uint32_t first, uint32_t second);
using CloseInputObjectExport = void (*)();
using ConfigureExport = int (*)(void* window);
using WantsPollingExport = int (*)();
}
