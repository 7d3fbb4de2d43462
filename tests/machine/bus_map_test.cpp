// The slow bus paths with their page map against the same paths decoding every access,
// in both models: the same sequence of reads and writes over the whole address space
// (page edges and region ends above all, accesses that run past a page among them) must
// read the same values, report the same lines, ask for the same attention and leave
// the same memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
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
  // Code marks an earlier test left would make the first run's stores drop their lines.
  std::memset(CodeChunkMarks, 0, sizeof CodeChunkMarks);
  std::memset(CodeLineMarks, 0, sizeof CodeLineMarks);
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
    ASSERT_EQ(BusMapPageKind(false, page), SimpleRule(page << 16))
        << std::hex << "simple page 0x" << page;
    ASSERT_EQ(BusMapPageKind(true, page), ConsoleRule(page << 16))
        << std::hex << "console page 0x" << page;
  }
}

// The routes: each page's accesses reach the routine of the windows in that page alone.
// Every page of both models is tried at its first and last bytes and inside, and the
// windows at their edges under every top nibble; each address is read and written at
// every width and read back, through the page's route and through the whole decode
// (the map off), on a fresh machine each time. Values, the lines' text, the attention
// asked for and the state of blocks, cells and memory must agree.

// Window edges: the first address of a window, its last and the first past it.
constexpr uint32_t kEdges[] = {
    0x00000000, 0x001FFFFF, 0x00200000, 0x0C000000, 0x0CFFFFFF, 0x0D000000, 0x0FFFFFFF, 0x7E000000,
    0x7E001FFF, 0x7E002000, 0xA5000000, 0xA57FFFFF, 0xA5800000, 0x04000000, 0x047FFFFF, 0x04800000,
    0xA0800000, 0xA09FFFFF, 0xA0A00000, 0xA0FFFFFF, 0xA1000000, 0x0F000000, 0x0F00003C, 0x0F00003D,
    0x0F000040, 0x0F0000FF, 0x0F000100, 0x0F800000, 0x0F800048, 0x0F800049, 0x0FA00000, 0x0FA00040,
    0x0FA00041, 0x0FC00000, 0x0FC00008, 0x0FC0000C, 0x0FC00010, 0x0FC00011, 0x0FD00000, 0x0FD0000C,
    0x0FD0000D, 0x0FD80000, 0x0FD8002C, 0x0FD8002D, 0x0FD80030, 0x0FD80031, 0x0FE80000, 0x0FE80024,
    0x0FE80025, 0x0FE80028, 0x0FE80029, 0x0F100000, 0x0F10003F, 0x0F100040, 0xA05F6800, 0xA05F6884,
    0xA05F688C, 0xA05F6900, 0xA05F693C, 0xA05F6940, 0xA05F6C00, 0xA05F6C8F, 0xA05F6C90, 0xA05F6CFF,
    0xA05F6D00, 0xA05F7000, 0xA05F7400, 0xA05F7490, 0xA05F7FFF, 0xA05F8000, 0xA05F8044, 0xA05F80C8,
    0xA05F80D0, 0xA05F80DC, 0xA05F810C, 0xA05F8200, 0xA05F83FC, 0xA05F8400, 0xA05F9FFF, 0xA05FA000,
    0xA0700000, 0xA0707FFF, 0xA0708000, 0xA0702C00, 0xA0710000, 0xA071000B, 0xA071000C, 0xE0000000,
    0xE3FFFFFF, 0xE4000000, 0xF0000000, 0xF0FFFFFF, 0xF4000000, 0xF4FFFFFF, 0xFF200000, 0xFF20002F,
    0xFF200030, 0xFFC80000, 0xFFC8003F, 0xFFC80040, 0xFFE00000, 0xFFE0001F, 0xFFE00020, 0xFFF00000,
    0xFFF00017, 0xFFF00018,
};

// The pages [firstPage, firstPage + pages) at their ends and inside, and the edges in them.
std::vector<uint32_t> RouteAddresses(uint32_t firstPage, uint32_t pages) {
  std::vector<uint32_t> list;
  Random random;
  for (uint32_t page = firstPage; page < firstPage + pages; ++page)
    for (uint32_t offset : {0u, 0xFFFDu, 0xFFFEu, 0xFFFFu, random.Next() & 0xFFFF})
      list.push_back(page << 16 | offset);
  for (uint32_t nibble = 0; nibble < 16; ++nibble)
    for (uint32_t edge : kEdges)
      for (uint32_t step : {0xFFFFFFFFu, 0u, 1u}) {
        uint32_t a = (nibble << 28 | (edge & 0x0FFFFFFF)) + step;
        if ((a >> 16) - firstPage < pages) list.push_back(a);
      }
  return list;
}

uint64_t LinesHash(uint64_t h) {
  for (const std::string& line : PlatformDebugListLines())
    h = Hash(h, line.data(), line.size() + 1);
  PlatformDebugListClear();
  return h;
}

// State the accesses change beside memory: the blocks, the cells, the read phase.
uint64_t SmallStateHash(uint64_t h) {
  for (int id = 0; id < RegisterBlockCount; ++id)
    h = Hash(h, MachineMemory.Blocks[id], RegisterBlocks[id].Size);
  h = Hash(h, MachineMemory.SystemCells, sizeof MachineMemory.SystemCells);
  h = Hash(h, MachineMemory.SystemCellTable, sizeof MachineMemory.SystemCellTable);
  return Hash(h, &MachineMemory.SoundReadPhase, sizeof MachineMemory.SoundReadPhase);
}

// One hash an address of what its accesses did; the last entry is the memory's.
std::vector<uint64_t> RouteTrace(const char* model, bool map,
                                 const std::vector<uint32_t>& addresses) {
  SetUpTestMachine();
  Settings.HardwareModel = model;
  ResetMachine();
  ClearMachineMemory();
  Settings.LimitDebugOutput = 0;  // every line stays in the list until the access is noted
  std::memset(CodeChunkMarks, 0, sizeof CodeChunkMarks);
  std::memset(CodeLineMarks, 0, sizeof CodeLineMarks);
  CpuState.PC = 0x8C010000;
  PlatformDebugListClear();
  std::vector<uint64_t> trace;
  Random random;
  for (uint32_t a : addresses) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto note = [&](uint32_t value) {
      h = Hash(h, &value, sizeof value);
      h = Hash(h, &StepAttention, sizeof StepAttention);
      h = LinesHash(h);
      StepAttention = 0;
    };
    BusMapEnabled = map;
    StepAttention = 0;
    bool clock = IsClock(a);
    note(clock ? 0 : ReadByte(a));
    note(clock ? 0 : ReadWord(a));
    note(clock ? 0 : ReadLongWord(a));
    WriteByte(a, random.Next());
    note(0);
    WriteWord(a, random.Next());
    note(0);
    WriteLongWord(a, random.Next());
    note(0);
    // What the writes left, read by the whole decode in both runs.
    BusMapEnabled = false;
    note(clock ? 0 : ReadLongWord(a & ~3u));
    trace.push_back(SmallStateHash(h));
  }
  trace.push_back(MemoryHash());
  BusMapEnabled = true;
  StepAttention = 0;
  Settings.LimitDebugOutput = 1;
  return trace;
}

// The first address whose accesses differ between the routes and the whole decode, as
// text, or empty.
std::string FirstDifference(const char* model, const std::vector<uint32_t>& addresses) {
  std::vector<uint64_t> decoded = RouteTrace(model, false, addresses);
  std::vector<uint64_t> routed = RouteTrace(model, true, addresses);
  char text[64];
  for (size_t i = 0; i < addresses.size(); ++i)
    if (routed[i] != decoded[i]) {
      std::snprintf(text, sizeof text, "%s 0x%08X", model, addresses[i]);
      return text;
    }
  return routed.back() == decoded.back() ? "" : std::string(model) + " memory";
}

struct ModelCase {
  const char* Model;
  bool Console;
};
constexpr ModelCase kModels[] = {{"Simple", false}, {"Console", true}};

TEST(BusMapRoutes, EveryPageServesAsTheWholeDecode) {
  std::vector<uint32_t> addresses = RouteAddresses(0, 0x10000);
  for (const ModelCase& m : kModels) EXPECT_EQ(FirstDifference(m.Model, addresses), "");
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

TEST(BusMapRoutes, EveryPageHasARouteOfItsOwn) {
  // Route 0 is the whole decode, kept for a page whose windows no route lists.
  for (const ModelCase& m : kModels)
    for (uint32_t page = 0; page < 0x10000; ++page)
      ASSERT_NE(BusMapPageRoute(m.Console, page), 0) << std::hex << m.Model << " page 0x" << page;
}

// A wrong route in one page shows: the comparison above would catch it.
TEST(BusMapRoutes, AWrongRouteIsSeen) {
  struct WrongRoute {
    const char* Model;
    bool Console;
    uint32_t Page, RouteOf;  // the page takes the route of page RouteOf
  };
  const WrongRoute cases[] = {
      {"Simple", false, 0x0FD8, 0x0020},  // the timers reported as unmapped
      {"Simple", false, 0xAFE8, 0x0FD8},  // the serial port served as the timers
      {"Simple", false, 0x0010, 0x0020},  // boot ROM reported as unmapped
      {"Simple", false, 0xA05F, 0xA070},  // Maple lost beside the cells
      {"Console", true, 0xFFD8, 0x1FD8},  // the timers without the console's map
      {"Console", true, 0x005F, 0x0020},  // the console's registers unmapped
      {"Console", true, 0xE000, 0x0000},  // store queues read as boot ROM
  };
  for (const WrongRoute& c : cases) {
    SCOPED_TRACE(c.Page);
    uint8_t right = BusMapPageRoute(c.Console, c.Page);
    SetBusMapPageRoute(c.Console, c.Page, BusMapPageRoute(c.Console, c.RouteOf));
    EXPECT_NE(FirstDifference(c.Model, RouteAddresses(c.Page, 1)), "");
    SetBusMapPageRoute(c.Console, c.Page, right);
    EXPECT_EQ(FirstDifference(c.Model, RouteAddresses(c.Page, 1)), "");
  }
  Settings.HardwareModel = "Simple";
  ResetMachine();
}

}  // namespace
