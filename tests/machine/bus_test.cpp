// The bus windows, cells and unmapped-access reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

// Builds the line an unserved access is expected to leave in the debug list. The PC is taken from
// CpuState when this runs, not when the access ran, so a test must not change CpuState.PC between
// the access and the comparison.
std::string Uma(const char* routine, uint32_t address) {
  char text[100];
  std::snprintf(text, sizeof text, "UMA: %s(): PC: 0x%08X Addr: 0x%08X", routine, CpuState.PC,
                address);
  return text;
}

// Gives each test a fixed PC, which the expected lines quote, and an empty debug list. The list is
// cleared last so that lines left by the set-up are not counted as bus reports.
class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    CpuState.PC = 0x8C010000;
    PlatformDebugListClear();
  }
  // Counts the lines since the last clear, whatever their text; the tests take 0 as "the access
  // was served".
  int Lines() { return PlatformDebugListCount(); }
};

enum Width { B, W, L };
struct WindowCase {
  const char* Name;
  Width Size;
  uint32_t Address;
  bool Mapped;
};

uint32_t Read(Width w, uint32_t a) {
  return w == B ? ReadByte(a) : w == W ? ReadWord(a) : ReadLongWord(a);
}
void Write(Width w, uint32_t a, uint32_t v) {
  if (w == B)
    WriteByte(a, v);
  else if (w == W)
    WriteWord(a, v);
  else
    WriteLongWord(a, v);
}

// Which routine serves which window: a write then a read of the same width must come
// back where both directions are served, and each unserved access is reported.
TEST_F(Bus, ReadWindowsOfEachRoutine) {
  // Mapped means only that no line is reported; the value read is dropped. The windows are those
  // of the simple model: console_bus_test.cpp expects the console model to serve some accesses
  // refused here, such as video RAM by byte. Width matters as much as address: offset 0x30 of the
  // TMU is served by byte but not by long word, whose last served offset here is 0x2C.
  const WindowCase reads[] = {
      {"system RAM, top nibble ignored", L, 0x1C000100, true},
      {"cache RAM first 8 KB", B, 0x7E001FFF, true},
      {"cache RAM past 8 KB", B, 0x7E002000, false},
      {"video RAM by byte", B, 0xA5000000, false},
      {"video RAM by word", W, 0xA5000000, true},
      {"video RAM under another nibble", L, 0x85000000, false},
      {"TMU last byte offset", B, 0xFFD80030, true},
      {"TMU long at 0x30", L, 0xFFD80030, false},
      {"TMU long at 0x2C", L, 0x1FD8002C, true},
      {"SCIF byte 0x28", B, 0xFFE80028, true},
      {"SCIF word 0x28", W, 0xFFE80028, false},
      {"SCI has no window", B, 0xFFE00000, false},
      {"BSC by byte", B, 0xFF800000, false},
      {"BSC by word", W, 0xFF800048, true},
      {"CCN by long", L, 0xFF00003C, true},
      {"CCN by word", W, 0xFF000000, false},
      {"DMAC long 0x40", L, 0xFFA00040, true},
      {"DMAC long 0x44", L, 0xFFA00044, false},
      {"CPG read", W, 0xFFC00000, false},
      {"INTC read", W, 0xFFD00000, false},
      {"Maple long 0x90", L, 0xA05F6C90, true},
      {"Maple long 0x94", L, 0xA05F6C94, false},
      {"Maple under another nibble", L, 0x005F6C00, false},
      {"sound RAM by word", W, 0xA0800000, false},
      {"Display Mode Config is write-only", L, 0xA05F8044, false},
      {"Video Config reads back", L, 0xA05F80D0, true},
      {"table 0xA05F8200 is write-only", L, 0xA05F8200, false},
  };
  for (const WindowCase& c : reads) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case, since the counts below are per access.
    PlatformDebugListClear();
    Read(c.Size, c.Address);
    const char* routine = c.Size == B ? "ReadByte" : c.Size == W ? "ReadWord" : "ReadLongWord";
    if (c.Mapped) {
      EXPECT_EQ(Lines(), 0);
    } else {
      // An assertion that ends the test, because the next line indexes the first entry and an
      // empty list has none.
      ASSERT_EQ(Lines(), 1);
      EXPECT_EQ(PlatformDebugListLines()[0], Uma(routine, c.Address));
    }
  }
}

TEST_F(Bus, WriteWindowsOfEachRoutine) {
  // The write windows differ from the read windows, so neither table can be derived from the
  // other. TMU byte 0x30 is served for reads but reported for writes, while INTC and CPG by word
  // are served for writes and reported for reads. The silent window takes long writes without a
  // report up to 0xA0FFFFFC.
  const WindowCase writes[] = {
      {"system RAM", B, 0xAC000000, true},
      {"video RAM by byte", B, 0xA5000000, false},
      {"video RAM by word", W, 0xA57FFFFE, true},
      {"boot ROM", B, 0xA0000000, false},
      {"boot ROM by long", L, 0x80000000, false},
      {"TMU byte 0x2C", B, 0xFFD8002C, true},
      {"TMU byte 0x30", B, 0xFFD80030, false},
      {"CCN by byte", B, 0xFF000000, false},
      {"CCN by word", W, 0xFF00003C, true},
      {"INTC by word", W, 0xFFD0000C, true},
      {"INTC by long", L, 0xFFD00000, false},
      {"CPG by word", W, 0xFFC00010, true},
      {"CPG by long", L, 0xFFC00000, false},
      {"SCIF by long", L, 0xFFE80000, false},
      {"Maple by word", W, 0xA05F6C00, false},
      {"sound RAM by long", L, 0xA09FFFFC, true},
      {"sound RAM by word", W, 0xA0800000, false},
      {"silent window", L, 0xA0A00010, true},
      {"silent window end", L, 0xA0FFFFFC, true},
      {"past the silent window", L, 0xA1000000, false},
      {"read-only cell 0xA05F688C", L, 0xA05F688C, false},
      {"stored cell 0xA05F8040", L, 0xA05F8040, true},
      {"stored table end", L, 0xA05F83FC, true},
      {"no cell at 0xA05F8044 by word", W, 0xA05F8044, false},
  };
  for (const WindowCase& c : writes) {
    SCOPED_TRACE(c.Name);
    PlatformDebugListClear();
    Write(c.Size, c.Address, 0x12345678);
    const char* routine = c.Size == B ? "WriteByte" : c.Size == W ? "WriteWord" : "WriteLongWord";
    if (c.Mapped) {
      EXPECT_EQ(Lines(), 0);
    } else {
      ASSERT_EQ(Lines(), 1);
      EXPECT_EQ(PlatformDebugListLines()[0], Uma(routine, c.Address));
    }
  }
}

TEST_F(Bus, SystemRamMirrorsAndLittleEndian) {
  // Stored as the bytes 44 33 22 11 from offset 0x10. The word at offset 0x12 is therefore 0x1122
  // and the byte at 0x10 is 0x44, whichever top nibble the address carries.
  WriteLongWord(0x8C000010, 0x11223344);
  EXPECT_EQ(ReadLongWord(0x0C000010), 0x11223344u);
  EXPECT_EQ(ReadLongWord(0xAC000010), 0x11223344u);
  EXPECT_EQ(ReadWord(0x1C000012), 0x1122u);
  EXPECT_EQ(ReadByte(0xEC000010), 0x44u);
  EXPECT_EQ(MachineMemory.SystemRam[0x10], 0x44);
}

TEST_F(Bus, BootRomReadsOnlyWithBios) {
  // The ROM is filled through its buffer because a bus write does not reach it, as the last check
  // of this test shows.
  MachineMemory.BootRom[0] = 0x34;
  MachineMemory.BootRom[1] = 0x12;
  // Without a BIOS the window still counts as served: it reads 0 and no line is reported.
  EXPECT_EQ(ReadWord(0xA0000000), 0u);
  EXPECT_EQ(Lines(), 0);
  BiosLoaded = 1;
  EXPECT_EQ(ReadWord(0xA0000000), 0x1234u);
  EXPECT_EQ(ReadByte(0x80000001), 0x12u);
  WriteByte(0xA0000000, 0xFF);
  EXPECT_EQ(MachineMemory.BootRom[0], 0x34);
  BiosLoaded = 0;
}

TEST_F(Bus, SoundReadPhaseCycles) {
  WriteLongWord(0xA0800000, 0xDEADBEEF);
  // Long reads here return a repeating 0, 3, 1 and not the memory's contents. The first expected
  // value is 0, so the cycle must be at its start; one more read of this address before the loop
  // would shift the whole sequence.
  const uint32_t expected[] = {0, 3, 1, 0, 3};
  for (uint32_t e : expected) EXPECT_EQ(ReadLongWord(0xA0812344), e);
  EXPECT_EQ(MachineMemory.SoundRam[0], 0xEF);
}

TEST_F(Bus, WriteOnlyCellsHoldTheirValue) {
  WriteLongWord(0xA05F8050, 0x00200000);
  EXPECT_EQ(ReadLongWord(0xA05F8050), 0u);
  // The bus reads 0 from this cell, so the stored value has to be checked through the accessor.
  EXPECT_EQ(VideoBaseOffset1Cell(), 0x00200000u);
  WriteLongWord(0xA05F80D0, 0x55);
  EXPECT_EQ(ReadLongWord(0xA05F80D0), 0x55u);
  WriteLongWord(0xA0702C00, 7);
  EXPECT_EQ(ReadLongWord(0xA0702C00), 7u);
  EXPECT_EQ(ReadLongWord(0xA05F688C), 0xFFFFFFFFu);
  EXPECT_EQ(ReadLongWord(0xA05F8000), 0u);
  WriteLongWord(0xA05F8204, 9);
  EXPECT_EQ(*SystemRegisterCell(0xA05F8204), 9u);
}

TEST_F(Bus, BscWordWriteZeroExtends) {
  // All ones first, so an upper half left alone would show as 0xFFFF1234 instead of 0x00001234.
  WriteLongWord(0xFF800004, 0xFFFFFFFF);
  WriteWord(0xFF800004, 0x1234);
  EXPECT_EQ(ReadLongWord(0xFF800004), 0x00001234u);
  WriteLongWord(0xFFD80008, 0xAABBCCDD);
  WriteWord(0xFFD80008, 0x1234);  // other blocks transfer their own width
  EXPECT_EQ(ReadLongWord(0xFFD80008), 0xAABB1234u);
}

// Accesses straddling the end of a buffer stay inside it (checked by the sanitizers).
TEST_F(Bus, StraddlingAccessesStayInside) {
  // Boot ROM reads give 0 unless this is set, which would hide the marker byte. The masks with
  // 0xFF keep only the byte inside the buffer; the bytes past its end are left unspecified.
  BiosLoaded = 1;
  MachineMemory.BootRom[BootRomSize - 1] = 0xAB;
  EXPECT_EQ(ReadLongWord(0x001FFFFF) & 0xFF, 0xABu);
  BiosLoaded = 0;
  MachineMemory.SystemRam[SystemRamSize - 1] = 0xCD;
  EXPECT_EQ(ReadLongWord(0x8CFFFFFF) & 0xFF, 0xCDu);
  EXPECT_EQ(ReadWord(0x8CFFFFFF) & 0xFF, 0xCDu);
  // Two bytes fit: 0x44 goes to the last byte but one and 0x33 to the last. The video RAM write
  // below starts three bytes before the end, so its last byte is 0x22.
  WriteLongWord(0x8CFFFFFE, 0x11223344);
  EXPECT_EQ(MachineMemory.SystemRam[SystemRamSize - 1], 0x33);
  WriteLongWord(0xA57FFFFD, 0x11223344);
  EXPECT_EQ(ReadWord(0xA57FFFFF) & 0xFF, 0x22u);
  WriteLongWord(0xA09FFFFF, 0x11223344);
  EXPECT_EQ(MachineMemory.SoundRam[SoundRamSize - 1], 0x44);
  WriteLongWord(0x7E001FFF, 0x11223344);
  EXPECT_EQ(ReadByte(0x7E001FFF), 0x44u);
  // The start address decides whether an access is served; running past the end adds no report.
  EXPECT_EQ(Lines(), 0);
}

TEST_F(Bus, RegionPointerCoversWholeRangesOnly) {
  EXPECT_EQ(RegionPointer(0x8C000000, 16), MachineMemory.SystemRam);
  // These 16 bytes end exactly at the end of system RAM; with 17 the range crosses it and the
  // result is null, not a shortened range.
  EXPECT_EQ(RegionPointer(0x0CFFFFF0, 16), MachineMemory.SystemRam + 0xFFFFF0);
  EXPECT_EQ(RegionPointer(0x0CFFFFF0, 17), nullptr);
  EXPECT_EQ(RegionPointer(0xA5000000, VideoRamSize), MachineMemory.VideoRam);
  EXPECT_EQ(RegionPointer(0x85000000, 4), nullptr);
  EXPECT_EQ(RegionPointer(0xA0000000, 4), MachineMemory.BootRom);
  // The pointer reaches the second 8 KB of cache RAM, which ReadByte reports as unmapped.
  EXPECT_EQ(RegionPointer(0x7E003FFC, 4), MachineMemory.CacheRam + 0x3FFC);
  EXPECT_EQ(RegionPointer(0xFFD80000, 4), nullptr);
}

TEST(MachineAllocation, FirstFailureStopsWithItsMessage) {
  SetUpTestMachine();
  // Already allocated buffers are kept; the failing one is freed for the test.
  std::free(MachineMemory.VideoRam);
  // Must be null after the free: buffers that are still set are kept, so a stale pointer would be
  // taken for a live buffer.
  MachineMemory.VideoRam = nullptr;
  FailMachineAllocationAt = 4;
  HeadlessClearMessageBoxes();
  EXPECT_FALSE(AllocateMachineMemory());
  // Turned off before the second AllocateMachineMemory call, which has to succeed and give video
  // RAM a buffer again for later tests.
  FailMachineAllocationAt = -1;
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Memory Error");
  EXPECT_EQ(boxes[0].Text, "Failed to allocate Memory for Video RAM");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop);
  // The buffers kept from before are cleared as well as the new one.
  MachineMemory.SystemRam[0x1234] = 0x5A;
  MachineMemory.Blocks[BlockTmu][4] = 0x5A;
  EXPECT_TRUE(AllocateMachineMemory());
  EXPECT_TRUE(DebugListContains("zeroing memory..."));
  EXPECT_TRUE(DebugListContains("!memory initialised"));
  EXPECT_EQ(MachineMemory.SystemRam[0x1234], 0);
  EXPECT_EQ(MachineMemory.Blocks[BlockTmu][4], 0);
  // The last byte shows that clearing covers the new buffer to its end.
  EXPECT_EQ(MachineMemory.VideoRam[VideoRamSize - 1], 0);
}

}  // namespace

namespace {

// The unmapped-access line is composed by hand: every hex digit in both fields, as
// printf writes them.
TEST_F(Bus, UnmappedAccessLinesShowEveryDigitAsPrintfDoes) {
  // Across the first two cases each field shows all sixteen hex digits; the third adds a PC of 0,
  // which must be padded to eight digits. The addresses must be unmapped both for a long read and
  // for a byte write, as each case expects two lines.
  struct Case {
    uint32_t Pc, Address;
  } cases[] = {{0x01234567, 0x89ABCDEF}, {0xFEDCBA98, 0x76543210}, {0, 0x3FFFFFFC}};
  for (const Case& c : cases) {
    CpuState.PC = c.Pc;
    PlatformDebugListClear();
    ReadLongWord(c.Address);
    WriteByte(c.Address, 0);
    std::vector<std::string> lines = PlatformDebugListLines();
    ASSERT_EQ(lines.size(), 2u) << std::hex << c.Address;
    EXPECT_EQ(lines[0], Uma("ReadLongWord", c.Address));
    EXPECT_EQ(lines[1], Uma("WriteByte", c.Address));
  }
}

}  // namespace
