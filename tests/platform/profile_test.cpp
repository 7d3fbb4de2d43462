// Settings files: reading, whole numbers, and writes that keep the rest of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/temp_dir.h"

namespace {

// Checks how settings files are read and written, each test working in a temporary folder of its
// own. Lookups run as a table of cases against this sample, and writes as a table of file contents
// before and after. The remaining tests cover number parsing, refused input, links, permissions,
// special files, and writers in several threads and processes. Throughout, a write may change or
// add only its own key, and a refused or failed write must leave what is at the path as it was.
const char* const kSampleFile =
    "; Kestrova settings\n"
    "orphan=before any section\n"
    "[Settings]\n"
    "DefaultDir=/home/user/games\n"
    "  BIOSImage  =   /bios/dc.bin   \n"
    ";PluginDir=/commented/out\n"
    "showstatusbar=0\n"
    "Empty=\n"
    "Duplicate=first\n"
    "Duplicate=second\n"
    "Spaced Key = spaced value\n"
    "[ Default ]\n"
    "Scrambled=2\n"
    "[settings]\n"
    "Late=from the second Settings section\n"
    "Duplicate=third\n";

// One lookup in the sample file. A null Default reads as empty text, and Default is returned only
// when the key is not found, not when its value is empty.
struct TextCase {
  const char* Name;
  const char* Section;
  const char* Key;
  const char* Default;
  // Counts a terminator as well, so at most Room - 1 characters come back: 6 cuts the folder to
  // "/home" and 5 cuts "Long title" to "Long". Both 1 and 0 give empty text. The limit applies to
  // the default too.
  size_t Room;
  const char* Expected;
};

class ProfileReadText : public testing::TestWithParam<TextCase> {};

TEST_P(ProfileReadText, FindsTheValue) {
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  WriteBytes(file, kSampleFile);
  const TextCase& c = GetParam();
  EXPECT_EQ(PlatformProfileReadText(file.c_str(), c.Section, c.Key, c.Default, c.Room), c.Expected);
}

// Names match without regard to case or surrounding blanks. Sections of the same name act as one,
// searched from the top: "Late" is found in the second Settings section, while "Duplicate" gives
// "first" although two more follow. A key above the first header cannot be reached, not even with
// an empty section name. The last argument turns Name into part of the test name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadText,
    testing::Values(
        TextCase{"Exact", "Settings", "DefaultDir", "x", 260, "/home/user/games"},
        TextCase{"SectionAndKeyCase", "SETTINGS", "defaultdir", "x", 260, "/home/user/games"},
        TextCase{"KeyWrittenLower", "Settings", "ShowStatusBar", "x", 260, "0"},
        TextCase{"BlanksAroundNameAndValue", "Settings", "BIOSImage", "x", 260, "/bios/dc.bin"},
        TextCase{"BlanksInQuery", " Settings ", " BIOSImage ", "x", 260, "/bios/dc.bin"},
        TextCase{"InnerBlanksKept", "Settings", "Spaced Key", "x", 260, "spaced value"},
        TextCase{"CommentIsNoKey", "Settings", "PluginDir", "/default/plugins", 260,
                 "/default/plugins"},
        TextCase{"EmptyValue", "Settings", "Empty", "x", 260, ""},
        TextCase{"FirstKeyWins", "Settings", "Duplicate", "x", 260, "first"},
        TextCase{"SecondSectionOfSameName", "Settings", "Late", "x", 260,
                 "from the second Settings section"},
        TextCase{"BlanksInSectionHeader", "default", "Scrambled", "x", 260, "2"},
        TextCase{"KeyOfOtherSection", "Default", "DefaultDir", "none", 260, "none"},
        TextCase{"KeyBeforeAnySection", "", "orphan", "none", 260, "none"},
        TextCase{"MissingSection", "Game", "Alttitle", "Title", 260, "Title"},
        TextCase{"NullDefault", "Game", "Alttitle", nullptr, 260, ""},
        TextCase{"ValueCutToRoom", "Settings", "DefaultDir", "x", 6, "/home"},
        TextCase{"DefaultCutToRoom", "Game", "Alttitle", "Long title", 5, "Long"},
        TextCase{"RoomOne", "Settings", "DefaultDir", "x", 1, ""},
        TextCase{"RoomZero", "Settings", "DefaultDir", "x", 0, ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.Name); });

TEST(ProfileRead, MissingFileAndCarriageReturns) {
  TempDir dir;
  std::string missing = dir.File("none.ini");
  EXPECT_EQ(PlatformProfileReadText(missing.c_str(), "Settings", "DefaultDir", "dflt", 260),
            "dflt");
  EXPECT_EQ(PlatformProfileReadInt(missing.c_str(), "Settings", "AutoLoadBootFile", 1), 1);
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(missing));

  std::string dos = dir.File("dos.ini");
  // The carriage return is dropped together with the blank before it, so "C:/Games \r" reads as
  // "C:/Games".
  WriteBytes(dos, "[Settings]\r\nDefaultDir=C:/Games \r\nWindowSizeWidth=800\r\n");
  EXPECT_EQ(PlatformProfileReadText(dos.c_str(), "Settings", "DefaultDir", "", 260), "C:/Games");
  EXPECT_EQ(PlatformProfileReadInt(dos.c_str(), "Settings", "WindowSizeWidth", 640), 800);
}

// Parsing takes an optional sign and then digits up to the first other character, so "12abc" is 12
// and "0x10" is 0. Text without leading digits is 0 and not the default; only an empty value or a
// missing key gives the default. Numbers out of range stop at INT_MAX or INT_MIN instead of
// wrapping.
TEST(ProfileRead, WholeNumbersParseLikeTheHostRoutine) {
  struct Case {
    const char* Value;
    int Expected;
  } cases[] = {
      {"12", 12},
      {"-7", -7},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"-", 0},
      {"0x10", 0},
      {"007", 7},
      {"", 99},
      {"2147483647", INT_MAX},
      {"99999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-99999999999", INT_MIN},
  };
  TempDir dir;
  std::string file = dir.File("ints.ini");
  for (const Case& c : cases) {
    WriteBytes(file, std::string("[Settings]\nValue=") + c.Value + "\n");
    EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", "Value", 99), c.Expected)
        << "value \"" << c.Value << "\"";
  }
  EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", "Missing", -3), -3);
}

// One write, with the exact bytes of the file before and after it, so a change to blanks, comments
// or line ends elsewhere fails the case.
struct WriteCase {
  const char* Name;
  const char* Before;  // null: no file
  const char* Section;
  const char* Key;
  const char* Value;
  const char* After;
};

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

// Each case is checked three ways: the bytes of the file, the value read back through the same
// interface, and the number of entries in the folder, where a forgotten temporary file would make
// two.
TEST_P(ProfileWrite, KeepsEveryOtherLine) {
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  const WriteCase& c = GetParam();
  if (c.Before) WriteBytes(file, c.Before);
  ASSERT_TRUE(PlatformProfileWriteText(file.c_str(), c.Section, c.Key, c.Value));
  EXPECT_EQ(ReadBytes(file), c.After);
  EXPECT_EQ(PlatformProfileReadText(file.c_str(), c.Section, c.Key, "?", 260), c.Value);
  // Nothing but the settings file is left in the folder.
  int entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// A replaced line keeps the key's spelling from the file but loses its blanks: "  showstatusbar =
// 0 " becomes "showstatusbar=1". A new key goes after the last line of its section that is not
// blank, so B lands below ";note" and above the empty line. A missing section is added at the end
// after an empty line. New lines take the file's own line ends, and a last line without one gets
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    testing::Values(
        WriteCase{"CreatesFile", nullptr, "Settings", "ShowStatusBar", "1",
                  "[Settings]\nShowStatusBar=1\n"},
        WriteCase{"ReplacesInPlaceKeepingSpelling",
                  "; comment\n[Settings]\n  showstatusbar = 0 \nDumpOnLimit=1\n[Game]\nX=1\n",
                  "SETTINGS", "ShowStatusBar", "1",
                  "; comment\n[Settings]\nshowstatusbar=1\nDumpOnLimit=1\n[Game]\nX=1\n"},
        WriteCase{"OnlyFirstOfDuplicatesChanges", "[Settings]\nA=1\nA=2\n", "Settings", "a", "3",
                  "[Settings]\nA=3\nA=2\n"},
        WriteCase{"AppendsAtEndOfItsSection", "[Settings]\nA=1\n;note\n\n[Default]\nScrambled=0\n",
                  "Settings", "B", "two",
                  "[Settings]\nA=1\n;note\nB=two\n\n[Default]\nScrambled=0\n"},
        WriteCase{"AppendsToEmptySection", "[Default]\n[Other]\nK=v\n", "default", "Scrambled", "0",
                  "[Default]\nScrambled=0\n[Other]\nK=v\n"},
        WriteCase{"AppendsMissingSection", "[Settings]\nA=1\n", "Default", "Scrambled", "0",
                  "[Settings]\nA=1\n\n[Default]\nScrambled=0\n"},
        WriteCase{"AddsFinalLineEnd", "[Settings]\nA=1", "Settings", "A", "2", "[Settings]\nA=2\n"},
        WriteCase{"KeepsCarriageReturns", "[Settings]\r\nA=1\r\n[X]\r\n", "Settings", "B", "2",
                  "[Settings]\r\nA=1\r\nB=2\r\n[X]\r\n"},
        WriteCase{"EmptyValue", "[Settings]\nA=1\n", "Settings", "A", "", "[Settings]\nA=\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.Name); });

// Each of these would be read back as something else. A line feed or carriage return would start a
// new line, "=" in a key would end the key early, "]" would close the section header, and a
// leading ";" would turn the line into a comment. Empty names are refused as well.
TEST(ProfileWrite, RefusesTextThatWouldAddLines) {
  struct Case {
    const char* Section;
    const char* Key;
    const char* Value;
  } cases[] = {
      {"Settings", "BIOSImage", "/x\n[Evil]\nKey=1"},
      {"Settings", "BIOSImage", "/x\rShowStatusBar=0"},
      {"Settings", "Key\nInjected", "1"},
      {"Settings\n[Evil", "Key", "1"},
      {"Settings", "Key=Other", "1"},
      {"Sett]ings", "Key", "1"},
      {"Settings", "", "1"},
      {"", "Key", "1"},
      {"Settings", ";Key", "1"},
  };
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  const std::string before = "[Settings]\nBIOSImage=/bios/dc.bin\n";
  WriteBytes(file, before);
  for (const Case& c : cases) {
    EXPECT_FALSE(PlatformProfileWriteText(file.c_str(), c.Section, c.Key, c.Value))
        << c.Section << " / " << c.Key << " / " << c.Value;
    // Compared after each case, so a failure points to the input that changed the file.
    EXPECT_EQ(ReadBytes(file), before);
  }
}

TEST(ProfileWrite, FailuresLeaveTheFileAlone) {
  TempDir dir;
  // A settings path that is a folder: nothing may replace it.
  std::string folder = dir.File("Kestrova.ini");
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(PlatformProfileWriteText(folder.c_str(), "Settings", "A", "1"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // The parent folder does not exist, which counts as a failed write, as does a null path below.
  std::string nowhere = dir.File("missing/Kestrova.ini");
  EXPECT_FALSE(PlatformProfileWriteText(nowhere.c_str(), "Settings", "A", "1"));
  EXPECT_FALSE(PlatformProfileWriteText(nullptr, "Settings", "A", "1"));
}

TEST(ProfileWrite, KeepsPermissionsAndWritesThroughLinks) {
  TempDir dir;
  std::string file = dir.File("real.ini");
  std::string link = dir.File("Kestrova.ini");
  WriteBytes(file, "[Settings]\nA=1\n");
  // Set explicitly because the mode of a newly created file depends on the umask. A write that
  // puts a new file in place of the old one has to carry this mode over.
  chmod(file.c_str(), 0640);
  std::filesystem::create_symlink(file, link);

  ASSERT_TRUE(PlatformProfileWriteText(link.c_str(), "Settings", "A", "2"));
  // Replacing the path that was given would turn the link into an ordinary file and leave real.ini
  // with A=1. The link must remain and its target must hold the new value.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(file), "[Settings]\nA=2\n");
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A write reads the whole file, changes one line and puts everything back. If two threads
// overlapped, the later one would restore a copy without the other's new key. The file does not
// exist at first, so the threads also compete to create it. Results are not checked inside the
// threads; a failed write shows up below as a key that reads 0.
TEST(ProfileWrite, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  auto writer = [&](const char* prefix) {
    for (int i = 0; i < 40; ++i) {
      std::string key = prefix + std::to_string(i);
      PlatformProfileWriteText(file.c_str(), "Settings", key.c_str(), "1");
    }
  };
  std::thread a(writer, "A"), b(writer, "B");
  a.join();
  b.join();
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < 40; ++i) {
      std::string key = prefix + std::to_string(i);
      EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", key.c_str(), 0), 1) << key;
    }
  }
}

}  // namespace

namespace {

// A FIFO without a writer and a device read as a missing file would (every default)
// and are never written; a blocking open would hang here.
TEST(ProfileSpecialFiles, ReadAsMissingAndNeverWritten) {
  TempDir dir;
  std::string fifo = dir.File("Kestrova.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero never reaches an end of file, so reading until the end would not finish, and it
  // accepts any write, so only the false result shows that it was refused.
  for (const std::string& file : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(PlatformProfileReadText(file.c_str(), "Settings", "A", "default", 260), "default");
    EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", "A", 7), 7);
    EXPECT_FALSE(PlatformProfileWriteText(file.c_str(), "Settings", "A", "1"));
  }
  struct stat info;
  // Looks at the path itself to show that no ordinary file has taken the place of the FIFO.
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file without write permission keeps its bytes and mode, even for root, whom the
// system would let write it.
TEST(ProfileWrite, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  WriteBytes(file, "[Settings]\nA=1\n");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);

  // Covers both kinds of write: A replaces an existing line, B would add a new one.
  EXPECT_FALSE(PlatformProfileWriteText(file.c_str(), "Settings", "A", "2"));
  EXPECT_FALSE(PlatformProfileWriteText(file.c_str(), "Settings", "B", "3"));
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(ReadBytes(file), "[Settings]\nA=1\n");
  EXPECT_EQ(after.st_mode & 07777, 0444u);
  // A new file renamed over the old one could have the same bytes and mode, but not the same inode
  // number while the old one existed.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1)
      << "a temporary file was left behind";
}

// Writers in separate processes (two emulator windows, or the emulator and a script):
// each read-modify-write holds the file's lock and reads the file again under it, so
// every process's last value of its own key survives.
TEST(ProfileWrite, WritersInSeveralProcessesLoseNoUpdate) {
  TempDir dir;
  std::string file = dir.File("Kestrova.ini");
  WriteBytes(file, "[Settings]\nShared=0\n");
  constexpr int processes = 4, writes = 150;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child runs only this block and leaves through _exit, so it neither goes on with the
    // parent's tests nor flushes output buffers copied from the parent. Its exit status is the
    // only report it makes, since an expectation failing in the child would not reach the parent.
    if (child == 0) {
      std::string key = "Key" + std::to_string(p);
      int failed = 0;
      for (int i = 1; i <= writes; ++i) {
        std::string value = std::to_string(i);
        // Adds 1 for each failed write and carries on, so a single failure is enough to make the
        // exit status 1.
        failed += !PlatformProfileWriteText(file.c_str(), "Settings", key.c_str(), value.c_str());
      }
      bool ok = failed == 0;
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    // All the children must have ended before the file is read. WIFEXITED also rules out a child
    // that was killed by a signal.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  for (int p = 0; p < processes; ++p) {
    std::string key = "Key" + std::to_string(p);
    // Each process counts its own key up to 150, so a lower number means that another process put
    // back an older copy of the file, and -1 that the key was lost.
    EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", key.c_str(), -1), writes) << key;
  }
  // No child writes this key, so it must come through all 600 rewrites unchanged.
  EXPECT_EQ(PlatformProfileReadInt(file.c_str(), "Settings", "Shared", -1), 0);
}

}  // namespace
