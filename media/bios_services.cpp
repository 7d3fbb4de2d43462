// The GD-ROM system calls, answered from the ISO image as a single data track of
// 2048-byte Mode 1 sectors starting at disc address 150.
#include "media/bios_services.h"

#include <algorithm>
#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "media/images.h"
#include "services/message_output.h"

PendingDiscCommandRecord PendingDiscCommand = {0, 0};

namespace {

constexpr uint32_t kTocSize = 404;  // words 0 .. 100

// Sector data and the table of contents go straight into the SystemRam buffer; the
// whole range must lie inside it.
bool SystemRamRange(uint32_t address, uint32_t length, uint32_t& offset) {
  uint32_t o = SystemRamOffset(address);
  if (o >= SystemRamSize || length > SystemRamSize - o) return false;
  offset = o;
  return true;
}

void StoreRamWord(uint32_t offset, uint32_t value) {
  std::memcpy(MachineMemory.SystemRam + offset, &value, 4);
  SystemRamWritten(offset, 4);
}

// Reads what exists of `count` sectors from disc address `discAddress` on; the rest of
// the bytes become zero. Returns false when part of them lies outside the image.
bool CopySectors(const IsoImageRecord& image, uint64_t discAddress, uint32_t count, uint8_t* to) {
  size_t length = size_t(count) * IsoSectorSize;
  // Disc addresses before the data track hold no image sectors.
  size_t before = 0;
  if (discAddress < FirstDataSectorAddress) {
    before =
        size_t(std::min<uint64_t>(count, FirstDataSectorAddress - discAddress)) * IsoSectorSize;
    std::memset(to, 0, before);
    discAddress = FirstDataSectorAddress;
  }
  size_t got = ReadIsoImage(image, (discAddress - FirstDataSectorAddress) * IsoSectorSize,
                            to + before, length - before);
  if (before + got < length) std::memset(to + before + got, 0, length - before - got);
  return before == 0 && got == length;
}

void ReadSectors(uint32_t block) {
  uint32_t start = ReadLongWord(block);
  uint32_t count = ReadLongWord(block + 4);
  uint32_t dest = ReadLongWord(block + 8);
  if (int32_t(count) < 1) return;
  const IsoImageRecord* image = IsoImage.load(std::memory_order_acquire);
  // The sectors that fit in system RAM from `dest` on; the loop below is bounded by
  // them (at most 8192).
  uint32_t fitting = 0, offset = 0;
  if (SystemRamRange(dest, IsoSectorSize, offset))
    fitting = std::min<uint32_t>(count, (SystemRamSize - offset) / IsoSectorSize);
  bool outsideImage = false;
  if (image == nullptr) {
    for (uint32_t k = 0; k < fitting; ++k)
      DebugPrint("@Only filesystem from an ISO image is supported");
  } else if (fitting > 0) {
    // One read for the whole run of sectors.
    outsideImage = !CopySectors(*image, start, fitting, MachineMemory.SystemRam + offset);
    SystemRamWritten(offset, fitting * IsoSectorSize);
  }
  if (fitting < count)
    DebugPrint("@GD-ROM read to 0x%08X is outside system RAM: %u sectors not read",
               dest + IsoSectorSize * fitting, count - fitting);
  if (outsideImage)
    DebugPrint("@GD-ROM read from disc address %u reaches outside the ISO image: zeros read",
               start);
}

void ReadTableOfContents(uint32_t block) {
  (void)ReadLongWord(block);  // session, not used
  uint32_t buffer = ReadLongWord(block + 4);
  uint32_t offset;
  if (!SystemRamRange(buffer, kTocSize, offset)) {
    DebugPrint("@GD-ROM table of contents at 0x%08X is outside system RAM: not written", buffer);
    return;
  }
  StoreRamWord(offset, 0x40000096);        // track 1: data track (control 4) at 150
  StoreRamWord(offset + 396, 0x00010000);  // first track 1
  StoreRamWord(offset + 400, 0x00010000);  // last track 1
}

void GdGdcReqCmd() {
  uint32_t code = Reg(4);
  uint32_t block = Reg(5);
  DebugPrint("info: gdGdcReqCmd(%d, %x)", int(code), block);
  if (code == GdCommandReadSectors || code == GdCommandReadToc || code == GdCommandInitDrive) {
    PendingDiscCommand = {code, block};
    Reg(0) = 1;  // the one request identifier
  } else {
    DebugPrint("@Unknown GDR command request (%d)", int(code));
  }
}

void GdGdcGetCmdStat() {
  DebugPrint("info: gdGdcGetCmdStat(%d, %x)", int(Reg(4)), Reg(5));
  Reg(0) = 2;  // completed: the command ran in gdGdcExecServer
}

void GdGdcExecServer() {
  PendingDiscCommandRecord command = PendingDiscCommand;
  DebugPrint("$gdGdcExecServer(void) !param address=H'%08X", command.ParameterBlock);
  switch (command.Code) {
    case GdCommandReadSectors: ReadSectors(command.ParameterBlock); break;
    case GdCommandReadToc: ReadTableOfContents(command.ParameterBlock); break;
    default: break;  // 24 (initialise the drive) and 0 (nothing requested)
  }
}

void GdGdcInitSystem() { DebugPrint("info: gdGdcInitSystem"); }

void GdGdcGetDrvStat() {
  uint32_t status = Reg(4);
  DebugPrint("info: gdGdcGetDrvStat(%x)", status);
  WriteLongWord(status, 2);       // drive status
  WriteLongWord(status + 4, 16);  // disc type 0x10
  Reg(0) = 0;
}

void GdGdcReadAbort() {
  DebugPrint("info: gdGdcReadAbort(%d)", int(Reg(4)));
  Reg(0) = 1;
}

void GdGdcReset() { DebugPrint("info: gdGdcReset(void)"); }

void GdGdcChangeDataType() {
  uint32_t block = Reg(4);
  DebugPrint("info: gdGdcChangeDataType(%x)", block);
  if (ReadLongWord(block) == 1) {
    WriteLongWord(block + 4, 8192);
    WriteLongWord(block + 8, 1024);
    WriteLongWord(block + 12, 2048);
  } else {
    if (ReadLongWord(block + 8) != 1024) DebugPrint("@only Mode1 supported");
    if (ReadLongWord(block + 12) != 2048) DebugPrint("@only 2048 sector size supported");
  }
  Reg(0) = 0;
}

using GdromService = void (*)();
constexpr GdromService kGdromServices[] = {
    GdGdcReqCmd, GdGdcGetCmdStat, GdGdcExecServer, GdGdcInitSystem, GdGdcGetDrvStat,     nullptr,
    nullptr,     nullptr,         GdGdcReadAbort,  GdGdcReset,      GdGdcChangeDataType,
};
constexpr uint32_t kGdromServiceCount = sizeof(kGdromServices) / sizeof(kGdromServices[0]);

}  // namespace

void ServiceBiosCall(uint32_t r6, uint32_t r7) {
  if (r6 == 0) {
    GdromService service = r7 < kGdromServiceCount ? kGdromServices[r7] : nullptr;
    if (service) {
      service();
    } else {
      DebugPrint("@Unknown GD-ROM Syscall r7 value (%d)", int(r7));
    }
  } else if (r6 == 0xFFFFFFFF) {
    DebugPrint("@Misc Syscalls not handled");
  } else {
    DebugPrint("@Invalid r6 value (%d) for misc/gd syscall", int(r6));
  }
}
