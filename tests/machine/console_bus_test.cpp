// The console model's bus beside the simple one: each item behaves as the simple
// map says in the simple model, and as the console does in the console model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

void UseModel(const char* model) {
  SetUpTestMachine();
  Settings.HardwareModel = model;
  ResetMachine();
  CpuState.PC = 0x8C010000;
  PlatformDebugListClear();
}

uint32_t Read(int width, uint32_t a) {
  return width == 1 ? ReadByte(a) : width == 2 ? ReadWord(a) : ReadLongWord(a);
}
void Write(int width, uint32_t a, uint32_t v) {
  if (width == 1)
    WriteByte(a, v);
  else if (width == 2)
    WriteWord(a, v);
  else
    WriteLongWord(a, v);
}

bool AnyUnmappedLine() {
  for (const std::string& line : PlatformDebugListLines())
    if (line.rfind("UMA:", 0) == 0) return true;
  return false;
}

int LinesEqualTo(const std::string& text) {
  int n = 0;
  for (const std::string& line : PlatformDebugListLines()) n += line == text;
  return n;
}

// A write, then a read of the same address and width.
struct WriteReadCase {
  const char* Name;
  int Width;
  uint32_t Address, Value;
  uint32_t Simple;      // what the simple model reads back
  bool SimpleUnmapped;  // and whether it reports an unmapped access
  uint32_t Console;
};
const WriteReadCase kWriteReadCases[] = {
    {"display mode config", 4, 0xA05F8044, 0x00800005, 0, true, 0x00800005},
    {"a video register without a cell", 4, 0xA05F8100, 0x1234, 0, true, 0x1234},
    {"video register by word", 2, 0xA05F80E6, 0xBEEF, 0, true, 0xBEEF},
    {"video ID (read-only)", 4, 0xA05F8000, 5, 0, true, 0x17FD11DB},
    {"video revision", 4, 0xA05F8004, 5, 0, true, 0x11},
    {"G2 FIFO status", 4, 0xA05F688C, 5, 0xFFFFFFFF, true, 0},
    {"system block", 4, 0xA05F6920, 0x0F0F, 0, true, 0x0F0F},
    {"G1 bus", 4, 0xA05F74A0, 0x2A, 0, true, 0x2A},
    {"G2 bus", 4, 0xA05F7890, 0x1B, 0, true, 0x1B},
    {"video RAM byte", 1, 0xA5000001, 0xAB, 0, true, 0xAB},
    {"video RAM under 0x85", 4, 0x85000010, 0x01020304, 0, true, 0x01020304},
    {"video RAM 64-bit view", 4, 0xA4000004, 0x55667788, 0, true, 0x55667788},
    {"system RAM at 0x0D", 4, 0x8D000020, 0xCAFE0001, 0, true, 0xCAFE0001},
    {"system RAM at 0x0F", 1, 0xAF000021, 0x77, 0, true, 0x77},
    {"sound registers", 4, 0xA0700100, 0x3C, 0, true, 0x3C},
    {"INTC IPRB by word", 2, 0xFFD00008, 0x00F0, 0, true, 0x00F0},
    {"UBC BARA", 4, 0xFF200000, 0x8C001000, 0, true, 0x8C001000},
    {"performance control", 2, 0xFF000084, 0x8000, 0, true, 0x8000},
    {"instruction cache array", 4, 0xF0000000, 0x1234, 0, true, 0},
    {"operand cache array", 4, 0xF4001000, 0x1234, 0, true, 0},
    {"DMAC by word", 2, 0xFFA00040, 0x8201, 0, true, 0x8201},
};

TEST(ConsoleBus, EachItemReadsBackInTheConsoleModelOnly) {
  for (const char* model : {"Simple", "Console"}) {
    bool console = model[0] == 'C';
    for (const WriteReadCase& c : kWriteReadCases) {
      SCOPED_TRACE(std::string(model) + ": " + c.Name);
      UseModel(model);
      Write(c.Width, c.Address, c.Value);
      EXPECT_EQ(Read(c.Width, c.Address), console ? c.Console : c.Simple);
      EXPECT_EQ(AnyUnmappedLine(), !console && c.SimpleUnmapped);
    }
  }
}

TEST(ConsoleBus, TheViewsMeetInTheSameBuffers) {
  UseModel("Console");
  // The display reads the cell a program's write reached.
  WriteLongWord(0x805F8050, 0x00200000);
  EXPECT_EQ(VideoBaseOffset1Cell(), 0x00200000u);
  // 64-bit offset o is 32-bit offset (o & 0x7FFFF8) / 2, plus 4 MB for the odd long word.
  const struct {
    uint32_t Offset64, Offset32;
  } views[] = {{0, 0},          {4, 0x400000},        {8, 4},
               {0xC, 0x400004}, {0x7FFFF8, 0x3FFFFC}, {0x7FFFFC, 0x7FFFFC}};
  for (const auto& v : views) {
    WriteLongWord(0xA4000000 + v.Offset64, 0xA0000000 | v.Offset64);
    EXPECT_EQ(ReadLongWord(0xA5000000 + v.Offset32), 0xA0000000 | v.Offset64) << v.Offset64;
  }
  // Bytes of the 64-bit view follow their long word.
  WriteByte(0xA4000006, 0x5A);
  EXPECT_EQ(MachineMemory.VideoRam[0x400002], 0x5A);
  // The mirrors of system RAM repeat its 16 MB.
  WriteLongWord(0x0DFFFFFC, 0x11223344);
  EXPECT_EQ(ReadLongWord(0x8CFFFFFC), 0x11223344u);
  EXPECT_EQ(ReadWord(0xAEFFFFFE), 0x1122u);
  // On-chip registers stay on-chip at 0xFF000000; 0x0F000000 is memory.
  WriteLongWord(0xFF000038, 0x10);
  EXPECT_EQ(ReadLongWord(0x1F000038), 0x10u);
  EXPECT_EQ(ReadLongWord(0x0F000038), ReadLongWord(0x8C000038));
  EXPECT_FALSE(AnyUnmappedLine());
}

TEST(ConsoleBus, ClockCountsHostSecondsSince1950AndIgnoresWrites) {
  UseModel("Console");
  WriteLongWord(0xA0710000, 0);
  WriteLongWord(0xA0710008, 1);
  uint32_t high = ReadLongWord(0xA0710000), low = ReadLongWord(0xA0710004);
  EXPECT_LT(high, 0x10000u);
  EXPECT_LT(low, 0x10000u);
  uint32_t host = uint32_t(std::time(nullptr)) + 631152000u;
  EXPECT_LE(host - (high << 16 | low), 2u);
  EXPECT_FALSE(AnyUnmappedLine());
}

TEST(ConsoleBus, WatchdogTakesWordWritesWithTheirKey) {
  UseModel("Console");
  WriteWord(0xFFC00008, 0x5A42);  // WTCNT
  WriteWord(0xFFC0000C, 0x1287);  // WTCSR without its key: refused
  EXPECT_EQ(ReadByte(0xFFC00008), 0x42);
  EXPECT_EQ(ReadByte(0xFFC0000C), 0x00);
}

// PREF @R1 with R1 in the store-queue area, then a PREF elsewhere.
TEST(StoreQueues, PrefWritesTheQueueToTheAreaItsControlNames) {
  for (const char* model : {"Simple", "Console"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    WriteLongWord(0xFF000038, 0x0C);  // QACR0: area 3, system RAM
    WriteLongWord(0xFF00003C, 0x04);  // QACR1: area 1, video RAM
    for (uint32_t i = 0; i < 8; ++i) {
      WriteLongWord(0xE0200000 + 4 * i, 0x10 + i);  // SQ0
      WriteLongWord(0xE1000020 + 4 * i, 0x20 + i);  // SQ1
    }
    std::memset(MachineMemory.SystemRam + 0x200000, 0, 32);
    std::memset(MachineMemory.VideoRam + 0x20, 0, 32);
    CpuState.R[CpuState.RB][1] = 0xE0200000;
    CpuState.R[CpuState.RB][2] = 0xE1000020;
    CpuState.R[CpuState.RB][3] = 0x8C300000;
    LoadProgram(0x8C010000, {0x0183, 0x0283, 0x0383});  // PREF @R1; PREF @R2; PREF @R3
    PlatformDebugListClear();
    StepInstructions(3);
    bool console = model[0] == 'C';
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(ReadLongWord(0x8C200000 + 4 * i), console ? 0x10 + i : 0) << i;
      EXPECT_EQ(ReadLongWord(0xA5000020 + 4 * i), console ? 0x20 + i : 0) << i;
    }
    // Outside the queues (and in the simple model) PREF stays what it was.
    EXPECT_EQ(LinesEqualTo("@Cache instruction PREF called"), console ? 1 : 3);
  }
}

TEST(ConsoleReset, StackAndFontVector) {
  for (const char* model : {"Simple", "Console"}) {
    SCOPED_TRACE(model);
    UseModel(model);
    bool console = model[0] == 'C';
    EXPECT_EQ(CpuState.R[CpuState.RB][15], console ? 0x8C00F400u : 0u);
    // The font vector: R1 = 0 gives the address, 1 (lock) and 2 (unlock) give 0.
    for (uint32_t function : {0u, 1u, 2u}) {
      SCOPED_TRACE(function);
      CpuState.R[CpuState.RB][1] = function;
      CpuState.R[CpuState.RB][0] = 0x55;
      CpuState.PR = 0x8C010100;
      CpuState.PC = ReadLongWord(0x8C0000B4);
      for (int i = 0; i < 8 && CpuState.PC != 0x8C010100; ++i) StepInstruction();
      EXPECT_EQ(CpuState.PC, 0x8C010100u);
      uint32_t expected = function == 0 || !console ? 0xA0100020 : 0;
      EXPECT_EQ(CpuState.R[CpuState.RB][0], expected);
    }
  }
}

// Loaders and viewers reach memory through RegionPointer, which follows the model's map.
TEST(ConsoleBus, RegionPointerFollowsTheModelsMirrors) {
  const struct {
    uint32_t Address, Size;
    int Region;  // 0 none, 1 system RAM, 2 video RAM
    uint32_t Offset;
    bool ConsoleOnly;
  } cases[] = {
      {0x8C000010, 16, 1, 0x10, false},       {0x8D000010, 16, 1, 0x10, true},
      {0xAF800000, 4, 1, 0x800000, true},     {0x0E000000, SystemRamSize, 1, 0, true},
      {0x8DFFFFF0, 17, 0, 0, false},          {0x85000020, 4, 2, 0x20, true},
      {0x05000000, VideoRamSize, 2, 0, true}, {0x857FFFFC, 8, 0, 0, false},
      {0x1D000000, 4, 0, 0, false},
  };
  for (const char* model : {"Simple", "Console"}) {
    UseModel(model);
    const bool console = model[0] == 'C';
    for (const auto& c : cases) {
      char trace[32];
      snprintf(trace, sizeof trace, "%s 0x%08X", model, c.Address);
      SCOPED_TRACE(trace);
      uint8_t* base = c.Region == 1 ? MachineMemory.SystemRam : MachineMemory.VideoRam;
      const bool found = c.Region != 0 && (console || !c.ConsoleOnly);
      EXPECT_EQ(RegionPointer(c.Address, c.Size), found ? base + c.Offset : nullptr);
    }
  }
}

}  // namespace
