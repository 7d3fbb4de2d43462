// A small controller plug-in for the application tests. PAD_NAME and PAD_TYPE set
// what GetPluginInfo reports; NO_PLUGIN_INFO leaves that export out, PAD_CONFIGURE
// adds the optional Configure. Every call is
// written into the debug list as "pad <name>: <call>", so a test sees what the
// program called.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "plugins/host/controller_plugin.h"

namespace {

void Note(const char* call) {
  std::string line = std::string("pad ") + PAD_NAME + ": " + call;
  PlatformDebugListAppend(line.c_str(), false);
}

}  // namespace

extern "C" {

#ifndef NO_PLUGIN_INFO
KESTROVA_EXPORT ControllerPluginInfo* GetPluginInfo(ControllerPluginInfo* info) {
  std::snprintf(info->Name, sizeof info->Name, "%s", "Pad " PAD_NAME);
  info->Type = PAD_TYPE;
  return info;
}
#endif

KESTROVA_EXPORT int About() {
  Note("about");
  return 0;
}

KESTROVA_EXPORT int32_t CreateInputObject(void* window, void*) {
  Note(window ? "create input object" : "create input object without window");
  return 0;
}

KESTROVA_EXPORT int PollController() {
  Note("poll");
  return 0;
}

KESTROVA_EXPORT uint64_t GetDeviceState(uint32_t, uint32_t) { return 0xFFFF; }

KESTROVA_EXPORT int GetPeripherals(uint32_t, uint32_t) { return 1; }

KESTROVA_EXPORT int SetDeviceState(uint32_t first, uint32_t) {
  char text[48];
  std::snprintf(text, sizeof text, "set state %08X", unsigned(first));
  Note(text);
  return 0;
}

KESTROVA_EXPORT void CloseInputObject() { Note("close input object"); }

#ifdef PAD_CONFIGURE
KESTROVA_EXPORT int Configure(void* window) {
  Note(window ? "configure" : "configure without window");
  return 0;
}
#endif
}
