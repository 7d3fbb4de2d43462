// LoadBootFile: plain and unscrambled loads, the name test of mode 2, failures.
#include <cstring>
#include <filesystem>

#include "tests/media/media_test.h"

namespace {

// Keeps the latest program in both its plain and its scrambled form, so that after a load a test
// can tell from system RAM whether the file was unscrambled or copied as it stood.
class BootFileTest : public MediaTest {
 protected:
  // A plain program and its scrambled form on disk under `name`.
  std::string WriteScrambled(const std::string& name, size_t size) {
    plain = PatternBytes(size, uint32_t(size) + 11);
    scrambled.resize(size);
    ScrambleBootFile(plain.data(), size, scrambled.data());
    std::string path = TestFile(name);
    WriteTestFile(path, scrambled);
    return path;
  }
  // Compares just bytes.size() bytes from 0x8C010000, the place where a boot file is loaded. It
  // says nothing about RAM beyond them, and an empty vector would match whatever is there.
  bool RamHolds(const std::vector<uint8_t>& bytes) {
    return std::memcmp(Ram(0x8C010000), bytes.data(), bytes.size()) == 0;
  }
  // Each WriteScrambled call replaces both, so they describe the last file written and no earlier
  // one.
  std::vector<uint8_t> plain, scrambled;
};

TEST_F(BootFileTest, PlainLoadPlacesTheFileAndReports) {
  std::vector<uint8_t> bytes = PatternBytes(5000, 1);
  std::string path = TestFile("prog.bin");
  WriteTestFile(path, bytes);
  ASSERT_EQ(LoadBootFile(path.c_str(), ScramblePlain), 1);
  EXPECT_TRUE(RamHolds(bytes));
  EXPECT_EQ(BootFileSize, 5000u);
  EXPECT_EQ(BootFileLoaded, 1u);
  // The whole list is compared, so an added, missing or reordered line fails the test. The leading
  // "!" belongs to the debug line; the status text has the same message without it.
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{
                              "searching for boot file \"" + path + "\"",
                              "loading boot file into system ram...",
                              "!Boot file \"" + path + "\" loaded",
                          }));
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Loading Boot File...",
                                                     "Boot file \"" + path + "\" loaded"}));
}

TEST_F(BootFileTest, UnscrambledLoadReportsBothSteps) {
  // 70000 is not a multiple of 32: 2187 slices take 69984 bytes and leave a tail of 16, so the
  // load has to bring over the unpermuted end as well.
  std::string path = WriteScrambled("game.bin", 70000);
  ASSERT_EQ(LoadBootFile(path.c_str(), ScrambleAlways), 1);
  EXPECT_TRUE(RamHolds(plain));
  EXPECT_EQ(BootFileSize, 70000u);
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{
                              "searching for boot file \"" + path + "\"",
                              "descrambling boot file...",
                              "loading boot file into system ram...",
                              "!Boot file \"" + path + "\" loaded",
                          }));
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"Descrambling Boot File...", "Loading Boot File...",
                                      "Boot file \"" + path + "\" loaded"}));
}

TEST_F(BootFileTest, ModeAndNameDecideWhetherToUnscramble) {
  struct Case {
    const char* file;  // on disk, in the test directory
    int mode;
    bool absolute;
    const char* given;  // the name passed (relative to the test directory when not absolute)
    bool unscrambled;
  } cases[] = {
      {"any.bin", 1, true, "any.bin", true},
      {"any.bin", 0, true, "any.bin", false},
      {"1st_read.bin", 2, true, "1st_read.bin", true},
      {"1St_ReAd.BiN", 2, true, "1St_ReAd.BiN", true},
      {"2ND_READ.BIN", 2, true, "2ND_READ.BIN", false},
      // The header's field: blank-padded, and the file on disk in other letter case.
      {"1st_read.bin", 2, false, "1ST_READ.BIN    ", true},
      {"1st_read.bin", 1, false, "1ST_READ.BIN    ", true},
      {"1ST_READ.BIN", 0, false, "1ST_READ.BIN    ", false},
      {"1ST_READ.BIN", 3, true, "1ST_READ.BIN", false},
      {"1ST_READ.BIN", 5, true, "1ST_READ.BIN", false},
      {"1ST_READ.BIN", -1, true, "1ST_READ.BIN", false},
  };
  std::string saved = PlatformGetWorkingDirectory();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " mode " + std::to_string(c.mode));
    std::string dir = TestFile("case");
    // Some cases have names that differ only in letter case. A file left from an earlier case
    // could then be the one found by a lookup that ignores case.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    // The file on disk is scrambled in every case, so a load without unscrambling must leave the
    // scrambled bytes in RAM, not the plain ones.
    WriteScrambled("case/" + std::string(c.file), 4096 + 64);
    ASSERT_TRUE(PlatformSetWorkingDirectory(dir.c_str()));
    std::string name = c.absolute ? dir + "/" + c.given : c.given;
    int result = LoadBootFile(name.c_str(), c.mode);
    // Restored before the result is checked, because a failing ASSERT_EQ returns at once and would
    // leave later tests running in the case directory.
    PlatformSetWorkingDirectory(saved.c_str());
    ASSERT_EQ(result, 1);
    EXPECT_TRUE(RamHolds(c.unscrambled ? plain : scrambled));
  }
}

// Trailing blanks are ignored, but characters before or after the name are not: "X1ST_READ.BIN"
// and "1ST_READ.BIN.bak" both fail. A directory called 1ST_READ.BIN does not count either.
TEST_F(BootFileTest, NameTestLooksAtTheLastComponentOnly) {
  EXPECT_TRUE(IsFirstReadName("/games/disc/1ST_READ.BIN"));
  EXPECT_TRUE(IsFirstReadName("1st_read.bin  "));
  EXPECT_FALSE(IsFirstReadName("/games/1ST_READ.BIN/other.bin"));
  EXPECT_FALSE(IsFirstReadName("X1ST_READ.BIN"));
  EXPECT_FALSE(IsFirstReadName("1ST_READ.BIN.bak"));
  EXPECT_FALSE(IsFirstReadName(""));
}

TEST_F(BootFileTest, MissingFileReportsAndChangesNothing) {
  // A fill other than zero makes untouched RAM distinguishable from RAM that was cleared.
  std::memset(Ram(0x8C010000), 0x42, 64);
  std::string name = TestFile("absent.bin");
  EXPECT_EQ(LoadBootFile(name.c_str(), ScrambleAlways), 0);
  // Unscrambling was asked for, yet no "descrambling" line appears: the file has to be found
  // before that step is announced.
  EXPECT_EQ(DebugLines(), (std::vector<std::string>{
                              "searching for boot file \"" + name + "\"",
                              "@boot file '" + name + "' could not found",
                          }));
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "File I/O Error");
  // The box shows the debug line's text without its leading "@".
  EXPECT_EQ(boxes[0].Text, "boot file '" + name + "' could not found");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop | MessageBoxOk);
  EXPECT_TRUE(StatusTexts().empty());
  EXPECT_EQ(BootFileLoaded, 0u);
  EXPECT_EQ(BootFileSize, 0u);
  EXPECT_EQ(*Ram(0x8C010000), 0x42);
}

// The header's name comes from the disc: it is looked for in the IP.BIN's folder
// (letter case aside) and nowhere else. Names that would reach another file are
// reported as not found, even when that file exists.
TEST_F(BootFileTest, HeaderNameIsConfinedToTheIpBinFolder) {
  std::filesystem::create_directories(TestFile("disc/sub"));
  // This path is passed on, but no file is written there, so the lookup may depend on the folder
  // alone and not on an existing IP.BIN.
  std::string ipBin = TestFile("disc/IP.BIN");
  std::vector<uint8_t> game = PatternBytes(300, 5), secret = PatternBytes(300, 6);
  WriteTestFile(TestFile("disc/GAME.BIN"), game);
  WriteTestFile(TestFile("disc/sub/GAME.BIN"), secret);
  WriteTestFile(TestFile("secret"), secret);
  // The first name, "../secret" and "sub/GAME.BIN" lead to files that do exist here, so their
  // rejection cannot come from a missing file. The rest cover an absolute path elsewhere,
  // directory names and names that are empty once the blanks are gone.
  const std::string outside[] = {
      TestFile("secret"), "/etc/passwd", "../secret", "sub/GAME.BIN", "..", ".", "", "    ",
  };
  for (const std::string& name : outside) {
    SCOPED_TRACE(name);
    // Debug lines and message boxes pile up across calls, while the checks below expect those of
    // one call.
    PlatformDebugListClear();
    HeadlessClearMessageBoxes();
    std::memset(Ram(0x8C010000), 0x42, 300);
    EXPECT_EQ(LoadHeaderBootFile(ipBin.c_str(), name.c_str(), ScramblePlain), 0);
    EXPECT_EQ(DebugLines(), (std::vector<std::string>{
                                "searching for boot file \"" + name + "\"",
                                "@boot file '" + name + "' could not found",
                            }));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].Text, "boot file '" + name + "' could not found");
    EXPECT_EQ(*Ram(0x8C010000), 0x42);
  }
  EXPECT_EQ(BootFileLoaded, 0u);

  // The blanks and the letter case are set aside to find GAME.BIN, but the report quotes the name
  // exactly as it was given.
  ASSERT_EQ(LoadHeaderBootFile(ipBin.c_str(), "game.bin        ", ScramblePlain), 1);
  EXPECT_TRUE(RamHolds(game));
  EXPECT_TRUE(DebugListContains("!Boot file \"game.bin        \" loaded"));
}

TEST_F(BootFileTest, FilesLargerThanSystemRamAreCutAtItsEnd) {
  // This is 131,112 bytes more than fits, and not a multiple of 32.
  const size_t size = BootFileCapacity + 0x20000 + 40;
  std::vector<uint8_t> bytes = PatternBytes(size, 77);
  std::string path = TestFile("huge.bin");
  WriteTestFile(path, bytes);

  ASSERT_EQ(LoadBootFile(path.c_str(), ScramblePlain), 1);
  // The size reported is what was placed in RAM, not the length of the file.
  EXPECT_EQ(BootFileSize, BootFileCapacity);
  EXPECT_TRUE(RamHolds(std::vector<uint8_t>(bytes.begin(), bytes.begin() + BootFileCapacity)));
  EXPECT_TRUE(AnyDebugLineStartsWith("@boot file is larger than system RAM"));

  // The expected bytes come from unscrambling the whole file and cutting afterwards. Cutting first
  // could give another result, because a slice's place depends on the total size: slice 1 lands in
  // slot 3 of a 128-byte file but in slot 5 of a 256-byte one.
  std::vector<uint8_t> whole(size);
  DescrambleBootFile(bytes.data(), size, whole.data(), size);
  ASSERT_EQ(LoadBootFile(path.c_str(), ScrambleAlways), 1);
  EXPECT_EQ(BootFileSize, BootFileCapacity);
  EXPECT_TRUE(RamHolds(std::vector<uint8_t>(whole.begin(), whole.begin() + BootFileCapacity)));
}

}  // namespace
