// The two-pane status bar of the headless backend.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// Drives the status bar functions against the headless backend. The failure switch and the
// recorded history outlive a test, so each test sets the switch and clears the history before it
// creates a bar.
TEST(StatusBar, CreationPanesAndLayout) {
  HeadlessFailStatusBar(false);
  HeadlessClearStatusHistory();
  PlatformLayoutStatusBar(640, 480);
  ASSERT_TRUE(PlatformCreateStatusBar());
  EXPECT_TRUE(PlatformStatusBarExists());
  // The layout was given before the bar existed and still counts. The first edge stays at 450 and
  // the last follows the width, 640 here and 800 below.
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 640}));

  PlatformSetStatusText(0, "Ready");
  PlatformSetStatusText(1, "FPS: 59.94");
  PlatformSetStatusText(2, "no such pane");
  PlatformSetStatusText(-1, "no such pane");
  PlatformSetStatusText(0, nullptr);
  EXPECT_EQ(PlatformStatusText(0), "");
  EXPECT_EQ(PlatformStatusText(1), "FPS: 59.94");
  EXPECT_EQ(PlatformStatusText(5), "");
  auto history = HeadlessStatusHistory();
  // Three of the five calls are recorded: the two texts and the null one, which empties pane 0.
  // Panes 2 and -1 leave no entry.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].Pane, 0);
  EXPECT_EQ(history[0].Text, "Ready");
  EXPECT_EQ(history[1].Pane, 1);
  EXPECT_EQ(history[1].Text, "FPS: 59.94");

  PlatformLayoutStatusBar(800, 600);
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 800}));
}

TEST(StatusBar, FailedCreationLeavesNoBar) {
  HeadlessFailStatusBar(true);
  HeadlessClearStatusHistory();
  EXPECT_FALSE(PlatformCreateStatusBar());
  EXPECT_FALSE(PlatformStatusBarExists());
  PlatformSetStatusText(0, "Ready");
  EXPECT_EQ(PlatformStatusText(0), "");
  // The request is still recorded.
  ASSERT_EQ(HeadlessStatusHistory().size(), 1u);
  HeadlessFailStatusBar(false);
  EXPECT_TRUE(PlatformCreateStatusBar());
}

}  // namespace
