// The slow bus paths with their page map against the same paths decoding every access,
// in both models: the same sequence of reads and writes over the whole address space
// (page edges and region ends above all, accesses that run past a page among them) must
// read the same values, report the same lines, ask for the same attention and leave
// the same memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

struct Random {
  uint64_t State = 0xD1B54A32D192ED03ull;
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return uint32_t(State >> 16);
  }
};

// Region ends under every top nibble join the random addresses.
std::vector<uint32_t> Addresses() {
  const uint32_t edges[] = {0x0C000000, 0x0CFFFFFC, 0x0D000000, 0x0FFFFFFC, 0x05000000, 0x057FFFFC,
                            0x05800000, 0x04000000, 0x00800000, 0x009FFFFC, 0x00A00000, 0x0E000000,
                            0x0000FFFC, 0x0C00FFFE, 0x0FD00000, 0x0FD80000};
  std::vector<uint32_t> list;
  for (uint32_t nibble = 0; nibble < 16; ++nibble)
    for (uint32_t edge : edges)
      for (uint32_t step : {0u, 1u, 2u, 3u}) list.push_back(nibble << 28 | (edge + step));
  Random random;
  const uint32_t pageOffsets[] = {0, 0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC, 0xFFF8};
  for (int i = 0; i < 40000; ++i) {
    uint32_t a = random.Next() << 16;
    uint32_t pick = random.Next() % 8;
    a |= pick < 6 ? pageOffsets[pick] : random.Next() & 0xFFFF;
    list.push_back(a);
  }
  return list;
}

// The console's clock counts host seconds: the two runs could see different ones.
bool IsClock(uint32_t address) { return ((address & 0x1FFFFFFF) - 0x00710000) < 0x10; }

uint64_t Hash(uint64_t h, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

uint64_t MemoryHash() {
  uint64_t h = 0xCBF29CE484222325ull;
  h = Hash(h, MachineMemory.SystemRam, SystemRamSize);
  h = Hash(h, MachineMemory.VideoRam, VideoRamSize);
  h = Hash(h, MachineMemory.SoundRam, SoundRamSize);
  h = Hash(h, MachineMemory.CacheRam, CacheRamSize);
  h = Hash(h, MachineMemory.BootRom, BootRomSize);
  for (int id = 0; id < RegisterBlockCount; ++id)
    h = Hash(h, MachineMemory.Blocks[id], RegisterBlocks[id].Size);
  h = Hash(h, MachineMemory.SystemCells, sizeof MachineMemory.SystemCells);
  return Hash(h, MachineMemory.SystemCellTable, sizeof MachineMemory.SystemCellTable);
}

// Each access: what it read (or wrote), the lines it reported, the attention it set.
std::vector<uint32_t> Trace(const char* model, bool map, const std::vector<uint32_t>& addresses) {
  SetUpTestMachine();
  Settings.HardwareModel = model;
  ResetMachine();
  ClearMachineMemory();
  CpuState.PC = 0x8C010000;
  PlatformDebugListClear();
  BusMapEnabled = map;
  std::vector<uint32_t> trace;
  Random random;
  for (uint32_t a : addresses) {
    uint32_t kind = random.Next() % 6, value = random.Next();
    StepAttention = 0;
    switch (kind) {
      case 0: trace.push_back(IsClock(a) ? 0 : ReadByte(a)); break;
      case 1: trace.push_back(IsClock(a) ? 0 : ReadWord(a)); break;
      case 2: trace.push_back(IsClock(a) ? 0 : ReadLongWord(a)); break;
      case 3: WriteByte(a, value); break;
      case 4: WriteWord(a, value); break;
      default: WriteLongWord(a, value); break;
    }
    if (kind >= 3) trace.push_back(value);
    trace.push_back(uint32_t(PlatformDebugListCount()));
    trace.push_back(StepAttention);
    PlatformDebugListClear();
  }
  uint64_t h = MemoryHash();
  trace.push_back(uint32_t(h));
  trace.push_back(uint32_t(h >> 32));
  BusMapEnabled = true;
  StepAttention = 0;
  return trace;
}

TEST(BusMap, ServesEveryAccessAsTheFullDecodeDoes) {
  std::vector<uint32_t> addresses = Addresses();
  for (const char* model : {"Simple", "Console"}) {
    SCOPED_TRACE(model);
    std::vector<uint32_t> decoded = Trace(model, false, addresses);
    std::vector<uint32_t> mapped = Trace(model, true, addresses);
    ASSERT_EQ(mapped.size(), decoded.size());
    for (size_t i = 0; i + 2 < mapped.size(); i += 3) {
      ASSERT_EQ(mapped[i], decoded[i]) << std::hex << "access at 0x" << addresses[i / 3];
      ASSERT_EQ(mapped[i + 1], decoded[i + 1]) << std::hex << "lines at 0x" << addresses[i / 3];
      ASSERT_EQ(mapped[i + 2], decoded[i + 2]) << std::hex << "attention at 0x" << addresses[i / 3];
    }
    EXPECT_EQ(mapped.back(), decoded.back()) << "memory differs";
    EXPECT_EQ(mapped[mapped.size() - 2], decoded[decoded.size() - 2]) << "memory differs";
  }
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

// The map's rule stated page by page, from each page's first address: the map, filled
// range by range, must give the same kind for all 65,536 pages of both models.
uint8_t SimpleRule(uint32_t address) {
  if ((address & 0x0FFFFFFF) - SystemRamBase < SystemRamSize) return 1;
  if (address - VideoRamBase < VideoRamSize) return 2;
  if (address - SoundRamBase < SoundRamSize) return 4;
  return 0;
}

uint8_t ConsoleRule(uint32_t address) {
  if ((address & 0x0FFFFFFF) - SystemRamBase < SystemRamSize) return 1;
  uint32_t low = address & 0x0FFF0000;
  if (low == 0x0FD00000 || low == 0x0FD80000) return 0;  // interrupt controller, timers
  if (address < 0xE0000000) {
    uint32_t physical = address & 0x1FFFFFFF;
    if (physical - 0x0C000000 < 0x04000000) return 1;
    if (physical - 0x05000000 < VideoRamSize) return 3;
  }
  if (address - SoundRamBase < SoundRamSize) return 4;
  return 0;
}

TEST(BusMap, EveryPageHasTheKindOfItsRule) {
  for (uint32_t page = 0; page < 0x10000; ++page) {
    ASSERT_EQ(BusMapPageKind(false, page), SimpleRule(page << 16)) << std::hex << "simple page 0x" << page;
    ASSERT_EQ(BusMapPageKind(true, page), ConsoleRule(page << 16)) << std::hex << "console page 0x" << page;
  }
}

}  // namespace
