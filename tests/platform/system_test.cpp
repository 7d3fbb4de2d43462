// Files and the host's name rules, threads, time and dynamic libraries.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/platform.h"
#include "tests/platform/temp_dir.h"

namespace {

// Runs the test inside a fresh directory and goes back afterwards.
class InTempDir : public testing::Test {
 protected:
  // The old directory is read first, because the working directory belongs to the whole process
  // and later tests would otherwise start inside a deleted folder.
  void SetUp() override {
    previous_ = PlatformGetWorkingDirectory();
    ASSERT_TRUE(PlatformSetWorkingDirectory(dir_.Path().c_str()));
  }
  // Runs before dir_ is destroyed, so the process has left the directory by the time it is
  // removed.
  void TearDown() override { PlatformSetWorkingDirectory(previous_.c_str()); }
  TempDir dir_;
  std::string previous_;
};

// Each part of the path is matched against the disk without regard to case and comes back in the
// disk's spelling. If one part is missing, the whole name comes back as given, less its trailing
// blanks: "game/missing/1ST_READ.BIN " keeps its small "game" although "Game" exists.
TEST_F(InTempDir, NamesResolveWithoutRegardToCaseOrTrailingBlanks) {
  std::filesystem::create_directories("Game/Data");
  WriteBytes("Game/Data/1ST_READ.BIN", "boot");
  WriteBytes("IP.BIN", "ip");
  std::string absolute = dir_.File("Game/Data/1ST_READ.BIN");

  struct Case {
    std::string Name, Expected;
  } cases[] = {
      {"IP.BIN", "IP.BIN"},
      {"ip.bin", "IP.BIN"},
      {"IP.BIN   ", "IP.BIN"},
      {"1st_read.bin", "1st_read.bin"},  // not in this folder: the name, unchanged
      {"game/data/1st_read.bin  ", "Game/Data/1ST_READ.BIN"},
      {"./GAME/Data/1st_Read.Bin", "./Game/Data/1ST_READ.BIN"},
      {"game//data/1ST_READ.BIN", "Game/Data/1ST_READ.BIN"},
      {"game/missing/1ST_READ.BIN ", "game/missing/1ST_READ.BIN"},
      {dir_.File("GAME/DATA/1st_read.bin"), absolute},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformResolveFileName(c.Name.c_str()), c.Expected) << c.Name;
  }
  EXPECT_EQ(PlatformResolveFileName(nullptr), "");

  std::vector<uint8_t> bytes;
  // Reading applies the same name rules, so callers need not resolve a name first.
  ASSERT_TRUE(PlatformReadWholeFile("game/DATA/1st_read.bin ", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "boot");
}

TEST_F(InTempDir, ReadingFiles) {
  WriteBytes("data.bin", std::string("\x01\x02\x03\x04\x05", 5));
  PlatformFile* file = PlatformOpenFileForReading("DATA.BIN");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(PlatformFileSize(file), 5);
  uint8_t buffer[8] = {};
  EXPECT_EQ(PlatformReadFile(file, buffer, 3), 3u);
  EXPECT_EQ(buffer[2], 3);
  // Five bytes less the three already read leave two. A short count is no error, and zero marks
  // the end of the file.
  EXPECT_EQ(PlatformReadFile(file, buffer, 8), 2u);
  EXPECT_EQ(PlatformReadFile(file, buffer, 8), 0u);
  PlatformCloseFile(file);

  std::filesystem::create_directory("folder");
  EXPECT_EQ(PlatformOpenFileForReading("folder"), nullptr);
  EXPECT_EQ(PlatformOpenFileForReading("missing.bin"), nullptr);
  EXPECT_EQ(PlatformOpenFileForReading(nullptr), nullptr);
  // Starts with two bytes in it, so the empty result below shows that a failed read clears the
  // caller's vector. An empty file gives the same empty vector but returns true, so only the
  // return value tells the two apart.
  std::vector<uint8_t> bytes{1, 2};
  EXPECT_FALSE(PlatformReadWholeFile("missing.bin", bytes));
  EXPECT_TRUE(bytes.empty());
  WriteBytes("empty.bin", "");
  EXPECT_TRUE(PlatformReadWholeFile("empty.bin", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(InTempDir, FindFilesByPattern) {
  // A folder whose name matches "*.so"; it must not turn up in the results, which list files only.
  std::filesystem::create_directories("Plugins/sub.so");
  for (const char* name : {"keypadin.so", "Other.SO", "notes.txt", "a.so.bak", "x.bin"}) {
    WriteBytes(std::string("Plugins/") + name, "");
  }
  // A pattern has to cover the whole name: "*.so" passes over "a.so.bak", while "*.so*" takes it.
  // Case is ignored in matching but not in sorting, so "Other.SO" comes before "a.so.bak", capital
  // letters having the lower codes.
  struct Case {
    const char* Pattern;
    std::vector<std::string> Expected;
  } cases[] = {
      {"*.so", {"Other.SO", "keypadin.so"}},
      {"*.SO", {"Other.SO", "keypadin.so"}},
      {"*", {"Other.SO", "a.so.bak", "keypadin.so", "notes.txt", "x.bin"}},
      {"?.bin", {"x.bin"}},
      {"*.so*", {"Other.SO", "a.so.bak", "keypadin.so"}},
      {"key*in.so", {"keypadin.so"}},
      {"*.dll", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformFindFiles("plugins", c.Pattern), c.Expected) << c.Pattern;
  }
  EXPECT_TRUE(PlatformFindFiles("no-such-folder", "*").empty());
}

TEST_F(InTempDir, AppendTextFileWritesCarriageReturns) {
  ASSERT_TRUE(PlatformAppendTextFile("out.txt", "one\ntwo\n"));
  // The second call continues where the first ended. Its leading newline follows the earlier
  // "two\r\n" directly, which gives the blank line in the expected text.
  ASSERT_TRUE(PlatformAppendTextFile("out.txt", "\nthree"));
  EXPECT_EQ(ReadBytes("out.txt"), "one\r\ntwo\r\n\r\nthree");
  // A missing folder is not created for the file; the call fails instead.
  EXPECT_FALSE(PlatformAppendTextFile("missing/out.txt", "x\n"));
  EXPECT_FALSE(PlatformAppendTextFile(nullptr, "x\n"));
}

TEST_F(InTempDir, WorkingDirectory) {
  // Both sides are made canonical, because the temporary folder may be reached through a symbolic
  // link and the two spellings could then differ.
  EXPECT_EQ(std::filesystem::canonical(PlatformGetWorkingDirectory()),
            std::filesystem::canonical(dir_.Path()));
  EXPECT_FALSE(PlatformSetWorkingDirectory("no-such-folder"));
  EXPECT_FALSE(PlatformSetWorkingDirectory(nullptr));
}

std::atomic<int> s_threadRuns{0};
// Written by the second thread below and read after the join. The lambdas capture nothing, so
// their results go into objects of static lifetime.
std::atomic<bool> s_sawItself{false};

TEST(Threads, CreateRunJoinAndIdentify) {
  s_threadRuns = 0;
  PlatformThread* thread = PlatformCreateThread([] { ++s_threadRuns; });
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(PlatformIsCurrentThread(thread));
  PlatformJoinThread(thread);
  EXPECT_EQ(s_threadRuns.load(), 1);

  // The thread itself, started but not yet holding its handle, still knows it.
  static std::atomic<PlatformThread*> handle{nullptr};
  // The new thread may run before its creator has stored the returned pointer, so it spins until
  // the handle is published and only then asks about itself.
  PlatformThread* self = PlatformCreateThread([] {
    while (!handle.load()) std::this_thread::yield();
    s_sawItself = PlatformIsCurrentThread(handle.load());
  });
  // Has to come before the join: the thread waits for this value, and joining first would never
  // end.
  handle = self;
  PlatformJoinThread(self);
  EXPECT_TRUE(s_sawItself.load());
  EXPECT_EQ(PlatformCreateThread(nullptr), nullptr);
  EXPECT_FALSE(PlatformIsCurrentThread(nullptr));
  PlatformJoinThread(nullptr);

  PlatformRequestHighProcessPriority();
  PlatformRequestNormalThreadPriority();
}

TEST(Threads, GuiThreadIsTheMarkedOne) {
  PlatformMarkGuiThread();
  EXPECT_TRUE(PlatformOnGuiThread());
  // Starts as true, so the false expected at the end can only have been written by the other
  // thread. The join makes that write visible here.
  bool onGui = true;
  std::thread other([&] { onGui = PlatformOnGuiThread(); });
  other.join();
  EXPECT_FALSE(onGui);
}

TEST(Time, ClockAndUtcDate) {
  uint32_t before = PlatformMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x00000010 it
  // gives 32.
  uint32_t elapsed = PlatformMilliseconds() - before;
  // One less than the 20 slept, which leaves room for a clock that counts whole milliseconds. The
  // upper bound is wide to tolerate a busy host.
  EXPECT_GE(elapsed, 19u);
  EXPECT_LT(elapsed, 5000u);

  time_t now = time(nullptr);
  PlatformDateTime utc = PlatformUtcNow();
  struct tm expected {};
  gmtime_r(&now, &expected);
  // struct tm counts years from 1900 and months from 0, while PlatformDateTime holds the calendar
  // numbers: tm_year 100 and tm_mon 0 mean January 2000.
  EXPECT_EQ(utc.Year, expected.tm_year + 1900);
  EXPECT_EQ(utc.Month, expected.tm_mon + 1);
  EXPECT_EQ(utc.Day, expected.tm_mday);
  EXPECT_GE(utc.Hour, 0);
  EXPECT_LE(utc.Hour, 23);
}

TEST(Libraries, LoadFindAndFree) {
  void* library = PlatformLoadLibrary(TEST_LIBRARY_PATH);
  ASSERT_NE(library, nullptr) << PlatformLibraryError();
  auto answer = reinterpret_cast<int (*)()>(PlatformFindExport(library, "GetAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(PlatformFindExport(library, "NoSuchExport"), nullptr);
  // A failed lookup leaves its reason in the error text, as a failed load does below.
  EXPECT_FALSE(PlatformLibraryError().empty());
  // The function pointer in answer points into the library and must not be called after this.
  PlatformFreeLibrary(library);

  // The host's name rules apply to the library's file name too.
  std::string path = TEST_LIBRARY_PATH;
  std::string folder = path.substr(0, path.rfind('/'));
  // Differs from the real file in case and by two trailing blanks. The folder part is cut at the
  // last slash, so the configured path needs one.
  void* again = PlatformLoadLibrary((folder + "/testlibrary.SO  ").c_str());
  ASSERT_NE(again, nullptr) << PlatformLibraryError();
  PlatformFreeLibrary(again);

  EXPECT_EQ(PlatformLoadLibrary("/no/such/library.so"), nullptr);
  EXPECT_FALSE(PlatformLibraryError().empty());
  EXPECT_EQ(PlatformLoadLibrary(nullptr), nullptr);
  PlatformFreeLibrary(nullptr);
}

}  // namespace
