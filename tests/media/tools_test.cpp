// The media tools: make-ipbin and scramble-boot-file, run as programs.
#include <cstdlib>
#include <cstring>

#include "cpu/cpu_state.h"
#include "tests/media/media_test.h"

namespace {

// Runs the two command-line tools through the shell and judges them by exit status, by the files
// they write and by what the emulator's own loaders make of those files. Each test builds a
// command line, passes it to RunTool, then reads the output back or hands it to LoadIpBin or
// LoadBootFile. The loaders leave their results in shared state (IpBinHeader, CpuState, emulated
// memory), so a load is asserted before that state is looked at. RunTool discards stderr and
// returns -1 when the shell did not exit normally, which no expected exit code matches.
int RunTool(const std::string& command) {
  int status = std::system((command + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ToolsTest : public MediaTest {};

TEST_F(ToolsTest, MakeIpbinWritesAHeaderThatLoads) {
  std::string out = TestFile("IP.BIN");
  ASSERT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) +
                    " --title 'TOOL MADE' --boot-file GAME.BIN --company 'ME' --disc 1/2"
                    " --product-number T-42 --product-version V2.001 --release-date 20240229 '" +
                    out + "'"),
            0);
  std::vector<uint8_t> image = ReadTestFile(out);
  ASSERT_EQ(image.size(), 32768u);
  ASSERT_EQ(LoadIpBin(out.c_str()), 1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());  // a valid header
  // Boot file name, company and date come back padded with blanks to 16 characters; the version
  // and the two halves of "1/2" come back bare.
  EXPECT_STREQ(IpBinHeader.bootFileName, "GAME.BIN        ");
  EXPECT_STREQ(IpBinHeader.company, "ME              ");
  EXPECT_STREQ(IpBinHeader.discNumber, "1");
  EXPECT_STREQ(IpBinHeader.discCount, "2");
  EXPECT_STREQ(IpBinHeader.productVersion, "V2.001");
  EXPECT_STREQ(IpBinHeader.releaseDate, "20240229        ");
  EXPECT_EQ(std::string(IpBinHeader.checksum), IpBinCheckValue("T-42", "V2.001"));
  EXPECT_EQ(std::string(IpBinHeader.title).substr(0, 10), "TOOL MADE ");
}

TEST_F(ToolsTest, MakeIpbinRefusesBadArguments) {
  std::string out = TestFile("bad.bin");
  // Exit 1 is for a value that cannot be used, here a name of 17 characters for a field of 16;
  // exit 2 is for a malformed command line: an unknown option, an option without its value, or no
  // arguments.
  EXPECT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) + " --boot-file 12345678901234567 " + out), 1);
  EXPECT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) + " --size 100 " + out), 1);
  EXPECT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) + " --colour red " + out), 2);
  EXPECT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) + " --title"), 2);
  EXPECT_EQ(RunTool(std::string(MAKE_IPBIN_PATH)), 2);
  EXPECT_TRUE(ReadTestFile(out).empty());
}

TEST_F(ToolsTest, CheckValueIsTheCrcOfProductNumberAndVersion) {
  // CRC-16/CCITT (initial 0xFFFF) of "T0000     V1.000", worked out by hand.
  uint32_t n = 0xFFFF;
  // The product number is padded to 10 characters before the version follows. Bits shifted above
  // bit 15 stay in n but never move down again, so masking once at the end is enough.
  for (unsigned char c : std::string("T0000     V1.000")) {
    n ^= uint32_t(c) << 8;
    for (int b = 0; b < 8; ++b) n = (n & 0x8000) ? (n << 1) ^ 0x1021 : n << 1;
  }
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X", n & 0xFFFF);
  EXPECT_EQ(IpBinCheckValue("T0000", "V1.000"), expected);
  EXPECT_NE(IpBinCheckValue("T0000", "V1.000"), IpBinCheckValue("T0001", "V1.000"));
}

// The bootstrap at 0x8C008300 jumps to the boot file, which here exits with 42.
TEST_F(ToolsTest, BootstrapStartsTheBootFile) {
  std::string ipbin = TestFile("IP.BIN");
  ASSERT_EQ(RunTool(std::string(MAKE_IPBIN_PATH) + " " + ipbin), 0);
  ASSERT_EQ(LoadIpBin(ipbin.c_str()), 1);
  // mov #42,r0; mov.l @(4,pc),r1; jmp @r1; nop; .long 0xAC00E0B2
  std::vector<uint8_t> boot = {0x2A, 0xE0, 0x01, 0xD1, 0x2B, 0x41,
                               0x09, 0x00, 0xB2, 0xE0, 0x00, 0xAC};
  // The address constant must stay at offset 8: the load at offset 2 takes (2 + 4) rounded down to
  // 4, plus 4. The nop before it fills the delay slot of the jump.
  WriteTestFile(TestFile("boot.bin"), boot);
  ASSERT_EQ(LoadBootFile(TestFile("boot.bin").c_str(), ScramblePlain), 1);
  CpuState.PC = IpBinStartAddress;
  ASSERT_TRUE(RunUntilProgramExit(1000));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

TEST_F(ToolsTest, ScrambleBootFileRoundTripsThroughTheLoader) {
  std::vector<uint8_t> plain = PatternBytes(0x200000 + 0x40000 + 77, 21);
  std::string in = TestFile("plain.bin"), scrambled = TestFile("scrambled.bin"),
              back = TestFile("back.bin");
  WriteTestFile(in, plain);
  ASSERT_EQ(RunTool(std::string(SCRAMBLE_BOOT_FILE_PATH) + " " + in + " " + scrambled), 0);
  std::vector<uint8_t> s = ReadTestFile(scrambled);
  ASSERT_EQ(s.size(), plain.size());
  // Without this check, a tool and a loader that both left the bytes unchanged would pass.
  EXPECT_NE(s, plain);

  ASSERT_EQ(LoadBootFile(scrambled.c_str(), ScrambleAlways), 1);
  EXPECT_EQ(std::memcmp(Ram(0x8C010000), plain.data(), plain.size()), 0);

  ASSERT_EQ(
      RunTool(std::string(SCRAMBLE_BOOT_FILE_PATH) + " --unscramble " + scrambled + " " + back), 0);
  EXPECT_EQ(ReadTestFile(back), plain);
  EXPECT_EQ(RunTool(std::string(SCRAMBLE_BOOT_FILE_PATH) + " " + in), 2);
  EXPECT_EQ(RunTool(std::string(SCRAMBLE_BOOT_FILE_PATH) + " " + TestFile("none.bin") + " " + back),
            1);
}

}  // namespace
