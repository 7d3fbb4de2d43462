#include "machine/maple.h"

#include "machine/memory.h"
#include "machine/registers.h"
#include "plugins/host/controller_host.h"

namespace {

constexpr uint32_t DeviceInfoCommand = 1;
constexpr uint32_t ConditionCommand = 9;

// Some reply bytes go straight into the system-RAM buffer rather than over the
// bus; outside system RAM they are dropped.
void StoreInSystemRam(uint32_t address, uint8_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < SystemRamSize) MachineMemory.SystemRam[offset] = value;
}

}  // namespace

void RunMapleDma() {
  uint32_t table = MapleDmaPointer.Get();
  uint32_t w0 = ReadLongWord(table);
  uint32_t reply = ReadLongWord(table + 4);
  uint32_t port = (w0 >> 16) & 3;
  uint32_t command = ReadLongWord(table + 8) & 0xFF;

  if (command == DeviceInfoCommand) {
    StoreInSystemRam(reply, port > 1 ? 0xFF : 5);
    WriteByte(reply + 3, 0x1C);
    StoreInSystemRam(reply + 7, 1);
    static constexpr char Name[] = "Kestrova";
    for (uint32_t i = 0; i < 8; ++i) WriteByte(reply + 12 + i, uint8_t(Name[i]));
  } else if (command == ConditionCommand) {
    StoreInSystemRam(reply, port > 1 ? 0xFF : 8);
    WriteByte(reply + 3, 3);
    StoreInSystemRam(reply + 7, 1);
    uint32_t state = uint32_t(Controller_GetDeviceState(port, 0));
    WriteWord(reply + 8, state & 0xFFFF);
    StoreInSystemRam(reply + 10, uint8_t(state >> 16));
    StoreInSystemRam(reply + 11, uint8_t(state >> 24));
  }

  MapleStatus.Set(0);
}
