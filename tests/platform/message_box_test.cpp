// Message boxes: scripted and default answers, records, waiting workers, refusal, and
// the hand-over of a worker's box to a user-interface backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatformMarkGuiThread();
    Reset();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    PlatformInstallUiBackend(nullptr);
    PlatformRefuseWorkerDialogs(false);
    HeadlessSetMessageBoxesWait(false);
    HeadlessScriptMessageBoxAnswers({});
    HeadlessSetMessageBoxEcho(nullptr);
    HeadlessClearMessageBoxes();
  }
};

// Waits (bounded) until `done` holds; a hang shows as a failure, not a stuck suite.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

TEST_F(MessageBoxTest, DefaultResultFollowsButtonsAndDefaultButton) {
  struct Case {
    unsigned Style;
    int Expected;
  } cases[] = {
      {MessageBoxOk, MessageBoxResultOk},
      {MessageBoxOk | MessageBoxIconStop, MessageBoxResultOk},
      {MessageBoxYesNo, MessageBoxResultYes},
      {MessageBoxYesNo | MessageBoxIconQuestion, MessageBoxResultYes},
      {MessageBoxYesNo | MessageBoxDefaultButton2, MessageBoxResultNo},
      {MessageBoxYesNo | MessageBoxDefaultButton2 | MessageBoxIconExclamation, MessageBoxResultNo},
      {0x0001, MessageBoxResultOk},                                 // OK/Cancel
      {0x0001 | MessageBoxDefaultButton2, MessageBoxResultCancel},  // OK/Cancel, Cancel default
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformDefaultMessageBoxResult(c.Style), c.Expected) << std::hex << c.Style;
    EXPECT_EQ(PlatformMessageBox("c", "t", c.Style), c.Expected) << std::hex << c.Style;
  }
}

std::vector<HeadlessMessageBoxRecord> s_echoed;
void RecordEcho(const HeadlessMessageBoxRecord& record) { s_echoed.push_back(record); }

TEST_F(MessageBoxTest, ScriptAnswersInOrderThenDefaultsAndRecordsEveryBox) {
  s_echoed.clear();
  HeadlessSetMessageBoxEcho(RecordEcho);
  HeadlessScriptMessageBoxAnswers({MessageBoxResultNo, MessageBoxResultOk});
  EXPECT_EQ(PlatformMessageBox("Question", "Load it?", MessageBoxYesNo), MessageBoxResultNo);
  EXPECT_EQ(PlatformMessageBox("Error", "Failed", MessageBoxIconStop), MessageBoxResultOk);
  EXPECT_EQ(PlatformMessageBox("Question", "Again?", MessageBoxYesNo), MessageBoxResultYes);
  EXPECT_EQ(PlatformMessageBox(nullptr, nullptr, MessageBoxOk), MessageBoxResultOk);

  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].Caption, "Question");
  EXPECT_EQ(boxes[0].Text, "Load it?");
  EXPECT_EQ(boxes[0].Style, MessageBoxYesNo);
  EXPECT_EQ(boxes[0].Result, MessageBoxResultNo);
  EXPECT_EQ(boxes[1].Style, MessageBoxIconStop);
  EXPECT_EQ(boxes[2].Result, MessageBoxResultYes);
  EXPECT_EQ(boxes[3].Caption, "");
  ASSERT_EQ(s_echoed.size(), 4u);
  EXPECT_EQ(s_echoed[1].Text, "Failed");

  HeadlessClearMessageBoxes();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// A run that keeps showing boxes keeps only the newest records, and counts them all.
TEST_F(MessageBoxTest, RecordKeepsTheNewestBoxesAndCountsAll) {
  const size_t shown = HeadlessMessageBoxRecordLimit + 500;
  for (size_t i = 0; i < shown; ++i)
    PlatformMessageBox("Box", std::to_string(i).c_str(), MessageBoxOk);
  std::vector<HeadlessMessageBoxRecord> boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), HeadlessMessageBoxRecordLimit);
  EXPECT_EQ(boxes.front().Text, "500");
  EXPECT_EQ(boxes.back().Text, std::to_string(shown - 1));
  EXPECT_EQ(HeadlessMessageBoxCount(), shown);
  HeadlessClearMessageBoxes();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxCount(), 0u);
}

TEST_F(MessageBoxTest, WorkerWaitsForTheAnswerGuiThreadDoesNot) {
  HeadlessSetMessageBoxesWait(true);
  // The GUI thread's own box never waits.
  EXPECT_EQ(PlatformMessageBox("c", "gui", MessageBoxYesNo), MessageBoxResultYes);

  std::atomic<int> result{0};
  std::thread worker([&] { result = PlatformMessageBox("c", "worker", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(result.load(), 0);  // still waiting
  HeadlessAnswerMessageBox(MessageBoxResultNo);
  worker.join();
  EXPECT_EQ(result.load(), MessageBoxResultNo);
  EXPECT_EQ(HeadlessWaitingMessageBoxes(), 0);
  EXPECT_EQ(HeadlessMessageBoxes().back().Result, MessageBoxResultNo);

  // An answer with nobody waiting is not kept for a later box.
  HeadlessAnswerMessageBox(MessageBoxResultNo);
  std::thread later([&] { result = PlatformMessageBox("c", "later", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; }));
  HeadlessAnswerMessageBox(MessageBoxResultYes);
  later.join();
  EXPECT_EQ(result.load(), MessageBoxResultYes);

  // Turning waiting off releases a box still waiting, with its default.
  std::thread last([&] {
    result = PlatformMessageBox("c", "last", MessageBoxYesNo | MessageBoxDefaultButton2);
  });
  ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; }));
  HeadlessSetMessageBoxesWait(false);
  last.join();
  EXPECT_EQ(result.load(), MessageBoxResultNo);
}

TEST_F(MessageBoxTest, TwoWaitingWorkersAreAnsweredOldestFirst) {
  HeadlessSetMessageBoxesWait(true);
  std::atomic<int> first{0}, second{0};
  std::thread a([&] { first = PlatformMessageBox("c", "first", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; }));
  std::thread b([&] { second = PlatformMessageBox("c", "second", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 2; }));
  HeadlessAnswerMessageBox(MessageBoxResultNo);
  a.join();
  EXPECT_EQ(first.load(), MessageBoxResultNo);
  HeadlessAnswerMessageBox(MessageBoxResultYes);
  b.join();
  EXPECT_EQ(second.load(), MessageBoxResultYes);
}

// The shape of StopEmulation: the GUI thread refuses worker dialogs and joins a worker
// that is inside (or about to enter) a message box. Repeated to catch a lost wake-up;
// a refusal lifted straight away must still release the box it was given for.
TEST_F(MessageBoxTest, RefusingReleasesWaitingWorkersWithoutDeadlock) {
  HeadlessSetMessageBoxesWait(true);
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> result{0};
    std::thread worker([&] {
      result = PlatformMessageBox("Unhandled", "stop?", MessageBoxYesNo | MessageBoxDefaultButton2);
    });
    if (round % 2 == 0) WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; });
    PlatformRefuseWorkerDialogs(true);
    worker.join();
    PlatformRefuseWorkerDialogs(false);
    ASSERT_EQ(result.load(), MessageBoxResultNo) << "round " << round;
    ASSERT_EQ(HeadlessWaitingMessageBoxes(), 0);
  }

  for (int round = 0; round < 100; ++round) {
    std::atomic<int> result{0};
    std::thread worker([&] { result = PlatformMessageBox("c", "t", MessageBoxYesNo); });
    ASSERT_TRUE(WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; }));
    PlatformRefuseWorkerDialogs(true);
    PlatformRefuseWorkerDialogs(false);
    // Released even though the refusal is over by the time it wakes.
    bool released = WaitFor([&] { return result.load() != 0; });
    if (!released) HeadlessAnswerMessageBox(MessageBoxResultYes);
    worker.join();
    ASSERT_TRUE(released) << "round " << round;
    ASSERT_EQ(result.load(), MessageBoxResultYes);
  }
}

TEST_F(MessageBoxTest, WhileRefusedWorkersGetTheDefaultAtOnce) {
  HeadlessSetMessageBoxesWait(true);
  PlatformRefuseWorkerDialogs(true);
  int result = 0;
  std::thread worker(
      [&] { result = PlatformMessageBox("c", "t", MessageBoxYesNo | MessageBoxDefaultButton2); });
  worker.join();
  EXPECT_EQ(result, MessageBoxResultNo);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  // Scripted answers still come first.
  HeadlessScriptMessageBoxAnswers({MessageBoxResultYes});
  std::thread scripted([&] { result = PlatformMessageBox("c", "t", MessageBoxYesNo); });
  scripted.join();
  EXPECT_EQ(result, MessageBoxResultYes);
}

// A user-interface backend whose GUI thread is the test's thread: posted calls queue up
// until the test runs them.
struct FakeGui {
  std::mutex Mutex;
  std::deque<std::pair<void (*)(void*), void*>> Posted;
  std::atomic<int> Shown{0};
  std::thread::id ShownOn;
  int Answer = MessageBoxResultNo;

  void RunPosted() {
    for (;;) {
      std::pair<void (*)(void*), void*> call;
      {
        std::lock_guard lock(Mutex);
        if (Posted.empty()) return;
        call = Posted.front();
        Posted.pop_front();
      }
      call.first(call.second);
    }
  }
  size_t PostedCount() {
    std::lock_guard lock(Mutex);
    return Posted.size();
  }
};
FakeGui* s_gui = nullptr;

PlatformUiBackend FakeBackend() {
  PlatformUiBackend backend{};
  backend.postToGuiThread = [](void (*call)(void*), void* context) {
    std::lock_guard lock(s_gui->Mutex);
    s_gui->Posted.emplace_back(call, context);
  };
  backend.messageBox = [](const char*, const char*, unsigned) {
    s_gui->ShownOn = std::this_thread::get_id();
    ++s_gui->Shown;
    return s_gui->Answer;
  };
  return backend;
}

TEST_F(MessageBoxTest, WorkerBoxIsShownOnTheGuiThreadByTheBackend) {
  FakeGui gui;
  s_gui = &gui;
  PlatformUiBackend backend = FakeBackend();
  PlatformInstallUiBackend(&backend);

  EXPECT_EQ(PlatformMessageBox("c", "on gui", MessageBoxYesNo), MessageBoxResultNo);
  EXPECT_EQ(gui.Shown.load(), 1);

  std::atomic<int> result{0};
  std::thread worker([&] { result = PlatformMessageBox("c", "from worker", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([&] { return gui.PostedCount() == 1; }));
  gui.RunPosted();
  worker.join();
  EXPECT_EQ(result.load(), MessageBoxResultNo);
  EXPECT_EQ(gui.Shown.load(), 2);
  EXPECT_EQ(gui.ShownOn, std::this_thread::get_id());
  s_gui = nullptr;
}

TEST_F(MessageBoxTest, RefusalReleasesAWorkerWhoseBoxTheGuiHasNotShown) {
  FakeGui gui;
  s_gui = &gui;
  PlatformUiBackend backend = FakeBackend();
  PlatformInstallUiBackend(&backend);

  std::atomic<int> result{0};
  std::thread worker([&] { result = PlatformMessageBox("c", "t", MessageBoxYesNo); });
  ASSERT_TRUE(WaitFor([&] { return gui.PostedCount() == 1; }));
  // The GUI thread is busy joining: it runs nothing posted until the worker has ended.
  PlatformRefuseWorkerDialogs(true);
  worker.join();
  EXPECT_EQ(result.load(), MessageBoxResultYes);
  // The box the worker gave up on is not shown afterwards.
  gui.RunPosted();
  EXPECT_EQ(gui.Shown.load(), 0);
  s_gui = nullptr;
}

}  // namespace
