// The controller plug-in host: loading, checking and the Controller_ bindings.
#pragma once

#include <cstdint>

uint64_t Controller_GetDeviceState(uint32_t port, uint32_t unit);
void Controller_CloseInputObject();
void UnloadControllerPlugin();
