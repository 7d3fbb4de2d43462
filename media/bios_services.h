// BIOS calls intercepted at 0x8C001000 when no BIOS image is loaded.
#pragma once

#include <cstdint>

void ServiceBiosCall(uint32_t r6, uint32_t r7);
