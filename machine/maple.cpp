#include "machine/maple.h"

#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "plugins/host/controller_host.h"

namespace {

constexpr uint32_t kDeviceInfoCommand = 1;
constexpr uint32_t kConditionCommand = 9;
// The console's bus answers a port with nothing attached with this word.
constexpr uint32_t kNoResponse = 0xFFFFFFFF;
// A transfer serves at most this many descriptors, so a table without an end stops.
constexpr int kMaxDescriptors = 32;
constexpr uint32_t kLastDescriptor = 0x80000000;

// Some reply bytes go straight into the system-RAM buffer rather than over the
// bus; outside system RAM they are dropped.
void StoreInSystemRam(uint32_t address, uint8_t value) {
  uint32_t offset = SystemRamOffset(address);
  if (offset < SystemRamSize) {
    MachineMemory.SystemRam[offset] = value;
    SystemRamWritten(offset, 1);
  }
}

// The condition data: the last byte of the function word, then the first state word
// (buttons by the bus, the trigger bytes straight into system RAM).
void WriteSimpleCondition(uint32_t reply, uint32_t state) {
  StoreInSystemRam(reply + 7, 1);
  WriteWord(reply + 8, state & 0xFFFF);
  StoreInSystemRam(reply + 10, uint8_t(state >> 16));
  StoreInSystemRam(reply + 11, uint8_t(state >> 24));
}

// The Console model's condition data, as a real controller sends it: its function
// code (the long word 0x01000000), the buttons and both triggers, then stick X and Y
// from the state's second word and the second stick's two axes at their centre.
void WriteConsoleCondition(uint32_t reply, uint64_t state) {
  const uint32_t first = uint32_t(state), second = uint32_t(state >> 32);
  // clang-format off
  const uint8_t data[12] = {
      0,               0,                   0,                    1,
      uint8_t(first),  uint8_t(first >> 8), uint8_t(first >> 16), uint8_t(first >> 24),
      uint8_t(second), uint8_t(second >> 8), 0x80,                0x80};
  // clang-format on
  for (uint32_t i = 0; i < sizeof data; ++i) StoreInSystemRam(reply + 4 + i, data[i]);
}

// The reply to one frame; `table` is its descriptor.
void ServeDescriptor(uint32_t table) {
  uint32_t w0 = ReadLongWord(table);
  uint32_t reply = ReadLongWord(table + 4);
  uint32_t port = (w0 >> 16) & 3;
  uint32_t command = ReadLongWord(table + 8) & 0xFF;

  if (ConsoleHardware() && !Controller_GetPeripherals(port, 0)) {
    WriteLongWord(reply, kNoResponse);
  } else if (command == kDeviceInfoCommand) {
    StoreInSystemRam(reply, port > 1 ? 0xFF : 5);
    WriteByte(reply + 3, 0x1C);
    StoreInSystemRam(reply + 7, 1);
    static constexpr char Name[] = "Kestrova";
    for (uint32_t i = 0; i < 8; ++i) WriteByte(reply + 12 + i, uint8_t(Name[i]));
  } else if (command == kConditionCommand) {
    StoreInSystemRam(reply, port > 1 ? 0xFF : 8);
    WriteByte(reply + 3, 3);
    uint64_t state = Controller_GetDeviceState(port, 0);
    if (ConsoleHardware())
      WriteConsoleCondition(reply, state);
    else
      WriteSimpleCondition(reply, uint32_t(state));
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
    for (int i = 0; i < kMaxDescriptors; ++i) {
      uint32_t w0 = ReadLongWord(table);
      ServeDescriptor(table);
      if (w0 & kLastDescriptor) break;
      table += 12 + 4 * (w0 & 0xFF);
    }
  }
  MapleStatus.Set(0);
}
