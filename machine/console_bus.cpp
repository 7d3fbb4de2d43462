// The console model's part of the bus: what the console decodes beyond the simple
// map. The slow bus paths ask here first while the console model is active; what is
// not served here falls through to the simple map.
#include <cstring>
#include <ctime>

#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "machine/serial.h"

namespace {

constexpr uint32_t VideoRegisterBase = 0x005F8000;  // physical, 8 KB
constexpr uint32_t VideoRegisterSize = 0x2000;
constexpr uint32_t AsicRegisterBase = 0x005F6800;  // system/ASIC, 2 KB
constexpr uint32_t AsicRegisterSize = 0x800;
constexpr uint32_t MapleRegisterBase = 0x005F6C00;  // inside the ASIC range
constexpr uint32_t MapleRegisterSize = 0x100;
constexpr uint32_t G1G2RegisterBase = 0x005F7400;  // G1 and G2 buses, 3 KB
constexpr uint32_t G1G2RegisterSize = 0xC00;
constexpr uint32_t SoundRegisterBase = 0x00700000;  // the sound chip's registers, 32 KB
constexpr uint32_t SoundRegisterSize = 0x8000;
constexpr uint32_t ClockBase = 0x00710000;  // real-time clock: high, low, write enable
constexpr uint32_t ClockSize = 0x0C;
constexpr uint32_t VideoRam64Base = 0x04000000;
constexpr uint32_t VideoRam32Base = 0x05000000;
constexpr uint32_t SystemRamArea = 0x0C000000;  // area 3: 16 MB, repeated 4 times
constexpr uint32_t SystemRamAreaSize = 0x04000000;

constexpr uint32_t VideoId = 0x17FD11DB;
constexpr uint32_t VideoRevision = 0x00000011;
// Seconds from 1950-01-01 to 1970-01-01, where the console's clock and the host's differ.
constexpr uint32_t ClockEpochOffset = 631152000;

// Performance counters: PMCR1/2 at 0xFF000084/88 and the counters at 0xFF100004 on.
constexpr uint32_t PerformanceControlBase = 0xFF000040;
constexpr uint32_t PerformanceCounterBase = 0xFF100000;

uint32_t s_video[VideoRegisterSize / 4];
uint32_t s_asic[AsicRegisterSize / 4];
uint32_t s_g1g2[G1G2RegisterSize / 4];
uint32_t s_sound[SoundRegisterSize / 4];
uint8_t s_performanceControl[0xC0];
uint8_t s_performanceCounters[0x40];
uint8_t s_storeQueues[64];  // SQ0 then SQ1, by address bits 5-0

uint32_t Load(const uint8_t* buffer, uint32_t size, uint32_t offset, uint32_t width) {
  uint32_t value = 0;
  uint32_t n = size - offset < width ? size - offset : width;
  std::memcpy(&value, buffer + offset, n);
  return value;
}
void Store(uint8_t* buffer, uint32_t size, uint32_t offset, uint32_t width, uint32_t value) {
  uint32_t n = size - offset < width ? size - offset : width;
  std::memcpy(buffer + offset, &value, n);
}

// The long word of a register range at a 4-aligned physical address: the emulator's
// own cell where it has one (the display reads those), else plain storage.
uint32_t* RegisterLongWord(uint32_t physical) {
  if (uint32_t* cell = SystemRegisterCell(0xA0000000 | physical)) return cell;
  if (physical - VideoRegisterBase < VideoRegisterSize)
    return &s_video[(physical - VideoRegisterBase) / 4];
  if (physical - AsicRegisterBase < AsicRegisterSize)
    return &s_asic[(physical - AsicRegisterBase) / 4];
  if (physical - G1G2RegisterBase < G1G2RegisterSize)
    return &s_g1g2[(physical - G1G2RegisterBase) / 4];
  if (physical - SoundRegisterBase < SoundRegisterSize)
    return &s_sound[(physical - SoundRegisterBase) / 4];
  return nullptr;
}

bool InRegisterRanges(uint32_t physical) {
  return physical - VideoRegisterBase < VideoRegisterSize ||
         physical - AsicRegisterBase < AsicRegisterSize ||
         physical - G1G2RegisterBase < G1G2RegisterSize ||
         physical - SoundRegisterBase < SoundRegisterSize || physical - ClockBase < ClockSize;
}

uint32_t ClockSeconds() { return uint32_t(std::time(nullptr)) + ClockEpochOffset; }

// Long words that are not storage: read-only values, or values the machine makes.
bool FixedLongWord(uint32_t physical, uint32_t& value) {
  switch (physical) {
    case VideoRegisterBase: value = VideoId; return true;
    case VideoRegisterBase + 4: value = VideoRevision; return true;
    case 0x005F810C: value = CurrentWrapCounter(); return true;
    case 0x005F688C: value = 0; return true;  // G2 FIFOs empty
    case ClockBase: value = ClockSeconds() >> 16; return true;
    case ClockBase + 4: value = ClockSeconds() & 0xFFFF; return true;
    case ClockBase + 8: value = 0; return true;
  }
  return false;
}

uint32_t RegisterRead(uint32_t physical, uint32_t width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < width;) {
    uint32_t word = (physical + i) & ~3u, shift = (physical + i) & 3, longWord = 0;
    if (!FixedLongWord(word, longWord)) {
      uint32_t* cell = RegisterLongWord(word);
      longWord = cell ? *cell : 0;
    }
    uint32_t take = 4 - shift < width - i ? 4 - shift : width - i;
    uint32_t bits = (longWord >> (8 * shift)) & (take == 4 ? 0xFFFFFFFF : (1u << (8 * take)) - 1);
    value |= bits << (8 * i);
    i += take;
  }
  return value;
}

void RegisterWrite(uint32_t physical, uint32_t width, uint32_t value) {
  for (uint32_t i = 0; i < width; ++i) {
    uint32_t word = (physical + i) & ~3u, shift = (physical + i) & 3, ignored;
    if (FixedLongWord(word, ignored)) continue;  // read-only: the write is accepted
    uint32_t* cell = RegisterLongWord(word);
    if (!cell) continue;
    uint32_t byte = (value >> (8 * i)) & 0xFF;
    *cell = (*cell & ~(0xFFu << (8 * shift))) | byte << (8 * shift);
  }
}

// Video RAM: the 64-bit view interleaves the two 4 MB banks every long word.
uint32_t VideoRam64Offset(uint32_t offset) {
  return ((offset & 0x7FFFF8) >> 1) + (offset & 4 ? 0x400000 : 0) + (offset & 3);
}

// The on-chip block of a P4 (0xFFxxxxxx) or area-7 (0x1Fxxxxxx) address.
int OnChipBlock(uint32_t address, uint32_t& offset) {
  if ((address >> 24) != 0xFF && (address >> 24) != 0x1F) return -1;
  uint32_t p4 = address | 0xE0000000;
  for (int id = 0; id < BlockMaple; ++id) {
    offset = p4 - RegisterBlocks[id].Address;
    if (offset < RegisterBlocks[id].Size) return id;
  }
  return -1;
}

uint8_t* ScratchRange(uint32_t address, uint32_t& offset, uint32_t& size) {
  uint32_t p4 = address | 0xE0000000;
  if ((address >> 24) != 0xFF && (address >> 24) != 0x1F) return nullptr;
  if ((offset = p4 - PerformanceControlBase) < sizeof s_performanceControl) {
    size = sizeof s_performanceControl;
    return s_performanceControl;
  }
  if ((offset = p4 - PerformanceCounterBase) < sizeof s_performanceCounters) {
    size = sizeof s_performanceCounters;
    return s_performanceCounters;
  }
  return nullptr;
}

// Cache address arrays: writes go nowhere, reads give 0.
bool CacheArray(uint32_t address) {
  uint32_t top = address >> 24;
  return top == 0xF0 || top == 0xF4;
}

bool StoreQueueRange(uint32_t address) { return (address >> 26) == 0x38; }

// The watchdog's WTCNT and WTCSR take a word write only with their key in the high
// byte (0x5A, 0xA5); the low byte is the value.
constexpr uint32_t WatchdogCounterOffset = 0x08, WatchdogControlOffset = 0x0C;

}  // namespace

void ClearConsoleStorage() {
  std::memset(s_video, 0, sizeof s_video);
  std::memset(s_asic, 0, sizeof s_asic);
  std::memset(s_g1g2, 0, sizeof s_g1g2);
  std::memset(s_sound, 0, sizeof s_sound);
  std::memset(s_performanceControl, 0, sizeof s_performanceControl);
  std::memset(s_performanceCounters, 0, sizeof s_performanceCounters);
  std::memset(s_storeQueues, 0, sizeof s_storeQueues);
}

bool ConsoleRead(uint32_t address, uint32_t width, uint32_t& value) {
  if (address < 0xE0000000) {
    uint32_t physical = address & 0x1FFFFFFF, offset;
    if ((offset = physical - SystemRamArea) < SystemRamAreaSize) {
      value = Load(MachineMemory.SystemRam, SystemRamSize, offset & (SystemRamSize - 1), width);
      return true;
    }
    if ((offset = physical - VideoRam32Base) < VideoRamSize) {
      value = Load(MachineMemory.VideoRam, VideoRamSize, offset, width);
      return true;
    }
    if ((offset = physical - VideoRam64Base) < VideoRamSize) {
      value = 0;
      for (uint32_t i = 0; i < width && offset + i < VideoRamSize; ++i)
        value |= uint32_t(MachineMemory.VideoRam[VideoRam64Offset(offset + i)]) << (8 * i);
      return true;
    }
    if ((offset = physical - MapleRegisterBase) < MapleRegisterSize) {
      value = Load(MachineMemory.Blocks[BlockMaple], MapleRegisterSize, offset, width);
      return true;
    }
    if (InRegisterRanges(physical)) {
      value = RegisterRead(physical, width);
      return true;
    }
    return false;
  }
  uint32_t offset, size;
  if (StoreQueueRange(address)) {
    value = Load(s_storeQueues, sizeof s_storeQueues, address & 0x3F, width);
    return true;
  }
  if (CacheArray(address)) {
    value = 0;
    return true;
  }
  int block = OnChipBlock(address, offset);
  if (block == BlockScif) {
    value = SerialRead(offset, width);
    return true;
  }
  if (block >= 0) {
    value = Load(MachineMemory.Blocks[block], RegisterBlocks[block].Size, offset, width);
    return true;
  }
  if (uint8_t* scratch = ScratchRange(address, offset, size)) {
    value = Load(scratch, size, offset, width);
    return true;
  }
  return false;
}

uint8_t* ConsoleRegionPointer(uint32_t address, uint32_t size) {
  if (address >= 0xE0000000) return nullptr;
  const uint32_t physical = address & 0x1FFFFFFF;
  uint32_t offset;
  // A range stays inside one copy of system RAM: the copies are not one buffer.
  if ((offset = physical - SystemRamArea) < SystemRamAreaSize) {
    offset &= SystemRamSize - 1;
    return MachineMemory.SystemRam && size <= SystemRamSize - offset
               ? MachineMemory.SystemRam + offset
               : nullptr;
  }
  if ((offset = physical - VideoRam32Base) < VideoRamSize)
    return MachineMemory.VideoRam && size <= VideoRamSize - offset ? MachineMemory.VideoRam + offset
                                                                   : nullptr;
  return nullptr;
}

bool ConsoleWrite(uint32_t address, uint32_t width, uint32_t value) {
  if (address < 0xE0000000) {
    uint32_t physical = address & 0x1FFFFFFF, offset;
    if ((offset = physical - SystemRamArea) < SystemRamAreaSize) {
      Store(MachineMemory.SystemRam, SystemRamSize, offset & (SystemRamSize - 1), width, value);
      return true;
    }
    if ((offset = physical - VideoRam32Base) < VideoRamSize) {
      Store(MachineMemory.VideoRam, VideoRamSize, offset, width, value);
      return true;
    }
    if ((offset = physical - VideoRam64Base) < VideoRamSize) {
      for (uint32_t i = 0; i < width && offset + i < VideoRamSize; ++i)
        MachineMemory.VideoRam[VideoRam64Offset(offset + i)] = uint8_t(value >> (8 * i));
      return true;
    }
    if ((offset = physical - MapleRegisterBase) < MapleRegisterSize) {
      Store(MachineMemory.Blocks[BlockMaple], MapleRegisterSize, offset, width, value);
      StepAttention |= AttentionPeripheral;
      return true;
    }
    if (InRegisterRanges(physical)) {
      RegisterWrite(physical, width, value);
      return true;
    }
    return false;
  }
  uint32_t offset, size;
  if (StoreQueueRange(address)) {
    Store(s_storeQueues, sizeof s_storeQueues, address & 0x3F, width, value);
    return true;
  }
  if (CacheArray(address)) return true;
  int block = OnChipBlock(address, offset);
  if (block == BlockCpg && width == 2 &&
      (offset == WatchdogCounterOffset || offset == WatchdogControlOffset)) {
    uint32_t key = (value >> 8) & 0xFF;
    if (key == 0x5A || key == 0xA5) MachineMemory.Blocks[BlockCpg][offset] = uint8_t(value);
    return true;
  }
  if (block >= 0) {
    Store(MachineMemory.Blocks[block], RegisterBlocks[block].Size, offset, width, value);
    if (block == BlockScif) SerialWrite(offset, width);
    return true;
  }
  if (uint8_t* scratch = ScratchRange(address, offset, size)) {
    Store(scratch, size, offset, width, value);
    return true;
  }
  return false;
}

bool StoreQueueAddress(uint32_t address) { return StoreQueueRange(address); }

void FlushStoreQueue(uint32_t address) {
  uint32_t queue = (address >> 5) & 1;
  uint32_t control;
  std::memcpy(&control, MachineMemory.Blocks[BlockCcn] + 0x38 + 4 * queue, 4);  // QACR0/1
  uint32_t target = ((control >> 2) & 7) << 26 | (address & 0x03FFFFE0);
  const uint8_t* data = s_storeQueues + 32 * queue;
  for (uint32_t i = 0; i < 32; i += 4) {
    uint32_t word;
    std::memcpy(&word, data + i, 4);
    WriteLongWord(target + i, word);
  }
}
