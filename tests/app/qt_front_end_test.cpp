// The Qt front end with real widgets on the offscreen platform: the main window with
// its menus and status bar, modal dialogs, frames drawn into the window, keys into
// the plug-in, and the debug list view under a flood of lines.
#include "frontend/qt/qt_front_end.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "platform/host.h"
#include "plugins/host/controller_host.h"
#include "resources/resources.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/window_services.h"
#include "tests/app/app_fixture.h"

namespace {

using QtFrontEndTest = AppTest;

QMainWindow* Main() { return qobject_cast<QMainWindow*>(QtMainWindow()); }

QAction* MenuAction(const QString& text) {
  for (QAction* menu : Main()->menuBar()->actions())
    for (QAction* item : menu->menu()->actions())
      if (item->text() == text) return item;
  return nullptr;
}

// Runs `step` on the modal dialog once it is shown (from inside its event loop).
void WhenModalShown(std::function<void(QWidget*)> step) {
  QTimer::singleShot(0, [step] {
    QWidget* modal = nullptr;
    for (int tries = 0; tries < 500 && !(modal = QApplication::activeModalWidget()); ++tries)
      QTest::qWait(10);
    ASSERT_NE(modal, nullptr);
    step(modal);
  });
}

template <typename T>
T* Child(QWidget* parent, const QString& text) {
  for (T* child : parent->findChildren<T*>())
    if (child->text() == text) return child;
  return nullptr;
}

// Waits (processing events) until `done` holds; false after `rounds` rounds.
bool ProcessUntil(const std::function<bool()>& done, int rounds = 2000) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    QTest::qWait(5);
  }
  return done();
}

TEST_F(QtFrontEndTest, MainWindowMenusAndStatusBar) {
  QuietStartUp();
  ProcessQtEvents();
  ASSERT_NE(Main(), nullptr);
  EXPECT_EQ(Main()->windowTitle(), "Kestrova - Debugger");
  EXPECT_TRUE(Main()->isVisible());
  QStringList menus;
  for (QAction* menu : Main()->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Debug", "&Emulation", "&Settings", "VMU", "&Help"}));
  ASSERT_NE(MenuAction("Rese&t"), nullptr);
  EXPECT_FALSE(MenuAction("Rese&t")->isEnabled());
  EXPECT_FALSE(MenuAction("Help Contents...")->isEnabled());
  EXPECT_TRUE(MenuAction("Debug Console...")->isChecked());
  // The picture area has the size the settings ask for.
  EXPECT_EQ(Main()->centralWidget()->size(), QSize(640, 480));

  QLabel* ready = Child<QLabel>(Main()->statusBar(), "Ready");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->width(), 450);
  EXPECT_NE(Child<QLabel>(Main()->statusBar(), "FPS: 0.0"), nullptr);
  SetStatusText(0, "Status: %s", "Emulating...");
  EXPECT_EQ(ready->text(), "Status: Emulating...");

  Main()->resize(800, 600);
  ProcessQtEvents();
  EXPECT_EQ(PlatformStatusBarPaneEdges(), (std::vector<int>{450, 800}));

  // The console toggles through the menu; the check mark follows.
  auto consoleOpen = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == "Debug Console" && w->isVisible()) return true;
    return false;
  };
  EXPECT_TRUE(consoleOpen());
  MenuAction("Debug Console...")->trigger();
  ProcessQtEvents();
  EXPECT_FALSE(MenuAction("Debug Console...")->isChecked());
  EXPECT_FALSE(consoleOpen());
  MenuAction("Debug Console...")->trigger();
  EXPECT_TRUE(MenuAction("Debug Console...")->isChecked());
  EXPECT_TRUE(consoleOpen());

  // Closing the main window runs the shutdown sequence; the window stays until the
  // message loop ends.
  Main()->close();
  EXPECT_TRUE(KestrovaShutDown());
  EXPECT_TRUE(HasLine("!shutdown complete"));
}

TEST_F(QtFrontEndTest, ModalDialogsThroughTheirWidgets) {
  QuietStartUp();
  WhenModalShown([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Preferences");
    QCheckBox* statusBar = Child<QCheckBox>(dialog, "Show Statusbar");
    ASSERT_NE(statusBar, nullptr);
    EXPECT_FALSE(statusBar->isEnabled());
    QCheckBox* splash = Child<QCheckBox>(dialog, "Show Splash Screen");
    QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(6, splash->height() / 2));
    QTest::mouseClick(Child<QPushButton>(dialog, "OK"), Qt::LeftButton);
  });
  MenuAction("Preferences...")->trigger();
  EXPECT_EQ(ReadSettingInt("Settings", "ShowSplashScreen", -1), 1);
  EXPECT_EQ(Settings.ShowSplashScreen, 1);

  WhenModalShown([&](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Directorys");
    QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(edits.size(), 3);
    edits[0]->clear();
    QTest::keyClicks(edits[0], "/games/dc");
    QTest::mouseClick(Child<QPushButton>(dialog, "OK"), Qt::LeftButton);
  });
  MenuAction("Directorys...")->trigger();
  EXPECT_EQ(ReadSettingText("Settings", "DefaultDir", ""), "/games/dc");
  EXPECT_EQ(Settings.DefaultDir, "/games/dc");

  // Escape is Cancel.
  WhenModalShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  EXPECT_EQ(RunVideoDialog(), DialogCancel);

  // Message boxes: the default button answers Enter, texts are shown as they stand.
  WhenModalShown([](QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->icon(), QMessageBox::Warning);
    EXPECT_EQ(message->text(), "<b>header</b> - Continue?");
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(
      PlatformMessageBox("IP.BIN Error", "<b>header</b> - Continue?",
                         MessageBoxYesNo | MessageBoxDefaultButton2 | MessageBoxIconExclamation),
      MessageBoxResultNo);
  WhenModalShown([](QWidget* box) {
    EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Critical);
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_EQ(PlatformMessageBox("File Error", "You must load an image first!", MessageBoxIconStop),
            MessageBoxResultOk);
}

// A frame presented on another thread (as the emulation thread does) shows in the
// window's picture area at its top-left.
TEST_F(QtFrontEndTest, FramePresentedIntoTheWindow) {
  QuietStartUp();
  *SystemRegisterCell(0xA05F8044) = 0x5;         // display on, 16-bit
  *SystemRegisterCell(0xA05F805C) = 0x00077D3F;  // 640 x 480
  *SystemRegisterCell(0xA05F8050) = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint16_t pixel = x < 320 ? 0xF800 : 0x001F;  // red left, blue right
      MachineMemory.VideoRam[(y * 640 + x) * 2] = uint8_t(pixel);
      MachineMemory.VideoRam[(y * 640 + x) * 2 + 1] = uint8_t(pixel >> 8);
    }
  std::thread emulation([] { PresentFrame(MainWindow); });
  emulation.join();
  QImage shown;
  ASSERT_TRUE(ProcessUntil([&] {
    shown = Main()->centralWidget()->grab().toImage();
    return shown.pixelColor(10, 10) == QColor(255, 0, 0);
  }));
  EXPECT_EQ(shown.pixelColor(600, 400), QColor(0, 0, 255));

  // "&Update Frame" draws the frame video RAM holds now.
  MachineMemory.VideoRam[(10 * 640 + 10) * 2 + 1] = 0x07;
  MachineMemory.VideoRam[(10 * 640 + 10) * 2] = 0xE0;  // green
  MenuAction("&Update Frame")->trigger();
  ASSERT_TRUE(ProcessUntil([&] {
    return Main()->centralWidget()->grab().toImage().pixelColor(10, 10) == QColor(0, 255, 0);
  }));
}

// Keys pressed in the main window reach the keyboard plug-in: X is controller 1's A.
TEST_F(QtFrontEndTest, KeysReachThePlugin) {
  std::string pad = InstallPad("Plugins", KEYPADIN, "keypadin.so");
  QuietStartUp("ControllerPlugin=" + pad + "\n");
  QWidget* picture = Main()->centralWidget();
  Main()->activateWindow();
  picture->setFocus();
  ProcessQtEvents();
  // The plug-in takes the keyboard at its first poll and reads keys from the next.
  QTest::keyClick(picture, Qt::Key_Space);
  uint64_t released = Controller_GetDeviceState(0, 0);
  QTest::keyPress(picture, Qt::Key_X);
  EXPECT_EQ(Controller_GetDeviceState(0, 0) & 0x0004, 0u);
  QTest::keyRelease(picture, Qt::Key_X);
  EXPECT_EQ(Controller_GetDeviceState(0, 0) & 0xFFFF, released & 0xFFFF);
  EXPECT_NE(released & 0x0004, 0u);
}

// keypadin's key bindings in real widgets: click a field, press a key; a key another
// control holds is refused with its holder named; OK stores the table.
TEST_F(QtFrontEndTest, KeyBindingsDialogTakesTheNextKey) {
  std::string pad = InstallPad("Plugins", KEYPADIN, "keypadin.so");
  QuietStartUp("ControllerPlugin=" + pad + "\n");
  std::string refusal;
  WhenModalShown([&](QWidget* dialog) {
    QPushButton* a0 = Child<QPushButton>(dialog, "X");  // A of controller A
    ASSERT_NE(a0, nullptr);
    QTest::mouseClick(a0, Qt::LeftButton);
    EXPECT_TRUE(a0->isChecked());
    QTest::keyClick(dialog, Qt::Key_C);  // B's key
    for (QLabel* label : dialog->findChildren<QLabel*>())
      if (label->text().contains("already")) refusal = label->text().toStdString();
    QTest::keyClick(dialog, Qt::Key_Q);
    EXPECT_EQ(a0->text(), "Q");
    EXPECT_FALSE(a0->isChecked());
    QTest::mouseClick(Child<QPushButton>(dialog, "OK"), Qt::LeftButton);
  });
  Controller_Configure(MainWindow);
  EXPECT_EQ(refusal, "C is already bound to B of Controller A");
  EXPECT_EQ(ReadSettingText("keypadin", "A0", ""), "0x10");
}

// The GUI-thread timer that polls a gamepad plug-in runs in the Qt event loop, also
// inside a modal dialog's, until stopped.
int TimerTicks = 0;

TEST_F(QtFrontEndTest, GuiTimersTickInTheEventLoop) {
  QuietStartUp();
  TimerTicks = 0;
  int timer = PlatformStartGuiTimer(120, [] { ++TimerTicks; });
  EXPECT_TRUE(ProcessUntil([] { return TimerTicks >= 3; }));
  int inDialog = 0;
  WhenModalShown([&](QWidget* box) {
    int before = TimerTicks;
    ProcessUntil([&] { return TimerTicks > before; });
    inDialog = TimerTicks - before;
    QTest::keyClick(box, Qt::Key_Return);
  });
  PlatformMessageBox("Timer", "ticking", MessageBoxOk);
  EXPECT_GT(inDialog, 0);
  PlatformStopGuiTimer(timer);
  int stopped = TimerTicks;
  QTest::qWait(50);
  EXPECT_EQ(TimerTicks, stopped);
}

// 100,000 lines from another thread reach the view in batches, in order; stopping a
// running emulation that posts status texts and frames does not wait for the GUI.
TEST_F(QtFrontEndTest, DebugListFloodAndStopWhileRunning) {
  QuietStartUp("LimitDebugOutput=0\n");
  Settings.LimitDebugOutput = 0;
  QListView* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Debug Console") view = w->findChild<QListView*>();
  ASSERT_NE(view, nullptr);
  std::thread flood([] {
    for (int i = 0; i < 100000; ++i) DebugPrint("line %d", i);
  });
  flood.join();
  ASSERT_TRUE(ProcessUntil([&] { return view->model()->rowCount() == 100000; }));
  EXPECT_EQ(view->model()->index(99999, 0).data().toString(), "line 99999");
  EXPECT_EQ(view->model()->index(0, 0).data().toString(), "line 0");

  WriteFile("loop.bin", EndlessProgram());
  ASSERT_EQ(LoadBootFile(File("loop.bin").c_str(), 0), 1);
  *SystemRegisterCell(0xA05F8044) = 0x5;
  CpuState.PC = 0x8C010000;
  StartEmulation(true);
  // Frames are presented and their rate shown while the loop runs.
  ASSERT_TRUE(ProcessUntil([] { return PlatformStatusText(1) != "FPS: 0.0"; }));
  StopEmulation(true);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  ProcessQtEvents();
  EXPECT_NE(Child<QLabel>(Main()->statusBar(), "Status: Emulation Stopped"), nullptr);
}

// The emulation thread waits in a message box (an unhandled instruction) that the
// GUI thread has not shown yet: stopping releases it, and the box never appears.
TEST_F(QtFrontEndTest, StopReleasesAWorkerWaitingInAMessageBox) {
  QuietStartUp();
  CpuState.PC = 0x8C010000;  // zero words: unhandled
  StartEmulation(false);
  // The line comes just before the box; no GUI events are processed meanwhile.
  for (int i = 0; i < 1000 && !HasLine("Unhandled instruction H'0000 at H'8C010000"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopEmulation(false);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  ProcessQtEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Unhandled instruction H'0000 at H'8C010000");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  StartQtFrontEnd(argc, argv);
  // Ending the application would end every later event loop, the dialogs' too: the
  // tests leave the quit request out.
  WindowServices services = *InstalledWindowServices();
  services.PostQuit = [](int) {};
  InstallWindowServices(&services);
  testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  StopQtFrontEnd();
  return result;
}
