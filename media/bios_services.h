// BIOS calls intercepted at 0x8C001000 when no BIOS image is loaded: the GD-ROM
// family answered from the loaded ISO image.
#pragma once

#include <cstdint>

constexpr uint32_t GdromVectorAddress = 0x8C0000BC;
constexpr uint32_t FirstDataSectorAddress = 150;  // disc address of image sector 0

// GD-ROM command codes that gdGdcReqCmd accepts.
constexpr uint32_t GdCommandReadSectors = 16;
constexpr uint32_t GdCommandReadToc = 19;
constexpr uint32_t GdCommandInitDrive = 24;

// The one command gdGdcReqCmd queued; gdGdcExecServer carries it out each time.
struct PendingDiscCommandRecord {
  uint32_t Code;
  uint32_t ParameterBlock;
};
extern PendingDiscCommandRecord PendingDiscCommand;

// r6 selects the family (0 GD-ROM, -1 misc), r7 the service; R4, R5 and R0 are
// taken from and written to the current register bank.
void ServiceBiosCall(uint32_t r6, uint32_t r7);
