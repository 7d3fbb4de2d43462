#include "media/bios_services.h"

// Placeholder until the GD-ROM services exist.
void ServiceBiosCall(uint32_t, uint32_t) {}
