// ELF programs: a compiled one placed as objcopy would flatten it, a built one with
// segments in system RAM and video RAM, and every header fault rejected with nothing
// placed.
#include "media/elf_loader.h"

#include <cstring>

#include "cpu/cpu_state.h"
#include "tests/media/media_test.h"
#include "tests/support/elf_builder.h"

namespace {

using namespace test_elf;

// Adds nothing to MediaTest; it only gives these tests a suite name of their own.
class ElfLoader : public MediaTest {};

TEST_F(ElfLoader, PlacesSegmentsZeroFillsAndStartsAtTheEntry) {
  // Covers the 0x40 bytes of the first segment and 4 more, so the checks can see both the zero
  // fill and the point where it stops.
  std::memset(Ram(0x8C010000), 0xEE, 0x44);
  // Each entry gives type, address, file bytes and memory bytes. Type 1 is loaded and the type 4
  // entry is passed over, which leaves two segments. The entry point lies 4 bytes into the first
  // segment, so a PC taken from the segment's address would be noticed.
  auto file =
      BuildElf({{1, 0x8C010000, 0x10, 0x40}, {4, 0, 0, 0}, {1, 0xA5000100, 8, 8}}, 0x8C010004);
  std::string path = TestFile("prog.elf");
  WriteTestFile(path, file);
  ASSERT_EQ(LoadElfProgram(path.c_str()), 1);
  EXPECT_EQ(CpuState.PC, 0x8C010004u);
  EXPECT_EQ(ReadByte(0x8C010000), 0xA0);
  EXPECT_EQ(ReadByte(0x8C01000F), 0xAF);
  EXPECT_EQ(ReadLongWord(0x8C010010), 0u);  // memory size past the file bytes is zeroed
  EXPECT_EQ(ReadLongWord(0x8C01003C), 0u);
  EXPECT_EQ(ReadByte(0x8C010040), 0xEE);
  // The segment's address 0xA5000100 is offset 0x100 in video RAM. Its first byte is 0xA2 where
  // the first segment began with 0xA0, which shows that the data came from the third entry.
  EXPECT_EQ(MachineMemory.VideoRam[0x100], 0xA2);
  EXPECT_EQ(LoadedElfProgram.Segments.size(), 2u);
  EXPECT_TRUE(LoadedElfProgram.Symbols.empty());
  EXPECT_EQ(ElfLoaded, 1u);
}

#ifdef MEDIA_GDROM_ELF
TEST_F(ElfLoader, ACompiledProgramLandsAsItsFlatCopyAndKeepsItsSymbols) {
  ASSERT_EQ(LoadElfProgram(MEDIA_GDROM_ELF), 1);
  const std::vector<uint8_t> flat = ReadTestFile(MEDIA_GDROM_PROGRAM);
  // With an empty flat file the comparison below would cover no bytes and pass.
  ASSERT_FALSE(flat.empty());
  EXPECT_EQ(std::memcmp(Ram(0x8C010000), flat.data(), flat.size()), 0);
  EXPECT_EQ(CpuState.PC, 0x8C010000u);
  const ElfSymbolRecord* main = FindElfSymbol("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Type, 2);  // a function
  EXPECT_GT(main->Value, 0x8C010000u);
  ASSERT_NE(FindElfSymbol("_start"), nullptr);
  EXPECT_EQ(FindElfSymbol("_start")->Value, 0x8C010000u);
}
#endif

TEST_F(ElfLoader, RejectsBadFilesWithTheReasonAndPlacesNothing) {
  const auto good = BuildElf({{1, 0x8C010000, 0x10, 0x10}}, 0x8C010000);
  struct Case {
    const char* Reason;
    std::vector<uint8_t> File;
  };
  // Changes a copy, so each case starts from the same valid file and differs from it only in the
  // fields it names.
  auto with = [&good](auto change) {
    auto f = good;
    change(f);
    return f;
  };
  // The offsets are those of the 32-bit ELF layout: the program header starts at 52, with the
  // address at +8 and the memory size at +20. For the range checks, 0x8CFFFFF8 + 0x10 ends at
  // 0x8D000008, 8 bytes past system RAM.
  const Case cases[] = {
      {"not an ELF file", with([](auto& f) { f[1] = 'X'; })},
      {"the file ends inside the ELF header",
       std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"not a 32-bit ELF file (class 2)", with([](auto& f) { f[4] = 2; })},
      {"not a little-endian ELF file (data 2)", with([](auto& f) { f[5] = 2; })},
      {"not an SH program (machine 40)", with([](auto& f) { Put16(f, 18, 40); })},
      {"not an executable (type 3)", with([](auto& f) { Put16(f, 16, 3); })},
      {"the file is truncated (program headers)", with([](auto& f) { Put16(f, 44, 900); })},
      {"the file is truncated (segment 0)", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"segment 0 holds more file bytes than memory bytes",
       with([](auto& f) { Put32(f, 52 + 20, 8); })},
      {"segment 0 at 0x80000000 (0x10 bytes) is outside system RAM and video RAM",
       with([](auto& f) { Put32(f, 52 + 8, 0x80000000); })},
      {"segment 0 at 0x8CFFFFF8 (0x10 bytes) is outside system RAM and video RAM",
       with([](auto& f) { Put32(f, 52 + 8, 0x8CFFFFF8); })},
      {"segment 0 at 0xA57FFFF8 (0x10 bytes) is outside system RAM and video RAM",
       with([](auto& f) { Put32(f, 52 + 8, 0xA57FFFF8); })},
      {"no loadable segment", with([](auto& f) { Put32(f, 52, 4); })},
      {"the file is truncated (section headers)", with([](auto& f) {
         // Three section headers of 40 bytes from 0x40 on would end at byte 184, beyond the end of
         // this file. The segment itself is still valid, so this check must come before anything
         // is placed.
         Put32(f, 32, 0x40);
         Put16(f, 46, 40);
         Put16(f, 48, 3);
       })},
  };
  const std::string path = TestFile("bad.elf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    // Run again for each case, since the checks below expect cleared RAM and exactly one message
    // box.
    SetUp();
    // Differs from the entry point in the file, so a PC set before the checks were finished would
    // show.
    CpuState.PC = 0x8C008300;
    WriteTestFile(path, c.File);
    EXPECT_EQ(LoadElfProgram(path.c_str()), 0);
    EXPECT_EQ(CpuState.PC, 0x8C008300u);
    EXPECT_EQ(ReadLongWord(0x8C010000), 0u);
    const std::string line = "*ELF file '" + path + "' not loaded: " + c.Reason;
    EXPECT_TRUE(DebugListContains(line));
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "ELF Error");
    EXPECT_EQ(boxes[0].Text, line.substr(1));
  }
  EXPECT_EQ(LoadElfProgram(TestFile("missing.elf").c_str()), 0);
}

}  // namespace
