#include "machine/maple.h"

#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "plugins/host/controller_host.h"

namespace {

constexpr uint32_t DeviceInfoCommand = 1;
constexpr uint32_t ConditionCommand = 9;
// The console's bus answers a port with nothing attached with this word.
constexpr uint32_t NoResponse = 0xFFFFFFFF;
// A transfer serves at most this many descriptors, so a table without an end stops.
constexpr int MaxDescriptors = 32;
constexpr uint32_t LastDescriptor = 0x80000000;

// Some reply bytes go straight into the system-RAM buffer rather than over the
// bus; outside system RAM they are dropped.
void StoreInSystemRam(uint32_t address, uint8_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < SystemRamSize) MachineMemory.SystemRam[offset] = value;
}

// The reply to one frame; `table` is its descriptor.
void ServeDescriptor(uint32_t table) {
  uint32_t w0 = ReadLongWord(table);
  uint32_t reply = ReadLongWord(table + 4);
  uint32_t port = (w0 >> 16) & 3;
  uint32_t command = ReadLongWord(table + 8) & 0xFF;

  if (ConsoleHardware() && !Controller_GetPeripherals(port, 0)) {
    WriteLongWord(reply, NoResponse);
  } else if (command == DeviceInfoCommand) {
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
}

}  // namespace

void RunMapleDma() {
  uint32_t table = MapleDmaPointer.Get();
  if (!ConsoleHardware()) {
    ServeDescriptor(table);  // only the first descriptor
  } else {
    // Each descriptor: word 0 (end bit, port, frame length in long words), the
    // receive address, then the frame's header and data; the next one follows.
    for (int i = 0; i < MaxDescriptors; ++i) {
      uint32_t w0 = ReadLongWord(table);
      ServeDescriptor(table);
      if (w0 & LastDescriptor) break;
      table += 12 + 4 * (w0 & 0xFF);
    }
  }
  MapleStatus.Set(0);
}
