// The Qt front end with real widgets on the offscreen platform: the main window with
// its menus and status bar, modal dialogs, frames drawn into the window, keys into
// the plug-in, and the debug list view under a flood of lines.
#include "frontend/qt/qt_front_end.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <thread>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "media/boot_file.h"
#include "frontend/qt/qt_internal.h"
#include "media/images.h"
#include "platform/host.h"
#include "plugins/host/controller_host.h"
#include "resources/resources.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/serial_console.h"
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
  EXPECT_EQ(menus,
            (QStringList{"&File", "&Debug", "&View", "&Emulation", "&Settings", "VMU", "&Help"}));
  ASSERT_NE(MenuAction("Rese&t"), nullptr);
  EXPECT_FALSE(MenuAction("Rese&t")->isEnabled());
  EXPECT_FALSE(MenuAction("Help Contents...")->isEnabled());
  EXPECT_TRUE(MenuAction("Debug Console...")->isChecked());
  EXPECT_TRUE(MenuAction("Limit Speed")->isChecked());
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

TEST_F(QtFrontEndTest, SerialConsoleWindowAndConsoleHardwareItem) {
  QuietStartUp();
  ProcessQtEvents();
  QAction* hardware = MenuAction("Console Hardware");
  ASSERT_NE(hardware, nullptr);
  EXPECT_FALSE(hardware->isChecked());
  hardware->trigger();
  EXPECT_TRUE(hardware->isChecked());
  EXPECT_NE(Child<QLabel>(Main()->statusBar(),
                          "Console Hardware on: takes effect at the next reset or load"),
            nullptr);
  MenuAction("Rese&t")->setEnabled(true);
  ResetMachine();

  // Text sent before the window is open waits for it.
  WriteWord(0xFFE80008, 0x30);
  for (char c : std::string("before\r\n")) WriteByte(0xFFE8000C, uint8_t(c));
  ASSERT_NE(MenuAction("Serial Console..."), nullptr);
  MenuAction("Serial Console...")->trigger();
  QWidget* window = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Serial Console" && w->isVisible()) window = w;
  ASSERT_NE(window, nullptr);
  auto* output = window->findChild<QPlainTextEdit*>("SerialOutput");
  auto* input = window->findChild<QLineEdit*>("SerialInput");
  ASSERT_NE(output, nullptr);
  ASSERT_NE(input, nullptr);
  for (char c : std::string("after")) WriteByte(0xFFE8000C, uint8_t(c));
  EXPECT_TRUE(ProcessUntil([&] { return output->toPlainText() == "before\nafter"; }))
      << output->toPlainText().toStdString();

  // Closed, it keeps taking the text; shown again, it has all of it.
  window->close();
  for (char c : std::string(" more")) WriteByte(0xFFE8000C, uint8_t(c));
  MenuAction("Serial Console...")->trigger();
  EXPECT_TRUE(ProcessUntil([&] { return output->toPlainText() == "before\nafter more"; }));

  QTest::keyClicks(input, "typed");
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(input->text().isEmpty());
  std::string received;
  while (ReadWord(0xFFE80010) & 3) received += char(ReadByte(0xFFE80014));
  EXPECT_EQ(received, "typed\n");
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

// Fills video RAM with a 320 x 240 frame: red left half, blue right half, and presents it.
void PresentHalvesFrame() {
  *SystemRegisterCell(0xA05F8044) = 0x5;
  *SystemRegisterCell(0xA05F805C) = 239 << 10 | 159;  // 320 x 240
  *SystemRegisterCell(0xA05F8050) = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint16_t pixel = x < 160 ? 0xF800 : 0x001F;
      MachineMemory.VideoRam[(y * 320 + x) * 2] = uint8_t(pixel);
      MachineMemory.VideoRam[(y * 320 + x) * 2 + 1] = uint8_t(pixel >> 8);
    }
  PresentFrame(MainWindow);
}

// The frame fills the picture area by the View menu's choice, keeping its aspect,
// centred on black; a first start shows what to do instead of an empty area.
TEST_F(QtFrontEndTest, PictureScalesByTheViewChoice) {
  QuietStartUp();
  QWidget* picture = Main()->centralWidget();
  QLabel* hint = picture->findChild<QLabel*>("FirstStartHint");
  ASSERT_NE(hint, nullptr);
  picture->grab();
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().contains("File > Load ISO Image..."));
  EXPECT_TRUE(hint->text().contains("demo"));

  PresentHalvesFrame();
  for (int tries = 0; tries < 3 && picture->size() != QSize(760, 500); ++tries) {
    Main()->resize(760, Main()->height() + 500 - picture->height());
    ProcessQtEvents();
  }
  ASSERT_EQ(picture->size(), QSize(760, 500));
  struct Case {
    const char* Item;
    QRect Frame;  // where the frame lands in the 760 x 500 area
  };
  const Case cases[] = {
      {"&Fit Window", QRect(47, 0, 666, 500)},  // 4:3 in the height, centred
      {"&Integer Scale", QRect(60, 10, 640, 480)},
      {"&Original Size", QRect(0, 0, 320, 240)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    MenuAction(c.Item)->trigger();
    EXPECT_TRUE(MenuAction(c.Item)->isChecked());
    QImage shown = picture->grab().toImage();
    EXPECT_FALSE(hint->isVisible());
    const QRect& f = c.Frame;
    EXPECT_EQ(shown.pixelColor(f.left() + 2, f.center().y()), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(f.right() - 2, f.center().y()), QColor(0, 0, 255));
    const int redSide = f.left() + f.width() / 4;
    EXPECT_EQ(shown.pixelColor(redSide, f.top() + 1), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(redSide, f.bottom() - 1), QColor(255, 0, 0));
    // Black around the frame, where there is room.
    if (f.left() > 2) {
      EXPECT_EQ(shown.pixelColor(f.left() - 2, f.center().y()), QColor(0, 0, 0));
    }
    if (f.right() < 757) {
      EXPECT_EQ(shown.pixelColor(f.right() + 3, f.center().y()), QColor(0, 0, 0));
    }
    if (f.bottom() < 497 && f.top() > 0) {
      EXPECT_EQ(shown.pixelColor(redSide, f.bottom() + 3), QColor(0, 0, 0));
    }
  }
  EXPECT_EQ(ReadSettingText("Settings", "PictureScaling", ""), "Original Size");

  // The geometry in general: aspect kept, centred, whole multiples for Integer Scale.
  struct Geometry {
    QSize Frame, Area;
    PictureScaling Scaling;
    QRect Expected;
  };
  const Geometry geometries[] = {
      {{640, 480}, {640, 480}, PictureScaling::FitWindow, {0, 0, 640, 480}},
      {{640, 480}, {1920, 1080}, PictureScaling::FitWindow, {240, 0, 1440, 1080}},
      {{320, 240}, {1920, 1080}, PictureScaling::IntegerScale, {320, 60, 1280, 960}},
      {{640, 480}, {300, 200}, PictureScaling::FitWindow, {17, 0, 266, 200}},
      {{640, 480}, {300, 200}, PictureScaling::IntegerScale, {-170, -140, 640, 480}},
      {{640, 240}, {1280, 960}, PictureScaling::FitWindow, {0, 240, 1280, 480}},
      {{320, 240}, {1280, 960}, PictureScaling::OriginalSize, {0, 0, 320, 240}},
  };
  for (const Geometry& g : geometries)
    EXPECT_EQ(PictureTarget(g.Frame, g.Area, g.Scaling), g.Expected)
        << g.Area.width() << "x" << g.Area.height();
}

// Smooth scaling mixes neighbouring pixels; nearest keeps hard edges.
TEST_F(QtFrontEndTest, SmoothOrSharpScaling) {
  QuietStartUp();
  PresentHalvesFrame();
  QWidget* picture = Main()->centralWidget();
  Main()->resize(960 + 7, 720 + Main()->height() - picture->height());
  ProcessQtEvents();
  MenuAction("&Fit Window")->trigger();
  auto mixed = [&] {
    QImage shown = picture->grab().toImage();
    QRect f = PictureTarget({320, 240}, picture->size(), PictureScaling::FitWindow);
    int count = 0;
    for (int x = f.left(); x < f.right(); ++x) {
      QColor c = shown.pixelColor(x, f.center().y());
      if (c.red() > 0 && c.blue() > 0) ++count;
    }
    return count;
  };
  ASSERT_TRUE(MenuAction("&Smooth Scaling")->isChecked());
  EXPECT_GT(mixed(), 0);
  MenuAction("&Smooth Scaling")->trigger();
  EXPECT_FALSE(MenuAction("&Smooth Scaling")->isChecked());
  EXPECT_EQ(mixed(), 0);
  EXPECT_EQ(ReadSettingInt("Settings", "SmoothScaling", -1), 0);
}

TEST_F(QtFrontEndTest, FullScreenByF11AltEnterAndEscape) {
  QuietStartUp();
  QWidget* picture = Main()->centralWidget();
  Main()->activateWindow();
  picture->setFocus();
  ProcessQtEvents();
  QAction* full = MenuAction("F&ull Screen");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->shortcuts().contains(QKeySequence(Qt::Key_F11)));
  EXPECT_TRUE(full->shortcuts().contains(QKeySequence(Qt::ALT | Qt::Key_Return)));
  EXPECT_TRUE(MenuAction("Save Screenshot")->shortcuts().contains(QKeySequence(Qt::Key_F12)));

  QTest::keyClick(picture, Qt::Key_F11);
  ASSERT_TRUE(ProcessUntil([] { return Main()->isFullScreen(); }));
  EXPECT_TRUE(full->isChecked());
  EXPECT_FALSE(Main()->menuBar()->isVisible());
  EXPECT_EQ(ReadSettingInt("Settings", "FullScreen", -1), 1);
  QTest::keyClick(picture, Qt::Key_Escape);
  ASSERT_TRUE(ProcessUntil([] { return !Main()->isFullScreen(); }));
  EXPECT_TRUE(Main()->menuBar()->isVisible());
  EXPECT_FALSE(full->isChecked());
  QTest::keyClick(picture, Qt::Key_Return, Qt::AltModifier);
  ASSERT_TRUE(ProcessUntil([] { return Main()->isFullScreen(); }));
  full->trigger();
  ASSERT_TRUE(ProcessUntil([] { return !Main()->isFullScreen(); }));
  EXPECT_EQ(ReadSettingInt("Settings", "FullScreen", -1), 0);

  // A program left in full screen starts in it again, without its bars.
  MainWindowCommand(CommandExit);
  ResetKestrovaState();
  WriteSettings("[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n"
                "ShowUnspecifiedPluginErrors=0\nControllerPlugin=\nFullScreen=1\n");
  StartUp();
  ASSERT_TRUE(ProcessUntil([] { return Main()->isFullScreen(); }));
  EXPECT_FALSE(Main()->menuBar()->isVisible());
  EXPECT_FALSE(Main()->statusBar()->isVisible());
  EXPECT_TRUE(MenuAction("F&ull Screen")->isChecked());
}

// F12 saves the frame at its own size, whatever the window shows.
TEST_F(QtFrontEndTest, ScreenshotIsTheFrameAtItsOwnSize) {
  QuietStartUp();
  PresentHalvesFrame();
  Main()->resize(1100, 900);
  ProcessQtEvents();
  Main()->activateWindow();
  Main()->centralWidget()->setFocus();
  QTest::keyClick(Main()->centralWidget(), Qt::Key_F12);
  QDir folder(QString::fromStdString(File("screenshots")));
  QStringList files = folder.entryList({"*.png"}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QImage saved(folder.filePath(files[0]));
  ASSERT_EQ(saved.size(), QSize(320, 240));
  EXPECT_EQ(saved.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(saved.pixelColor(319, 239), QColor(0, 0, 255));
  EXPECT_NE(Child<QLabel>(Main()->statusBar(), "Screenshot saved as " + folder.filePath(files[0])),
            nullptr);
}

TEST_F(QtFrontEndTest, RecentMenuAndDroppedFiles) {
  QuietStartUp();
  QAction* recent = MenuAction("Recent");
  ASSERT_NE(recent, nullptr);
  ASSERT_NE(recent->menu(), nullptr);
  emit recent->menu()->aboutToShow();
  ASSERT_EQ(recent->menu()->actions().size(), 1);
  EXPECT_FALSE(recent->menu()->actions()[0]->isEnabled());

  // A file dropped onto the window is loaded by what it holds, and remembered.
  std::string image(17 * 2048, '\0');
  image.replace(16 * 2048, 6,
                "\x01"
                "CD001");
  WriteFile("dropped.iso", image);
  WriteFile("prog.bin", ExitProgram(5));
  for (const char* name : {"dropped.iso", "prog.bin"}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(File(name)))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Main(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Main(), &drop);
    ProcessQtEvents();
  }
  EXPECT_EQ(IsoLoaded, 1u);
  EXPECT_EQ(BootFileLoaded, 1u);
  EXPECT_EQ(CpuState.PC, 0xAC010000u);

  emit recent->menu()->aboutToShow();
  QList<QAction*> entries = recent->menu()->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), "&1 " + QString::fromStdString(File("prog.bin")));
  EXPECT_EQ(entries[1]->text(), "&2 " + QString::fromStdString(File("dropped.iso")));
  IsoLoaded = 0;
  entries[1]->trigger();
  EXPECT_EQ(IsoLoaded, 1u);
}

// Without a saved place the window's frame sits inside the screen; a saved place that
// is off the screen now is brought back onto it.
TEST_F(QtFrontEndTest, WindowFrameOnTheScreen) {
  QuietStartUp();
  const QRect room = Main()->screen()->availableGeometry();
  ProcessUntil([] { return false; }, 40);
  EXPECT_TRUE(room.contains(Main()->frameGeometry().topLeft()));
  EXPECT_NE(Main()->frameGeometry().topLeft(), QPoint(0, 0)) << "centred, not in the corner";

  MainWindowCommand(CommandExit);
  ResetKestrovaState();
  WriteSettings(
      "[Settings]\nShowSplashScreen=0\nShowUnspecifiedBIOSErrors=0\n"
      "ShowUnspecifiedPluginErrors=0\nControllerPlugin=\nWindowPositionX=-1\n"
      "WindowPositionY=-20\n");
  StartUp();
  ProcessUntil([] { return false; }, 40);
  EXPECT_TRUE(room.contains(Main()->frameGeometry().topLeft()))
      << Main()->frameGeometry().x() << "," << Main()->frameGeometry().y();
}

// Qt's file dialog keeps no settings store of its own in the user's folders.
TEST_F(QtFrontEndTest, FileDialogWritesNoSecondSettingsStore) {
  QuietStartUp();
  WhenModalShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
  MenuAction("&Load IP.BIN...")->trigger();
  EXPECT_TRUE(Lines() == std::vector<std::string>{">load ip.bin"});
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(config + "/QtProject.conf"));
  EXPECT_FALSE(QSettings(QSettings::UserScope, "QtProject").fileName().startsWith(config));
}

// Without a desktop launcher the readme opens in a viewer window of our own.
TEST_F(QtFrontEndTest, ReadmeInAViewerWindow) {
  QuietStartUp();
  WriteFile("readme.txt", "Kestrova readme\nline two\n");
  MenuAction("&Readme...")->trigger();
  QPlainTextEdit* viewer = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "DocumentViewer" && w->isVisible())
      viewer = qobject_cast<QPlainTextEdit*>(w);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->toPlainText(), "Kestrova readme\nline two\n");
  EXPECT_TRUE(viewer->isReadOnly());
  EXPECT_EQ(viewer->windowTitle(), "readme.txt - Kestrova");
  viewer->close();
}

// Frames that come faster than the screen refreshes are painted at most once a refresh.
TEST_F(QtFrontEndTest, RepaintsAtMostAtTheRefreshRate) {
  QuietStartUp();
  PresentHalvesFrame();
  ProcessQtEvents();
  int paints = 0;
  struct Counter : QObject {
    int* Count;
    explicit Counter(int* count) : Count(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*Count;
      return false;
    }
  } counter(&paints);
  Main()->centralWidget()->installEventFilter(&counter);
  const int interval = QtPictureRepaintInterval();
  ASSERT_GT(interval, 0);
  QElapsedTimer clock;
  clock.start();
  std::thread frames([] {
    for (int i = 0; i < 400; ++i) {
      PresentFrame(MainWindow);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  while (clock.elapsed() < 250) QTest::qWait(2);
  frames.join();
  ProcessUntil([] { return false; }, 10);
  const qint64 elapsed = clock.elapsed();
  Main()->centralWidget()->removeEventFilter(&counter);
  EXPECT_GT(paints, 0);
  EXPECT_LE(paints, elapsed / interval + 2) << paints << " paints in " << elapsed << " ms";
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
int s_timerTicks = 0;

TEST_F(QtFrontEndTest, GuiTimersTickInTheEventLoop) {
  QuietStartUp();
  s_timerTicks = 0;
  int timer = PlatformStartGuiTimer(120, [] { ++s_timerTicks; });
  EXPECT_TRUE(ProcessUntil([] { return s_timerTicks >= 3; }));
  int inDialog = 0;
  WhenModalShown([&](QWidget* box) {
    int before = s_timerTicks;
    ProcessUntil([&] { return s_timerTicks > before; });
    inDialog = s_timerTicks - before;
    QTest::keyClick(box, Qt::Key_Return);
  });
  PlatformMessageBox("Timer", "ticking", MessageBoxOk);
  EXPECT_GT(inDialog, 0);
  PlatformStopGuiTimer(timer);
  int stopped = s_timerTicks;
  QTest::qWait(50);
  EXPECT_EQ(s_timerTicks, stopped);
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
  // The user's folders of this run, so that a settings store Qt might write shows.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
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
