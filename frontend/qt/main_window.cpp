// The main window: menu by identifier, the picture area the frames are drawn into,
// the keyboard fed from its key events, the two-pane status bar, and the splash.
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <map>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/display_surface.h"
#include "platform/keyboard_device.h"
#include "resources/resources.h"
#include "shell/application.h"

namespace {

// Builds and runs the one main window and turns what the user does to it into the callbacks of the
// creation request. QtCreateMainWindow makes the window, menu and picture and sets the file's
// shared pointers, which the later calls use in place of the handle they are given;
// QtDestroyMainWindow clears them again. Frames arrive the other way: QtPictureChanged, callable
// from other threads, posts one RepaintPicture to the GUI thread, and the paint event that follows
// copies the newest picture and scales it. The picture size and the pending flag are atomics
// because they cross threads; the rest of the state belongs to the GUI thread.
constexpr int kLargestClientSide = 16384;

std::atomic<int> s_pictureWidth{0}, s_pictureHeight{0};
// True from the first change of the picture until RepaintPicture asks for the paint. While it is
// set, further frames post nothing, so a fast emulator cannot fill the queue.
std::atomic<bool> s_repaintPending{false};
// Started at each repaint request; invalid until the first one, which therefore does not wait.
QElapsedTimer s_lastRepaint;
PictureOptions s_options;

const char kFirstStartHint[] =
    "Nothing is loaded yet.\n\n"
    "Load a disc image with File > Load ISO Image..., or a game's IP.BIN with\n"
    "File > Load IP.BIN... (its boot file is loaded with it), then choose\n"
    "Emulation > Start. You can also drop an ISO image, an IP.BIN or a boot file\n"
    "onto this window.\n\n"
    "The bundled demo disc is prepared by \"tools/dev.sh run\" in build/demo-run\n"
    "(IP.BIN, 1ST_READ.BIN and kestrova-demo.iso).";

// PC scan codes of the keys, for events that carry no native scan code.
int ScanCodeOfKey(int key) {
  // Keys with an extended code have 0x80 added: Return is 0x1C and the keypad's Enter 0x9C, the up
  // arrow 0x48 + 0x80 = 0xC8. Qt gives one key value for the left and right Shift, Control and
  // Alt, so both sides get the left key's code here.
  static const std::map<int, int> codes = {
      {Qt::Key_Escape, 0x01},  {Qt::Key_1, 0x02},  {Qt::Key_2, 0x03},     {Qt::Key_3, 0x04},
      {Qt::Key_4, 0x05},       {Qt::Key_5, 0x06},  {Qt::Key_6, 0x07},     {Qt::Key_7, 0x08},
      {Qt::Key_8, 0x09},       {Qt::Key_9, 0x0A},  {Qt::Key_0, 0x0B},     {Qt::Key_Backspace, 0x0E},
      {Qt::Key_Tab, 0x0F},     {Qt::Key_Q, 0x10},  {Qt::Key_W, 0x11},     {Qt::Key_E, 0x12},
      {Qt::Key_R, 0x13},       {Qt::Key_T, 0x14},  {Qt::Key_Y, 0x15},     {Qt::Key_U, 0x16},
      {Qt::Key_I, 0x17},       {Qt::Key_O, 0x18},  {Qt::Key_P, 0x19},     {Qt::Key_Return, 0x1C},
      {Qt::Key_Control, 0x1D}, {Qt::Key_A, 0x1E},  {Qt::Key_S, 0x1F},     {Qt::Key_D, 0x20},
      {Qt::Key_F, 0x21},       {Qt::Key_G, 0x22},  {Qt::Key_H, 0x23},     {Qt::Key_J, 0x24},
      {Qt::Key_K, 0x25},       {Qt::Key_L, 0x26},  {Qt::Key_Shift, 0x2A}, {Qt::Key_Z, 0x2C},
      {Qt::Key_X, 0x2D},       {Qt::Key_C, 0x2E},  {Qt::Key_V, 0x2F},     {Qt::Key_B, 0x30},
      {Qt::Key_N, 0x31},       {Qt::Key_M, 0x32},  {Qt::Key_Alt, 0x38},   {Qt::Key_Space, 0x39},
      {Qt::Key_Enter, 0x9C},   {Qt::Key_Up, 0xC8}, {Qt::Key_Left, 0xCB},  {Qt::Key_Right, 0xCD},
      {Qt::Key_Down, 0xD0},
  };
  auto it = codes.find(key);
  // A key outside the table yields -1, which the key handlers pass on as it is.
  return it == codes.end() ? -1 : it->second;
}

int ScanCode(const QKeyEvent* event) {
  // X11 and Wayland key codes are the Linux input codes plus 8.
  QString platform = QGuiApplication::platformName();
  quint32 native = event->nativeScanCode();
  // The test for more than 8 keeps the Linux code above zero: Escape arrives as 9 and becomes 1.
  // Native codes name the key's position, so they hold whatever the keyboard layout; the table
  // below goes by the key's meaning and serves when the platform differs or the code has no
  // translation.
  if (native > 8 && (platform == "xcb" || platform == "wayland")) {
    int code = PlatformKeyboardScanCodeFromLinuxKey(int(native) - 8);
    if (code >= 0) return code;
  }
  return ScanCodeOfKey(event->key());
}

// The central widget: paints the latest frame, or the hint while there is none, and feeds the
// emulated keyboard. It must hold the focus for keys to arrive, which is why QtShowMainWindow
// gives it the focus.
class PictureWidget : public QWidget {
 public:
  PictureWidget(QWidget* parent, MainWindowEvents events) : QWidget(parent), events_(events) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background of an opaque widget, so paintEvent has to cover the whole
    // area itself; its black fill also makes the borders around a scaled frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hint_ = new QLabel(QString::fromUtf8(kFirstStartHint), this);
    hint_->setObjectName("FirstStartHint");
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setStyleSheet("color: #d0d0d0; background: transparent;");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    PlatformWindowPicture picture;
    // An empty picture or an empty shown part counts as no frame, and the hint comes back.
    bool shownAny = PlatformCopyWindowPicture(&picture) && picture.Width > 0 &&
                    picture.Height > 0 && picture.Shown.Right > picture.Shown.Left &&
                    picture.Shown.Bottom > picture.Shown.Top;
    hint_->setVisible(!shownAny);
    if (!shownAny) return;
    QRect shown(picture.Shown.Left, picture.Shown.Top, picture.Shown.Right - picture.Shown.Left,
                picture.Shown.Bottom - picture.Shown.Top);
    // QImage uses these pixels without copying them, so the picture must outlive the image. The
    // line length is given because lines are packed at two bytes a pixel: a width of 321 takes 642
    // bytes, where QImage would otherwise assume lines padded to four bytes, 644.
    QImage image(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width,
                 picture.Height, picture.Width * 2, QImage::Format_RGB16);
    QRect target = PictureTarget(shown.size(), size(), s_options.Scaling);
    // Smoothing is left off when the frame is drawn at its own size, since nothing is resampled
    // then.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          s_options.Smooth && target.size() != shown.size());
    painter.drawImage(target, image, shown);
  }
  void resizeEvent(QResizeEvent*) override {
    // Publishes the new size for QtPictureSize, which other threads may call.
    s_pictureWidth = width();
    s_pictureHeight = height();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape leaves full screen; it reaches the plug-in only in a window.
    if (event->key() == Qt::Key_Escape && window()->isFullScreen()) {
      if (events_.Command) events_.Command(CommandFullScreen);
      return;
    }
    PlatformKeyboardKeyEvent(ScanCode(event), true);
    if (events_.KeyDown) events_.KeyDown();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    // Held keys repeat as presses only, as the system's key messages do.
    if (event->isAutoRepeat()) return;
    PlatformKeyboardKeyEvent(ScanCode(event), false);
    if (events_.KeyUp) events_.KeyUp();
  }
  void focusInEvent(QFocusEvent*) override { PlatformKeyboardSetFocus(true); }
  void focusOutEvent(QFocusEvent*) override { PlatformKeyboardSetFocus(false); }

 private:
  MainWindowEvents events_;
  QLabel* hint_ = nullptr;
};

// The top-level window: reports closing, resizing and dropped files through the callbacks, each of
// which may be null, and remembers where it stood in its normal state.
class KestrovaWindow : public QMainWindow {
 public:
  explicit KestrovaWindow(MainWindowEvents events) : events_(events) { setAcceptDrops(true); }

  // The place of the window in its normal state (not maximised or full screen).
  QRect NormalFrame() const { return normal_; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The program ends through its quit request, after the shutdown sequence.
    event->ignore();
    if (events_.CloseRequest) events_.CloseRequest();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    NoteNormalPlace();
    // This is the size of the whole window inside its frame, menu and status bar included, not
    // that of the picture.
    if (events_.Resized) events_.Resized(width(), height());
  }
  void moveEvent(QMoveEvent* event) override {
    QMainWindow::moveEvent(event);
    NoteNormalPlace();
  }
  void showEvent(QShowEvent* event) override {
    QMainWindow::showEvent(event);
    // The window manager frames the window only once it is shown: then its title
    // bar is brought onto the screen if it is not.
    QTimer::singleShot(150, this, [this] { KeepFrameOnScreen(); });
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    // A drop counts by its first URL alone, and toLocalFile is empty for one that is not a file,
    // such as a web address.
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().first().toLocalFile().isEmpty())
      event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || urls.first().toLocalFile().isEmpty()) return;
    event->acceptProposedAction();
    // The path is copied out because the event and its data are gone when the timer runs.
    std::string path = urls.first().toLocalFile().toStdString();
    // Loading may show message boxes: not inside the drag and drop's own loop.
    QTimer::singleShot(0, this, [this, path] {
      if (events_.FileDropped) events_.FileDropped(path.c_str());
    });
  }

 private:
  // Records the frame just while the window is shown in its normal state, so maximising or going
  // full screen leaves the earlier place intact for QtGetWindowPlacement.
  void NoteNormalPlace() {
    if (isVisible() && !isMaximized() && !isFullScreen() && !isMinimized())
      normal_ = frameGeometry();
  }
  void KeepFrameOnScreen() {
    if (isFullScreen() || isMaximized()) return;
    QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where) return;
    QRect room = where->availableGeometry();
    QRect frame = frameGeometry();
    QPoint place = frame.topLeft();
    // Keeps at least the left 100 pixels and the top 50 within the screen's free area: with an
    // area from 0 to 1919, x = 2500 becomes 1819 and x = -30 becomes 0. The inner max matters on a
    // tiny area, because std::clamp needs its upper bound not to be below the lower.
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - 100)));
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - 50)));
    if (place != frame.topLeft()) move(place);
    NoteNormalPlace();
  }

  MainWindowEvents events_;
  // Invalid until the window has been noted once in its normal state.
  QRect normal_;
};

// Owns the picture, the menu actions and the status panes as Qt children; the pointers to them
// below are good only as long as this window lives.
KestrovaWindow* s_window = nullptr;
PictureWidget* s_picture = nullptr;
// Whether the saved placement was maximised; applied on showing the window and again on leaving
// full screen.
bool s_maximize = false;
bool s_placedByUs = false;  // no saved place: the window may move to make room
// Menu entries by command number, for QtSetMenuItemState; a list entry is held as the action that
// opens its submenu.
std::map<int, QAction*> s_actions;
QLabel* s_panes[2] = {nullptr, nullptr};
QSplashScreen* s_splash = nullptr;

// Reads a flat array: a Popup entry opens a new menu and the entries after it go there until the
// next Popup. Entries ahead of the first Popup have no menu and are skipped.
void BuildMenu(QMenuBar* bar, const MenuEntry* entries, int count, void (*command)(int)) {
  QMenu* menu = nullptr;
  for (int i = 0; i < count; ++i) {
    const MenuEntry& entry = entries[i];
    if (entry.Kind == MenuEntryKind::Popup) {
      menu = bar->addMenu(QString::fromUtf8(entry.Text));
      continue;
    }
    if (!menu) continue;
    if (entry.Kind == MenuEntryKind::Separator) {
      menu->addSeparator();
      continue;
    }
    int id = entry.Id;
    if (entry.State & MenuItemList) {
      // File > Recent: the entries are read each time the list opens.
      QMenu* list = menu->addMenu(QString::fromUtf8(entry.Text));
      QObject::connect(list, &QMenu::aboutToShow, list, [list, command] {
        // Clearing deletes the old entries and their connections with them, so reopening the list
        // does not pile them up.
        list->clear();
        std::vector<std::string> files = RecentFiles();
        if (files.empty()) list->addAction("(none)")->setEnabled(false);
        for (size_t i = 0; i < files.size(); ++i) {
          // The underlined digit runs 1 to 9, then 0 for the tenth file, (9 + 1) % 10; an eleventh
          // would share 1 with the first.
          QString text = QString("&%1 %2").arg((i + 1) % 10).arg(QString::fromStdString(files[i]));
          int recent = CommandRecentFile0 + int(i);
          QObject::connect(list->addAction(text), &QAction::triggered, list, [recent, command] {
            if (command) command(recent);
          });
        }
      });
      s_actions[id] = list->menuAction();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(entry.Text));
    if (entry.Shortcut) {
      QList<QKeySequence> keys{QKeySequence(QString::fromUtf8(entry.Shortcut))};
      if (id == CommandFullScreen)
        keys << QKeySequence(Qt::ALT | Qt::Key_Return) << QKeySequence(Qt::ALT | Qt::Key_Enter);
      action->setShortcuts(keys);
      // Also while the menu bar is hidden in full screen.
      action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // The range test relies on the numbering of the commands from CommandFitWindow to
    // CommandFullScreen. These entries start checked whatever their state says, until
    // QtSetMenuItemState sets them.
    if ((entry.State & MenuItemChecked) || (id >= CommandFitWindow && id <= CommandFullScreen)) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    action->setEnabled(!(entry.State & MenuItemGreyed));
    QObject::connect(action, &QAction::triggered, action, [action, id, command] {
      // The check mark follows the program's state, not the click.
      if (action->isCheckable()) action->setChecked(!action->isChecked());
      if (command) command(id);
    });
    s_actions[id] = action;
  }
}

}  // namespace

// Builds the window without showing it; QtShowMainWindow does that. An earlier window is destroyed
// first, as the shared pointers can describe just one. The menu is built before the sizing because
// its height is part of the sum.
PlatformWindow QtCreateMainWindow(const MainWindowRequest& request) {
  QtDestroyMainWindow();
  s_window = new KestrovaWindow(request.Events);
  s_window->setWindowTitle(QString::fromUtf8(request.Title ? request.Title : ""));
  s_window->setWindowIcon(QIcon(ResourceBitmap(request.IconResource)));
  BuildMenu(s_window->menuBar(), request.Menu, request.MenuCount, request.Events.Command);
  s_picture = new PictureWidget(s_window, request.Events);
  s_window->setCentralWidget(s_picture);
  // A zero or negative request becomes 1 and a huge one 16384, so the window has a usable size.
  int width = std::clamp(request.ClientWidth, 1, kLargestClientSide);
  int height = std::clamp(request.ClientHeight, 1, kLargestClientSide);
  // The request speaks of the picture: 480 lines with a menu 22 high make a window 502 high. The
  // status bar adds its own height when it is created.
  s_window->resize(width, height + s_window->menuBar()->sizeHint().height());
  // A saved place is used as it stands (KeepFrameOnScreen mends one that is off the
  // screen now); a first start centres the window on the screen.
  const WindowPlacement& place = request.Placement;
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && !place.HasPosition) {
    QRect room = screen->availableGeometry();
    QSize outer = s_window->size() + QSize(0, 60);  // title bar and status bar, roughly
    // On a free area of 1920 by 1040, a window of 640 by 502 counts as 640 by 562 and lands at
    // 640, 239. The max keeps the top left corner on the screen when the window is larger than the
    // area.
    s_window->move(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                   room.top() + std::max(0, (room.height() - outer.height()) / 2));
  } else if (place.HasPosition) {
    s_window->move(place.X, place.Y);
  }
  s_maximize = place.Maximized;
  s_placedByUs = !place.HasPosition;
  s_options = request.Picture;
  // Set by hand because the picture's resize event may not come until the window is shown, and
  // callers may ask for the size before that.
  s_pictureWidth = width;
  s_pictureHeight = height;
  return reinterpret_cast<PlatformWindow>(s_window);
}

void QtShowMainWindow(PlatformWindow) {
  if (!s_window) return;
  // Full screen wins over maximised; s_maximize is kept for when full screen ends.
  if (s_options.FullScreen) {
    s_window->menuBar()->hide();
    s_window->statusBar()->hide();
    s_window->showFullScreen();
  } else if (s_maximize)
    s_window->showMaximized();
  else
    s_window->show();
  s_window->raise();
  s_window->activateWindow();
  s_picture->setFocus();
}

void QtSetCaption(PlatformWindow, const char* caption) {
  if (s_window) s_window->setWindowTitle(QString::fromUtf8(caption ? caption : ""));
}

// An unknown number is ignored. An entry becomes checkable the first time it is checked and stays
// so. Setting the mark does not raise triggered, so no command runs from here.
void QtSetMenuItemState(PlatformWindow, int id, bool checked, bool enabled) {
  auto it = s_actions.find(id);
  if (it == s_actions.end()) return;
  QAction* action = it->second;
  if (checked) action->setCheckable(true);
  action->setChecked(checked);
  action->setEnabled(enabled);
}

bool QtShowSplash(int bitmapResource) {
  // A second call keeps the splash already up, whatever bitmap it names.
  if (s_splash) return true;
  QPixmap bitmap = ResourceBitmap(bitmapResource);
  if (bitmap.isNull()) return false;
  s_splash = new QSplashScreen(bitmap);
  s_splash->show();
  // The message loop may not be running yet, so the events waiting are handled here to get the
  // splash painted.
  ProcessQtEvents();
  return true;
}

void QtCloseSplash() {
  delete s_splash;
  s_splash = nullptr;
}

// Needs the main window and fails without it. The panes are made once; later calls just empty
// them.
bool QtCreateStatusBar() {
  if (!s_window) return false;
  if (!s_panes[0]) {
    QStatusBar* bar = s_window->statusBar();
    bar->setSizeGripEnabled(true);
    s_panes[0] = new QLabel(bar);
    s_panes[1] = new QLabel(bar);
    s_panes[0]->setTextFormat(Qt::PlainText);
    s_panes[1]->setTextFormat(Qt::PlainText);
    s_panes[0]->setFixedWidth(StatusPane0Width);
    s_panes[0]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    s_panes[1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(s_panes[0]);
    // The stretch of 1 gives this pane all the width the fixed first pane leaves.
    bar->addWidget(s_panes[1], 1);
    // The picture area keeps the size asked for: the window grows by the bar.
    int picture = s_pictureHeight.load();
    // A window 502 high with a bar 24 high grows to 526, leaving the picture its 480 lines. The
    // resize can report passing sizes of the picture, so the height noted before it is put back.
    s_window->resize(s_window->width(), s_window->height() + bar->sizeHint().height());
    s_pictureHeight = picture;
  }
  s_panes[0]->clear();
  s_panes[1]->clear();
  return true;
}

void QtSetStatusText(int pane, const char* text) {
  // Text set before the status bar exists, or after the window is gone, is dropped.
  if (pane < 0 || pane > 1 || !s_panes[pane]) return;
  s_panes[pane]->setText(QString::fromUtf8(text ? text : ""));
}

// Also runs when there is no window, as on the first creation. Deleting the window frees its
// children and cancels timers tied to it or to the picture, so a delayed RepaintPicture may never
// run; the pending flag must be reset here or later frames would post nothing.
void QtDestroyMainWindow() {
  s_actions.clear();
  s_panes[0] = s_panes[1] = nullptr;
  s_picture = nullptr;
  delete s_window;
  s_window = nullptr;
  // A repaint waiting for the old picture went with it.
  s_repaintPending = false;
  s_lastRepaint.invalidate();
  s_pictureWidth = 0;
  s_pictureHeight = 0;
}

// Gives 0 by 0 while there is no window. The two values are read separately, so a resize in
// between can pair an old width with a new height.
void QtPictureSize(int* width, int* height) {
  *width = s_pictureWidth.load();
  *height = s_pictureHeight.load();
}

// Frames may come faster than the display shows them: the picture is repainted at
// most once per refresh of the screen it is on.
void RepaintPicture() {
  // A posted call can arrive after the window is gone; the flag is cleared so that a later picture
  // can post again.
  if (!s_picture) {
    s_repaintPending = false;
    return;
  }
  QScreen* screen = s_picture->screen();
  // A screen that reports a rate of 1 or less is taken as 60 Hz, which also keeps the division
  // sound. The interval is cut to whole milliseconds: 60 Hz gives 16.
  double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  qint64 interval = qint64(1000.0 / rate);
  qint64 since = s_lastRepaint.isValid() ? s_lastRepaint.elapsed() : interval;
  if (since < interval) {
    // With 10 of 16 ms gone, this tries again in 6. The flag stays set meanwhile, so the frames of
    // those 6 ms share one repaint, which shows the newest.
    QTimer::singleShot(int(interval - since), s_picture, RepaintPicture);
    return;
  }
  s_lastRepaint.start();
  // Cleared before the paint copies the picture: a change after this point posts a new repaint,
  // and one before it is in the copy. Clearing it after the paint could lose a frame.
  s_repaintPending = false;
  s_picture->update();
}

void QtPictureChanged() {
  // The exchange lets just one of several threads arriving together do the posting.
  if (s_repaintPending.exchange(true)) return;
  PostToGui(RepaintPicture);
}

// Uses the same sum as RepaintPicture, so a 144 Hz screen gives 6. Without a picture the primary
// screen decides.
int QtPictureRepaintInterval() {
  QScreen* screen = s_picture ? s_picture->screen() : QGuiApplication::primaryScreen();
  double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  return int(1000.0 / rate);
}

void QtSetPictureOptions(PlatformWindow, const PictureOptions& options) {
  // Compared before the new options overwrite the old, so the window changes state just when full
  // screen was switched; a change of scaling or smoothing only repaints.
  bool full = options.FullScreen != s_options.FullScreen;
  s_options = options;
  if (!s_window) return;
  if (full) {
    if (options.FullScreen) {
      s_window->menuBar()->hide();
      s_window->statusBar()->hide();
      s_window->showFullScreen();
    } else {
      s_window->menuBar()->show();
      s_window->statusBar()->show();
      s_window->showNormal();
      // Full screen is left first and the window then maximised, if it was saved that way.
      if (s_maximize) s_window->showMaximized();
    }
  }
  if (s_picture) s_picture->update();
}

bool QtGetWindowPlacement(PlatformWindow, WindowPlacement& placement) {
  if (!s_window) return false;
  QRect frame = s_window->NormalFrame();
  // No normal place has been noted yet, for instance before the window is first shown, so the
  // present frame serves.
  if (!frame.isValid()) frame = s_window->frameGeometry();
  placement.HasPosition = true;
  placement.X = frame.x();
  placement.Y = frame.y();
  // The picture area of the normal window: the frame less its borders, bars and menu.
  QSize margins = s_window->frameGeometry().size() - s_window->size();
  int bars = s_window->menuBar()->sizeHint().height() +
             (s_window->statusBar()->isVisible() ? s_window->statusBar()->sizeHint().height() : 0);
  // Maximised or full screen, the picture's present size is not the one to save, so it is worked
  // out from the normal frame: a frame 560 high, less 30 of borders and title and 46 of menu and
  // status bar, leaves 484.
  bool special = s_window->isMaximized() || s_window->isFullScreen();
  placement.ClientWidth = special ? frame.width() - margins.width() : s_picture->width();
  placement.ClientHeight = special ? frame.height() - margins.height() - bars : s_picture->height();
  // In full screen the window does not count as maximised, so the state it will return to is
  // reported.
  placement.Maximized = s_window->isMaximized() || (s_window->isFullScreen() && s_maximize);
  return true;
}

QWidget* QtMainWindow() { return s_window; }

QRect PictureTarget(QSize frame, QSize area, PictureScaling scaling) {
  if (frame.isEmpty() || area.isEmpty()) return QRect();
  QSize size = frame;
  switch (scaling) {
    // Placed at the top left, not centred; what does not fit the area is cut off by the painter.
    case PictureScaling::OriginalSize: return QRect(QPoint(0, 0), frame);
    case PictureScaling::IntegerScale: {
      int factor =
          std::max(1, std::min(area.width() / frame.width(), area.height() / frame.height()));
      size = frame * factor;
      break;
    }
    // 640 by 480 in 1000 by 600 becomes 800 by 600, centred with 100 free on either side.
    case PictureScaling::FitWindow: size = frame.scaled(area, Qt::KeepAspectRatio); break;
  }
  return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
               size);
}

void PlaceBesideMainWindow(QWidget* window) {
  if (!window || !s_window) return;
  // Right of the main window, else left of it; on a first start the main window makes
  // room when both fit side by side. Never over the screen's edge.
  QRect main = s_window->frameGeometry();
  QScreen* screen = s_window->screen() ? s_window->screen() : QGuiApplication::primaryScreen();
  QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  // A window not shown yet may have a size smaller than it will want, so its size hint sets the
  // minimum.
  QSize size = window->frameGeometry().size().expandedTo(window->sizeHint());
  bool right = main.right() + 8 + size.width() <= room.right();
  bool left = main.left() - 8 - size.width() >= room.left();
  if (!right && !left && s_placedByUs && !s_window->isMaximized() && !s_window->isFullScreen() &&
      main.width() + 8 + size.width() <= room.width()) {
    // In a room 1920 wide, a main window of 1000 and a console of 800 leave 112 over: the main
    // window moves to 56 and the console goes to 1063. The rectangle is changed along with the
    // window because the placing below reads it, and the real frame may follow later.
    main.moveLeft(room.left() + (room.width() - main.width() - 8 - size.width()) / 2);
    s_window->move(main.topLeft());
    right = true;
  }
  QPoint place = right  ? QPoint(main.right() + 8, main.top())
                 : left ? QPoint(main.left() - 8 - size.width(), main.top())
                        : QPoint(room.right() - size.width(), main.top() + 40);
  // A window wider than the screen starts at the left edge; the inner max keeps the bounds in
  // order for std::clamp.
  place.setX(
      std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - size.width())));
  place.setY(
      std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
  window->move(place);
}

int QtKeyScanCode(const QKeyEvent* event) { return ScanCode(event); }
