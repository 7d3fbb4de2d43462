// ServiceBiosCall: the GD-ROM family against an ISO image made by xorriso, the misc
// family and the invalid selectors.
#include <cstring>

#include "cpu/cpu_state.h"
#include "tests/media/media_test.h"

namespace {

constexpr uint32_t kBlock = 0x8C0F0000;  // parameter block
constexpr uint32_t kDest = 0x8C200000;

// The selectors go in both as registers and as arguments, while r4 and r5 reach the service
// through the registers only. R0 is left alone, so a test can preset it and see whether the
// service wrote it.
void Call(uint32_t r6, uint32_t r7, uint32_t r4 = 0, uint32_t r5 = 0) {
  Reg(4) = r4;
  Reg(5) = r5;
  Reg(6) = r6;
  Reg(7) = r7;
  ServiceBiosCall(r6, r7);
}
// r6 = 0 selects the GD-ROM family; r7 then picks the service, such as 0 to queue a command and 2
// to carry it out.
void Gd(uint32_t r7, uint32_t r4 = 0, uint32_t r5 = 0) { Call(0, r7, r4, r5); }

// What the words mean depends on the request. A read takes start, count and destination, the table
// of contents takes its buffer from the second word, and the data type service uses the first to
// tell a query from a setting.
void SetBlock(uint32_t a, uint32_t b, uint32_t c, uint32_t d = 0) {
  WriteLongWord(kBlock, a);
  WriteLongWord(kBlock + 4, b);
  WriteLongWord(kBlock + 8, c);
  WriteLongWord(kBlock + 12, d);
}

class GdromTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    iso = ReadTestFile(MEDIA_TEST_ISO);
    // The tests compare RAM with image data as far as sector 17, so a shorter image would make
    // them read past the vector's end.
    ASSERT_GT(iso.size(), 20u * 2048);
  }
  void LoadTestIso() {
    ASSERT_EQ(LoadIsoImage(MEDIA_TEST_ISO), 1);
    PlatformDebugListClear();
  }
  // Queues a read and carries it out.
  void Read(uint32_t start, uint32_t count, uint32_t dest) {
    SetBlock(start, count, dest);
    Gd(0, GdCommandReadSectors, kBlock);
    // A failed ASSERT in a helper leaves only the helper: the read is then not carried out, but
    // the calling test goes on.
    ASSERT_EQ(Reg(0), 1u);
    Gd(2);
  }
  bool RamIs(uint32_t address, const uint8_t* bytes, size_t size) {
    return std::memcmp(Ram(address), bytes, size) == 0;
  }
  bool RamIsZero(uint32_t address, size_t size) {
    const uint8_t* p = Ram(address);
    return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
  }
  std::vector<uint8_t> iso;
};

TEST_F(GdromTest, ReadSectorsCopiesFromDiscAddress150OnAndRepeats) {
  LoadTestIso();
  // The read uses the first three words; the odd value in the fourth must make no difference.
  SetBlock(150, 1, kDest, 0xDEADBEEF);
  Gd(0, 16, kBlock);
  EXPECT_EQ(Reg(0), 1u);
  EXPECT_EQ(PendingDiscCommand.Code, 16u);
  // The pending command holds the address of the block. The words in it are read when the command
  // is carried out, so they must stay in place until then.
  EXPECT_EQ(PendingDiscCommand.ParameterBlock, kBlock);
  Gd(2);
  EXPECT_TRUE(RamIs(kDest, iso.data(), 2048));
  EXPECT_EQ(DebugLines(),
            (std::vector<std::string>{"info: gdGdcReqCmd(16, 8c0f0000)",
                                      "$gdGdcExecServer(void) !param address=H'8C0F0000"}));

  // Every further gdGdcExecServer carries the same command out again.
  std::memset(Ram(kDest), 0, 2048);
  Gd(2);
  EXPECT_TRUE(RamIs(kDest, iso.data(), 2048));

  // Disc address 166 is image bytes 32,768 on: the primary volume descriptor.
  Read(166, 2, 0xAC300000);  // any mirror of system RAM
  EXPECT_TRUE(RamIs(0x8C300000, iso.data() + 32768, 4096));
  EXPECT_EQ(std::memcmp(Ram(0x8C300000) + 1, "CD001", 5), 0);
  // In an ISO 9660 primary volume descriptor the volume name is at byte 40, 32 characters padded
  // with blanks.
  EXPECT_EQ(std::memcmp(Ram(0x8C300000) + 40, "KESTROVA_TEST_DISC              ", 32), 0);
}

TEST_F(GdromTest, UnknownCommandKeepsThePendingOneAndR0) {
  LoadTestIso();
  Read(160, 1, kDest);
  // A marker value: an unknown command must not put an answer in R0.
  Reg(0) = 0x1234;
  PlatformDebugListClear();
  Gd(0, 17, 0x8C0E0000);
  EXPECT_EQ(Reg(0), 0x1234u);
  EXPECT_EQ(PendingDiscCommand.Code, 16u);
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{"info: gdGdcReqCmd(17, 8c0e0000)",
                                                    "@Unknown GDR command request (17)"}));
  std::memset(Ram(kDest), 0, 2048);
  Gd(2);
  // The earlier request is still pending, so disc address 160 is read again: 160 - 150 = sector 10
  // of the image.
  EXPECT_TRUE(RamIs(kDest, iso.data() + 10 * 2048, 2048));
}

TEST_F(GdromTest, CountsBelowOneReadNothing) {
  LoadTestIso();
  // The count is taken as signed: 0xFFFFFFFF is -1 and 0x80000000 is the lowest negative number,
  // so neither is a huge read.
  for (uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    std::memset(Ram(kDest), 0x6B, 2048);
    Read(150, count, kDest);
    EXPECT_EQ(*Ram(kDest), 0x6B) << count;
  }
}

TEST_F(GdromTest, WithoutAnImageEachSectorIsReportedAndLeftAlone) {
  std::memset(Ram(kDest), 0x6B, 3 * 2048);
  Read(150, 3, kDest);
  std::vector<std::string> lines =
      DebugLinesFrom("$gdGdcExecServer(void) !param address=H'8C0F0000");
  EXPECT_EQ(lines, (std::vector<std::string>{"$gdGdcExecServer(void) !param address=H'8C0F0000",
                                             "@Only filesystem from an ISO image is supported",
                                             "@Only filesystem from an ISO image is supported",
                                             "@Only filesystem from an ISO image is supported"}));
  // The last byte of the third sector; without an image the destination is not even zeroed.
  EXPECT_EQ(*Ram(kDest + 3 * 2048 - 1), 0x6B);
}

TEST_F(GdromTest, ReadsOutsideTheImageGiveZeros) {
  // An image of one and a half sectors.
  std::vector<uint8_t> small = PatternBytes(3072, 6);
  WriteTestFile(TestFile("small.iso"), small);
  ASSERT_EQ(LoadIsoImage(TestFile("small.iso").c_str()), 1);

  // One sector more than the read covers, so that writing too far would show.
  std::memset(Ram(kDest), 0x6B, 5 * 2048);
  // Sector by sector this gives 2048 zeros, 2048 image bytes, 1024 image bytes followed by 1024
  // zeros, and 2048 zeros.
  Read(149, 4, kDest);  // below 150, sector 0, the partial sector 1, past the end
  EXPECT_TRUE(RamIsZero(kDest, 2048));
  EXPECT_TRUE(RamIs(kDest + 2048, small.data(), 3072));
  EXPECT_TRUE(RamIsZero(kDest + 2048 + 3072, 1024 + 2048));
  EXPECT_EQ(*Ram(kDest + 4 * 2048), 0x6B);
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM read from disc address 149 reaches outside"));

  Read(0xFFFFFFFF, 2, kDest);  // disc addresses do not wrap around
  // The second of these sectors held image data from the read above, so the zeros there were
  // written by this read.
  EXPECT_TRUE(RamIsZero(kDest, 4096));
}

TEST_F(GdromTest, DestinationsOutsideSystemRamAreSkipped) {
  LoadTestIso();
  // Two sectors fit below the end of system RAM, the third would not.
  Read(150, 3, 0x8CFFF000);
  EXPECT_TRUE(RamIs(0x8CFFF000, iso.data(), 4096));
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM read to 0x8D000000 is outside system RAM"));

  PlatformDebugListClear();
  Read(150, 1, 0xA5000000);  // video RAM: not written
  EXPECT_EQ(MachineMemory.VideoRam[0], 0);
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM read to 0xA5000000 is outside system RAM"));

  // A huge count stops where system RAM ends.
  PlatformDebugListClear();
  // The copy passes over the parameter block itself, 0xF0000 bytes or 480 sectors in. Start, count
  // and destination must therefore be taken from the block before copying begins.
  Read(150, 0x7FFFFFFF, 0x8C000000);
  EXPECT_TRUE(RamIs(0x8C000000, iso.data(), iso.size()));
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM read to 0x8D000000 is outside system RAM"));
}

TEST_F(GdromTest, TableOfContentsWritesThreeWordsOnly) {
  const uint32_t buf = 0x8C100000;
  // The table is 408 bytes, or 102 words. The fill shows which are left alone: only words 0, 99
  // and 100 are written, and their neighbours are checked.
  std::memset(Ram(buf), 0xCC, 408);
  SetBlock(0, buf, 0);
  Gd(0, 19, kBlock);
  EXPECT_EQ(Reg(0), 1u);
  Gd(2);
  // The low part, 0x96, is 150, the disc address of the image's first sector.
  EXPECT_EQ(ReadLongWord(buf), 0x40000096u);
  EXPECT_EQ(ReadLongWord(buf + 396), 0x00010000u);
  EXPECT_EQ(ReadLongWord(buf + 400), 0x00010000u);
  EXPECT_EQ(ReadLongWord(buf + 4), 0xCCCCCCCCu);
  EXPECT_EQ(ReadLongWord(buf + 392), 0xCCCCCCCCu);
  EXPECT_EQ(ReadLongWord(buf + 404), 0xCCCCCCCCu);

  // A table that would run past the end of system RAM is not written.
  WriteLongWord(kBlock + 4, 0x8CFFFF00);
  // No new request is needed, because the pending one looks at the changed block again. From
  // 0x8CFFFF00 only 256 of the 408 bytes would fit, and then not even the first word is written.
  Gd(2);
  EXPECT_EQ(ReadLongWord(0x8CFFFF00), 0u);
  EXPECT_TRUE(AnyDebugLineStartsWith("@GD-ROM table of contents at 0x8CFFFF00 is outside"));
}

TEST_F(GdromTest, StatusResetAndAbortServices) {
  // 77 is a marker that none of these services returns, so it tells a service that answers in R0
  // from one that leaves it alone.
  Reg(0) = 77;
  Gd(4, 0x8C0F0000);
  EXPECT_EQ(ReadLongWord(0x8C0F0000), 2u);
  EXPECT_EQ(ReadLongWord(0x8C0F0004), 16u);
  EXPECT_EQ(Reg(0), 0u);

  WriteLongWord(0x8C0E0000, 0xABCDEF01);
  Gd(1, 1, 0x8C0E0000);
  EXPECT_EQ(Reg(0), 2u);
  // The command status is given in R0 only; the memory that r5 points to keeps its value.
  EXPECT_EQ(ReadLongWord(0x8C0E0000), 0xABCDEF01u);

  Gd(0, 24, kBlock);
  Reg(0) = 77;
  Gd(8, 1);
  EXPECT_EQ(Reg(0), 1u);
  Reg(0) = 77;
  Gd(3);
  Gd(9);
  Gd(2);  // command 24: nothing
  EXPECT_EQ(Reg(0), 77u);
  // Neither the reset nor the init service drops the pending command.
  EXPECT_EQ(PendingDiscCommand.Code, 24u);
  EXPECT_EQ(
      DebugLines(),
      (std::vector<std::string>{
          "info: gdGdcGetDrvStat(8c0f0000)", "info: gdGdcGetCmdStat(1, 8c0e0000)",
          "info: gdGdcReqCmd(24, 8c0f0000)", "info: gdGdcReadAbort(1)", "info: gdGdcInitSystem",
          "info: gdGdcReset(void)", "$gdGdcExecServer(void) !param address=H'8C0F0000"}));
}

TEST_F(GdromTest, ChangeDataTypeAnswersQueriesAndOnlyWarnsOnSettings) {
  // A first word of 1 asks for the current settings, which are written over the other three words.
  // With 0, as in the cases below, the block is input and stays unchanged.
  SetBlock(1, 0, 0, 0);
  Reg(0) = 5;
  Gd(10, kBlock);
  EXPECT_EQ(ReadLongWord(kBlock + 4), 8192u);
  EXPECT_EQ(ReadLongWord(kBlock + 8), 1024u);
  EXPECT_EQ(ReadLongWord(kBlock + 12), 2048u);
  EXPECT_EQ(Reg(0), 0u);

  struct Case {
    uint32_t mode, size;
    std::vector<std::string> warnings;
  } cases[] = {
      {1024, 2048, {}},
      {1024, 2352, {"@only 2048 sector size supported"}},
      {1025, 2048, {"@only Mode1 supported"}},
      {0, 0, {"@only Mode1 supported", "@only 2048 sector size supported"}},
  };
  for (const Case& c : cases) {
    // 0x99 in the second word must bring no warning of its own and must still be there afterwards.
    SetBlock(0, 0x99, c.mode, c.size);
    PlatformDebugListClear();
    Reg(0) = 5;
    Gd(10, kBlock);
    std::vector<std::string> expected = {"info: gdGdcChangeDataType(8c0f0000)"};
    // When both values are unsupported, the mode warning comes before the size warning. The
    // service still answers 0 in R0.
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(DebugLines(), expected);
    EXPECT_EQ(ReadLongWord(kBlock + 4), 0x99u);
    EXPECT_EQ(ReadLongWord(kBlock + 8), c.mode);
    EXPECT_EQ(Reg(0), 0u);
  }
}

TEST_F(GdromTest, InvalidSelectorsOnlyReport) {
  struct Case {
    uint32_t r6, r7;
    const char* line;
  } cases[] = {
      {0, 5, "@Unknown GD-ROM Syscall r7 value (5)"},
      {0, 6, "@Unknown GD-ROM Syscall r7 value (6)"},
      {0, 7, "@Unknown GD-ROM Syscall r7 value (7)"},
      {0, 11, "@Unknown GD-ROM Syscall r7 value (11)"},
      {0, 0xFFFFFFFF, "@Unknown GD-ROM Syscall r7 value (-1)"},
      {0xFFFFFFFF, 0, "@Misc Syscalls not handled"},
      {1, 0, "@Invalid r6 value (1) for misc/gd syscall"},
      {0x80000000, 2, "@Invalid r6 value (-2147483648) for misc/gd syscall"},
  };
  for (const Case& c : cases) {
    PlatformDebugListClear();
    // Together with r6 = 0 and r7 = 0 these would make a valid read request, so a selector taken
    // for that one would leave code 16 pending.
    Reg(4) = 16;
    Reg(5) = kBlock;
    Reg(6) = c.r6;
    Reg(7) = c.r7;
    // The whole CPU record is compared, so an invalid selector may not change any register, R0
    // included.
    CpuStateRecord before = CpuState;
    ServiceBiosCall(c.r6, c.r7);
    EXPECT_EQ(DebugLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(std::memcmp(&before, &CpuState, sizeof before), 0) << c.line;
    EXPECT_EQ(PendingDiscCommand.Code, 0u);
  }
}

TEST_F(GdromTest, TheStepHandsR6AndR7OverAt0x8C001000) {
  // These selectors bring a single report and need no disc image or parameter block.
  Reg(6) = 1;
  Reg(7) = 0;
  CpuState.PC = 0x8C001000;
  StepInstruction();
  EXPECT_TRUE(DebugListContains("@Invalid r6 value (1) for misc/gd syscall"));
  EXPECT_EQ(CpuState.PC, 0x8C001002u);  // the NOP ran
}

#ifdef MEDIA_GDROM_PROGRAM
// A compiled SH-4 program reads the disc's descriptor, directory and a file through
// the vector at 0x8C0000BC, started the way a disc starts: IP.BIN bootstrap first,
// then the scrambled boot file 1ST_READ.BIN.
TEST_F(GdromTest, CompiledProgramReadsTheDiscThroughTheBiosVector) {
  std::vector<uint8_t> program = ReadTestFile(MEDIA_GDROM_PROGRAM);
  ASSERT_FALSE(program.empty());
  std::vector<uint8_t> scrambled(program.size());
  ScrambleBootFile(program.data(), program.size(), scrambled.data());
  WriteTestFile(TestFile("1ST_READ.BIN"), scrambled);
  std::vector<uint8_t> ipbin;
  std::string error;
  ASSERT_TRUE(BuildIpBin(IpBinBuildFields{}, ipbin, error)) << error;
  WriteTestFile(TestFile("IP.BIN"), ipbin);

  // This has to come before LoadBootFile, which is given the boot file name from the header filled
  // in here.
  ASSERT_EQ(LoadIpBin(TestFile("IP.BIN").c_str()), 1);
  std::string saved = PlatformGetWorkingDirectory();
  // The header holds a bare file name, so it is looked up in the working directory. The old
  // directory is put back before the result is checked, since a failed check leaves the test at
  // once.
  ASSERT_TRUE(PlatformSetWorkingDirectory(TestDirectory().c_str()));
  int loaded = LoadBootFile(IpBinHeader.bootFileName, ScrambleByName);
  PlatformSetWorkingDirectory(saved.c_str());
  ASSERT_EQ(loaded, 1);
  ASSERT_TRUE(DebugListContains("descrambling boot file..."));
  ASSERT_EQ(LoadIsoImage(MEDIA_TEST_ISO), 1);
  CpuState.PC = IpBinStartAddress;

  // The instruction limit keeps a program that never exits from hanging the test.
  ASSERT_TRUE(RunUntilProgramExit(5000000));
  EXPECT_EQ(Reg(0), 0u) << "first failed check";
  // The program leaves its findings here: the volume name in the first 32 bytes, the file's size
  // at 36 and the start of its text at 40.
  const uint8_t* results = Ram(0x8C800000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(results), 32),
            "KESTROVA_TEST_DISC              ");
  uint32_t size;
  std::memcpy(&size, results + 36, 4);
  // Compared with the README.TXT in the source tree, so the text can grow or shrink without a
  // change here, as long as its first 16 characters stay and the image is made from the same file.
  EXPECT_EQ(size,
            ReadTestFile(std::string(KESTROVA_SOURCE_DIR) + "/tests/media/disc/README.TXT").size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(results + 40), 16), "Kestrova test di");
  EXPECT_TRUE(AnyDebugLineStartsWith("info: gdGdcReqCmd(19, "));
  EXPECT_TRUE(AnyDebugLineStartsWith("info: gdGdcReqCmd(16, "));
}
#endif

}  // namespace
