#include "plugins/host/controller_host.h"

// Placeholder until the plug-in host exists: no plug-in is bound.
uint64_t Controller_GetDeviceState(uint32_t, uint32_t) { return 0; }
void Controller_CloseInputObject() {}
void UnloadControllerPlugin() {}
