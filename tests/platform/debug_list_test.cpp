// The debug output list: order across threads, echo, selection, open/closed, batches.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

// Exercises the debug output list: lines are appended, then read back whole or in batches, while
// an echo callback and a user-interface backend observe the changes. The list, the echo and the
// backend are shared by the whole process, so the fixture resets them before and after each test.
// Reset removes both observers before it reopens and clears the list, so neither hears of the
// clean-up. Tests that record echoes or notifications also reset their own global record first,
// because the fixture does not touch it.
class DebugListTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    PlatformInstallUiBackend(nullptr);
    PlatformDebugListSetEcho(nullptr);
    PlatformDebugListSetOpen(true);
    PlatformDebugListClear();
  }
};

std::vector<std::string> s_echoedLines;
// The echo gets each line with its line end, which is cut off here so that the record compares
// equal to the list. There is no lock, so the list must call this from one thread at a time, even
// with several writers.
void RecordEcho(const char* text, size_t size) {
  ASSERT_TRUE(size > 0 && text[size - 1] == '\n');
  s_echoedLines.emplace_back(text, size - 1);
}

TEST_F(DebugListTest, LinesFromTwoThreadsKeepTheirOrderAndEchoMatchesTheList) {
  s_echoedLines.clear();
  PlatformDebugListSetEcho(RecordEcho);
  constexpr int PerThread = 20000;
  auto writer = [](char tag) {
    for (int i = 0; i < PerThread; ++i) {
      PlatformDebugListAppend((tag + std::to_string(i)).c_str(), false);
    }
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();

  std::vector<std::string> lines = PlatformDebugListLines();
  ASSERT_EQ(lines.size(), 2u * PerThread);
  EXPECT_EQ(s_echoedLines, lines);
  int next[2] = {0, 0};
  // The two writers may interleave freely, but each one's numbers must rise by one: a0 b0 a1
  // passes, a1 before a0 fails.
  for (const std::string& line : lines) {
    int& expected = next[line[0] - 'a'];
    ASSERT_EQ(std::stoi(line.substr(1)), expected) << line;
    ++expected;
  }
  EXPECT_EQ(next[0], PerThread);
  EXPECT_EQ(next[1], PerThread);
}

TEST_F(DebugListTest, SelectionClearAndClosedList) {
  PlatformDebugListAppend("one", false);
  EXPECT_EQ(PlatformDebugListSelection(), -1);
  PlatformDebugListAppend("two", true);
  // The same text again still moves the selection from 1 to 2, so it follows the position and not
  // the text.
  PlatformDebugListAppend("two", true);
  EXPECT_EQ(PlatformDebugListSelection(), 2);
  PlatformDebugListSelect(0);
  EXPECT_EQ(PlatformDebugListSelection(), 0);
  // With three lines, index 3 is one past the end, which removes the selection.
  PlatformDebugListSelect(3);
  EXPECT_EQ(PlatformDebugListSelection(), -1);
  PlatformDebugListAppend(nullptr, false);
  EXPECT_EQ(PlatformDebugListLines().back(), "");

  PlatformDebugListClear();
  EXPECT_EQ(PlatformDebugListCount(), 0);
  EXPECT_EQ(PlatformDebugListSelection(), -1);

  PlatformDebugListSetOpen(false);
  EXPECT_FALSE(PlatformDebugListIsOpen());
  PlatformDebugListAppend("lost", true);
  EXPECT_EQ(PlatformDebugListCount(), 0);
  PlatformDebugListSetOpen(true);
  PlatformDebugListAppend("kept", false);
  EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{"kept"});
}

// Lines of every length, across the list's storage blocks, before and after a clear.
TEST_F(DebugListTest, LongAndManyLinesReadBackWhole) {
  s_echoedLines.clear();
  PlatformDebugListSetEcho(RecordEcho);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> expected;
    for (int i = 0; i < 6000; ++i) {
      // Lengths run from 0 to 498, for example 201 at i = 100, with one huge line in the middle.
      // The letter shifts by one in the second round, so text left from before the clear would
      // show.
      size_t length = i == 3000 ? 700000 : size_t(i * 7 % 499);
      expected.push_back(std::string(length, char('a' + (i + round) % 26)) + std::to_string(i));
      PlatformDebugListAppend(expected.back().c_str(), false);
    }
    EXPECT_EQ(PlatformDebugListLines(), expected);
    EXPECT_EQ(s_echoedLines, expected);
    s_echoedLines.clear();
    PlatformDebugListClear();
  }
}

TEST_F(DebugListTest, ViewReadsBatchesAndSeesClears) {
  for (int i = 0; i < 5; ++i) PlatformDebugListAppend(std::to_string(i).c_str(), i == 4);
  PlatformDebugListBatch batch;
  // Count and Selection describe the whole list, not the two lines asked for. A limit of -1 reads
  // to the end, and a start past the end gives no lines.
  PlatformDebugListRead(0, 2, batch);
  EXPECT_EQ(batch.Count, 5);
  EXPECT_EQ(batch.Selection, 4);
  EXPECT_EQ(batch.Lines, (std::vector<std::string>{"0", "1"}));
  uint64_t clears = batch.ClearCount;
  PlatformDebugListRead(2, -1, batch);
  EXPECT_EQ(batch.Lines, (std::vector<std::string>{"2", "3", "4"}));
  PlatformDebugListRead(7, -1, batch);
  EXPECT_TRUE(batch.Lines.empty());

  PlatformDebugListClear();
  PlatformDebugListAppend("after", false);
  PlatformDebugListRead(0, -1, batch);
  // The changed clear count tells a view that the position it had read up to no longer applies.
  EXPECT_NE(batch.ClearCount, clears);
  EXPECT_EQ(batch.Lines, std::vector<std::string>{"after"});
}

std::atomic<int> s_notifications{0};

TEST_F(DebugListTest, BackendIsToldOncePerBatch) {
  s_notifications = 0;
  PlatformUiBackend backend{};
  backend.debugListChanged = [] { ++s_notifications; };
  PlatformInstallUiBackend(&backend);

  for (int i = 0; i < 1000; ++i) PlatformDebugListAppend("flood", false);
  // Only the first append notifies; the other 999 stay silent until a read takes the batch, after
  // which the next append notifies again.
  EXPECT_EQ(s_notifications.load(), 1);
  PlatformDebugListBatch batch;
  PlatformDebugListRead(0, -1, batch);
  EXPECT_EQ(batch.Lines.size(), 1000u);
  PlatformDebugListAppend("more", false);
  EXPECT_EQ(s_notifications.load(), 2);
  PlatformDebugListLines();
  PlatformDebugListClear();
  EXPECT_EQ(s_notifications.load(), 3);
}

}  // namespace
