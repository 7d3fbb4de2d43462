// DebugPrint with its limit and dump, SetStatusText, ShowMessage and CreateStatusBar.
#include "services/message_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/platform.h"
#include "services/settings.h"
#include "tests/platform/temp_dir.h"

namespace {

// The tests print through the message routines and read back what reached the headless platform:
// list lines, status texts and message boxes. Settings, the debug list, its line count and the
// dump budget are shared by the whole process, so the fixture resets them around each test.
// DebugPrint adds to the list and the count together; once the count stands at DebugLineLimit, the
// next print may first dump the list to the program directory and empty it. That directory is a
// temporary one, where the helpers look for the dump files.
class MessageOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatformMarkGuiThread();
    Settings = SettingsRecord{};
    SetSettingsReadOnly(false);
    // This has to follow the reset of Settings, which also wipes the directory paths stored there.
    SetProgramDirectory(dir_.Path().c_str());
    PlatformDebugListSetOpen(true);
    PlatformDebugListClear();
    ResetDebugLineCount();
    HeadlessClearMessageBoxes();
    HeadlessScriptMessageBoxAnswers({});
    HeadlessClearStatusHistory();
    HeadlessFailStatusBar(false);
    SetDebugDumpBudget(DefaultDebugDumpBudget);
  }
  void TearDown() override {
    // A test may have installed a budget with its own fixed clock, which must not stay in force
    // for later tests.
    SetDebugDumpBudget(DefaultDebugDumpBudget);
    HeadlessFailStatusBar(false);
    PlatformDebugListSetOpen(true);
    PlatformDebugListClear();
    ResetDebugLineCount();
  }

  // The names come in no particular order, so callers take an index only after checking that there
  // is just one.
  std::vector<std::string> DumpFiles() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      std::string name = entry.path().filename().string();
      if (name.rfind("dbgout-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  static void PrintLines(int count) {
    for (int i = 0; i < count; ++i) DebugPrint("line %d", i);
  }

  TempDir dir_;
};

// The time comes before the day, and each field is padded with zeros: five past nine and three
// seconds starts the name with dbgout-090503.
std::string DumpName(const PlatformDateTime& t) {
  char name[64];
  snprintf(name, sizeof name, "dbgout-%02d%02d%02d-%02d%02d%04d.txt", t.Hour, t.Minute, t.Second,
           t.Day, t.Month, t.Year);
  return name;
}

TEST_F(MessageOutputTest, LongTextsAreCutTo499Characters) {
  std::string longText(700, 'x');
  std::string cut(499, 'x');
  DebugPrint("%s", longText.c_str());
  SetStatusText(0, "%s", longText.c_str());
  ShowMessage("Caption", MessageBoxIconStop, "%s", longText.c_str());
  EXPECT_EQ(PlatformDebugListLines().back(), cut);
  EXPECT_EQ(HeadlessStatusHistory().back().Text, cut);
  EXPECT_EQ(HeadlessMessageBoxes().back().Text, cut);

  // These 500 characters are one too many, so just the final c is lost; an error of one in the
  // limit would show here.
  DebugPrint("%s%s", std::string(498, 'a').c_str(), "bc");
  EXPECT_EQ(PlatformDebugListLines().back(), std::string(498, 'a') + "b");
}

TEST_F(MessageOutputTest, RoutinesFormatAndReachTheirTargets) {
  DebugPrint("!IP.BIN header read at H'%08X", 0x8C008000u);
  EXPECT_EQ(PlatformDebugListLines().back(), "!IP.BIN header read at H'8C008000");
  EXPECT_EQ(DebugLineCount(), 1);

  SetStatusText(1, "FPS: %.2f", 59.94);
  EXPECT_EQ(HeadlessStatusHistory().back().Pane, 1);
  EXPECT_EQ(HeadlessStatusHistory().back().Text, "FPS: 59.94");

  HeadlessScriptMessageBoxAnswers({MessageBoxResultNo});
  EXPECT_EQ(ShowMessage("Question", MessageBoxYesNo, "Load %s?", "IP.BIN"), MessageBoxResultNo);
  auto box = HeadlessMessageBoxes().back();
  EXPECT_EQ(box.Caption, "Question");
  EXPECT_EQ(box.Text, "Load IP.BIN?");
  EXPECT_EQ(box.Style, MessageBoxYesNo);
}

TEST_F(MessageOutputTest, LimitEmptiesTheListAtTheLimitLine) {
  struct Case {
    int Limit, Dump;
  } cases[] = {{1, 0}, {1, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.Limit << " dump " << c.Dump);
    // The cases share one directory, so the dump of the second would otherwise be found by the
    // third.
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directory(dir_.Path());
    PlatformDebugListClear();
    ResetDebugLineCount();
    Settings.LimitDebugOutput = c.Limit;
    Settings.DumpOnLimit = c.Dump;

    // Reaching the limit changes nothing yet. The list is emptied by the print after it, before
    // that line is added, which is why the count then reads 1.
    PrintLines(DebugLineLimit);
    EXPECT_EQ(DebugLineCount(), DebugLineLimit);
    EXPECT_EQ(PlatformDebugListCount(), DebugLineLimit);
    EXPECT_TRUE(DumpFiles().empty());

    DebugPrint("the next line");
    if (c.Limit) {
      EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{"the next line"});
      EXPECT_EQ(DebugLineCount(), 1);
    } else {
      EXPECT_EQ(PlatformDebugListCount(), DebugLineLimit + 1);
      EXPECT_EQ(DebugLineCount(), DebugLineLimit + 1);
    }
    std::vector<std::string> dumps = DumpFiles();
    if (c.Limit && c.Dump) {
      ASSERT_EQ(dumps.size(), 1u);
      std::string bytes = ReadBytes(dir_.File(dumps[0]));
      EXPECT_EQ(bytes.rfind("Output for Kestrova Debug Session\r\n\r\nline 0\r\nline 1\r\n", 0),
                0u);
      // The numbering starts at 0, so the last of the 32767 lines is 32766. Ending there shows
      // that the dump was taken before the clear and without the line that triggered it.
      std::string end = "line 32766\r\n\r\n\r\n";
      EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
    } else {
      EXPECT_TRUE(dumps.empty());
    }
  }
}

// The dumps of all files together: how many, and how many bytes.
struct DumpTotals {
  size_t Dumps = 0, Bytes = 0;
};

// A program that prints without end must not fill the disk: a few dumps per window,
// a total per run, then the list is simply emptied, after one line that says why.
TEST_F(MessageOutputTest, DumpsAtTheLimitStayWithinTheirBudget) {
  // The budget's clock functions capture nothing, so they can read this variable only because it
  // is static.
  static uint32_t now;
  auto totals = [&] {
    DumpTotals t;
    for (const std::string& name : DumpFiles()) {
      std::string bytes = ReadBytes(dir_.File(name));
      t.Bytes += bytes.size();
      // Headings are counted rather than files, because dumps made within the same second are
      // appended to one file.
      for (size_t at = bytes.find("Output for"); at != std::string::npos;
           at = bytes.find("Output for", at + 1))
        ++t.Dumps;
    }
    return t;
  };
  // Passes the limit once: the list then holds what came after the clear.
  auto passLimit = [&] {
    // Tops the count up to exactly the limit from wherever the last pass left it, for example
    // 32766 lines after a count of 1.
    PrintLines(DebugLineLimit - DebugLineCount());
    DebugPrint("past the limit");
    return PlatformDebugListLines();
  };
  const std::vector<std::string> plain = {"past the limit"};

  // At most two dumps within a minute.
  now = 5000;
  // The byte allowance is far above what these dumps need, so the rate alone decides here.
  SetDebugDumpBudget({2, 60000, uint64_t(1) << 30, [] { return now; }});
  EXPECT_EQ(passLimit(), plain);
  now += 59000;
  EXPECT_EQ(passLimit(), plain);
  EXPECT_EQ(totals().Dumps, 2u);
  // The dumps were made at 5000 and 64000. At 64000 the first is 59000 ms old and still inside the
  // window, so a third is refused.
  std::vector<std::string> paused = passLimit();
  ASSERT_EQ(paused.size(), 2u);
  EXPECT_EQ(paused[0],
            "@debug output dumps paused: 2 dumps within 60 seconds; the list is emptied without a "
            "dump until the rate drops");
  EXPECT_EQ(paused[1], "past the limit");
  // The notice counts as a line too, so the count stays equal to the length of the list.
  EXPECT_EQ(DebugLineCount(), 2);
  EXPECT_EQ(passLimit(), plain) << "the pause is reported once";
  EXPECT_EQ(totals().Dumps, 2u);
  // At 65000 the first dump is exactly 60000 ms old, which already puts it outside the window. The
  // new dump then fills the window again together with the one from 64000.
  now += 1000;  // the first dump is a minute old
  EXPECT_EQ(passLimit(), plain);
  EXPECT_EQ(totals().Dumps, 3u);
  EXPECT_EQ(passLimit().size(), 2u) << "a new pause is reported again";

  // At most about two dumps' worth of bytes in the run, whatever the rate.
  std::filesystem::remove_all(dir_.Path());
  std::filesystem::create_directory(dir_.Path());
  ResetDebugLineCount();
  SetDebugDumpBudget({100, 60000, 0, [] { return now; }});
  EXPECT_EQ(passLimit().size(), 2u);
  EXPECT_EQ(totals().Dumps, 0u) << "a dump larger than the budget is never written";
  SetDebugDumpBudget({100, 60000, uint64_t(1) << 30, [] { return now; }});
  passLimit();
  // The size is measured rather than computed, and the next budget is built from it. Setting a
  // budget also starts its tally afresh, so this dump does not count against the two that follow.
  const size_t oneDump = totals().Bytes;
  ASSERT_GT(oneDump, 300000u);
  std::filesystem::remove_all(dir_.Path());
  std::filesystem::create_directory(dir_.Path());
  // The spare 100 bytes absorb small differences between dumps but are far too few for a third.
  SetDebugDumpBudget({100, 60000, 2 * oneDump + 100, [] { return now; }});
  passLimit();
  passLimit();
  std::vector<std::string> stopped = passLimit();
  ASSERT_EQ(stopped.size(), 2u);
  EXPECT_EQ(stopped[0].rfind("@debug output dumps stopped: this run's dumps would exceed", 0), 0u);
  // An hour empties the rate window, yet no dump follows: the byte total does not recover with
  // time, and the notice is not repeated.
  now += 3600000;
  EXPECT_EQ(passLimit(), plain);
  EXPECT_EQ(totals().Dumps, 2u);
  EXPECT_LE(totals().Bytes, 2 * oneDump + 100);
}

TEST_F(MessageOutputTest, ManualClearKeepsTheCountAndClosedListStillCounts) {
  Settings.DumpOnLimit = 0;
  // The count is now 32757 and survives the clear, so ten more lines reach the limit although the
  // list shows only those ten.
  PrintLines(DebugLineLimit - 10);
  PlatformDebugListClear();  // the console's "Clear Output Window"
  EXPECT_EQ(DebugLineCount(), DebugLineLimit - 10);
  PrintLines(10);
  EXPECT_EQ(PlatformDebugListCount(), 10);
  DebugPrint("after the limit");
  EXPECT_EQ(PlatformDebugListLines(), std::vector<std::string>{"after the limit"});
  EXPECT_EQ(DebugLineCount(), 1);

  PlatformDebugListSetOpen(false);
  DebugPrint("lost while the console is closed");
  EXPECT_EQ(DebugLineCount(), 2);
  EXPECT_EQ(PlatformDebugListCount(), 1);
}

TEST_F(MessageOutputTest, CountAndListStayInStepAcrossTwoThreads) {
  Settings.DumpOnLimit = 0;
  constexpr int PerThread = 25000;  // two threads together pass the limit once
  auto printer = [] {
    for (int i = 0; i < PerThread; ++i) DebugPrint("line %d", i);
  };
  std::thread a(printer), b(printer);
  a.join();
  b.join();
  // Of 50000 lines, the first 32767 are cleared and 17233 remain. Counting, clearing and adding
  // must act as one step, or the count and the list would drift apart between the threads.
  EXPECT_EQ(DebugLineCount(), 2 * PerThread - DebugLineLimit);
  EXPECT_EQ(PlatformDebugListCount(), DebugLineCount());
}

TEST_F(MessageOutputTest, AutoScrollSelectsTheNewestLine) {
  DebugPrint("same");
  EXPECT_EQ(PlatformDebugListSelection(), -1);
  Settings.AutoScrollDebugOutput = 1;
  DebugPrint("same");
  DebugPrint("same");
  // With three equal texts, a selection made by searching for the text could stop at index 0;
  // index 2 shows that the newest line itself is selected.
  EXPECT_EQ(PlatformDebugListSelection(), 2);
}

TEST_F(MessageOutputTest, DumpFileNameAndBytes) {
  DebugPrint("!first");
  DebugPrint("@second");
  // The file name holds the time to the second, and the second may change during the dump, so the
  // names from before and after are both accepted.
  PlatformDateTime before = PlatformUtcNow();
  DumpDebugOutput();
  PlatformDateTime after = PlatformUtcNow();
  std::vector<std::string> dumps = DumpFiles();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(dumps[0] == DumpName(before) || dumps[0] == DumpName(after)) << dumps[0];
  const std::string expected =
      "Output for Kestrova Debug Session\r\n\r\n!first\r\n@second\r\n\r\n\r\n";
  EXPECT_EQ(ReadBytes(dir_.File(dumps[0])), expected);

  // A second dump appends; when the second has changed it starts a file of its own.
  PlatformDebugListClear();
  DumpDebugOutput();
  const std::string empty = "Output for Kestrova Debug Session\r\n\r\n\r\n\r\n";
  // Joining all files makes the check hold whether the second dump was appended or got its own
  // file.
  std::string all;
  for (const std::string& name : DumpFiles()) all += ReadBytes(dir_.File(name));
  EXPECT_EQ(all.size(), expected.size() + empty.size());
  EXPECT_NE(all.find(empty), std::string::npos);
}

TEST_F(MessageOutputTest, DumpIntoAMissingFolderFailsQuietly) {
  SetProgramDirectory(dir_.File("missing").c_str());
  DebugPrint("x");
  DumpDebugOutput();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The failure adds no line to the list either.
  EXPECT_EQ(PlatformDebugListCount(), 1);
}

TEST_F(MessageOutputTest, CreateStatusBarSucceeds) {
  PlatformLayoutStatusBar(640, 480);
  ASSERT_TRUE(CreateStatusBar());
  EXPECT_EQ(PlatformDebugListLines(),
            (std::vector<std::string>{"Creating statusbar...", "!Statusbar created"}));
  EXPECT_EQ(PlatformStatusText(0), "Ready");
  EXPECT_EQ(PlatformStatusText(1), "FPS: 0.0");
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 640}));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // A resize moves only the right edge of the last pane; the first pane keeps its edge at 450.
  PlatformLayoutStatusBar(800, 600);
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 800}));
}

TEST_F(MessageOutputTest, CreateStatusBarFailureReportsAndLeavesNoBar) {
  HeadlessFailStatusBar(true);
  EXPECT_FALSE(CreateStatusBar());
  EXPECT_EQ(PlatformDebugListLines(),
            (std::vector<std::string>{"Creating statusbar...", "*Could not create status bar"}));
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "Initialisation Error");
  EXPECT_EQ(boxes[0].Text, "Could not create status bar");
  EXPECT_EQ(boxes[0].Style, MessageBoxIconStop);
  // Setting a text without a bar must do no harm and leave nothing to read back.
  SetStatusText(0, "Ready");
  EXPECT_EQ(PlatformStatusText(0), "");
  EXPECT_FALSE(PlatformStatusBarExists());
}

}  // namespace
