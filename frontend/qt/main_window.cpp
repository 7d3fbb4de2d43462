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

constexpr int LargestClientSide = 16384;

std::atomic<int> PictureWidth{0}, PictureHeight{0};
std::atomic<bool> RepaintPending{false};
QElapsedTimer LastRepaint;
PictureOptions Options;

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
  return it == codes.end() ? -1 : it->second;
}

int ScanCode(const QKeyEvent* event) {
  // X11 and Wayland key codes are the Linux input codes plus 8.
  QString platform = QGuiApplication::platformName();
  quint32 native = event->nativeScanCode();
  if (native > 8 && (platform == "xcb" || platform == "wayland")) {
    int code = PlatformKeyboardScanCodeFromLinuxKey(int(native) - 8);
    if (code >= 0) return code;
  }
  return ScanCodeOfKey(event->key());
}

class PictureWidget : public QWidget {
 public:
  PictureWidget(QWidget* parent, MainWindowEvents events) : QWidget(parent), events_(events) {
    setFocusPolicy(Qt::StrongFocus);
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
    bool shownAny = PlatformCopyWindowPicture(&picture) && picture.Width > 0 &&
                    picture.Height > 0 && picture.Shown.Right > picture.Shown.Left &&
                    picture.Shown.Bottom > picture.Shown.Top;
    hint_->setVisible(!shownAny);
    if (!shownAny) return;
    QRect shown(picture.Shown.Left, picture.Shown.Top, picture.Shown.Right - picture.Shown.Left,
                picture.Shown.Bottom - picture.Shown.Top);
    QImage image(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width,
                 picture.Height, picture.Width * 2, QImage::Format_RGB16);
    QRect target = PictureTarget(shown.size(), size(), Options.Scaling);
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          Options.Smooth && target.size() != shown.size());
    painter.drawImage(target, image, shown);
  }
  void resizeEvent(QResizeEvent*) override {
    PictureWidth = width();
    PictureHeight = height();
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
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().first().toLocalFile().isEmpty())
      event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || urls.first().toLocalFile().isEmpty()) return;
    event->acceptProposedAction();
    std::string path = urls.first().toLocalFile().toStdString();
    // Loading may show message boxes: not inside the drag and drop's own loop.
    QTimer::singleShot(0, this, [this, path] {
      if (events_.FileDropped) events_.FileDropped(path.c_str());
    });
  }

 private:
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
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - 100)));
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - 50)));
    if (place != frame.topLeft()) move(place);
    NoteNormalPlace();
  }

  MainWindowEvents events_;
  QRect normal_;
};

KestrovaWindow* Window = nullptr;
PictureWidget* Picture = nullptr;
bool Maximize = false;
bool PlacedByUs = false;  // no saved place: the window may move to make room
std::map<int, QAction*> Actions;
QLabel* Panes[2] = {nullptr, nullptr};
QSplashScreen* Splash = nullptr;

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
        list->clear();
        std::vector<std::string> files = RecentFiles();
        if (files.empty()) list->addAction("(none)")->setEnabled(false);
        for (size_t i = 0; i < files.size(); ++i) {
          QString text = QString("&%1 %2").arg((i + 1) % 10).arg(QString::fromStdString(files[i]));
          int recent = CommandRecentFile0 + int(i);
          QObject::connect(list->addAction(text), &QAction::triggered, list, [recent, command] {
            if (command) command(recent);
          });
        }
      });
      Actions[id] = list->menuAction();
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
    Actions[id] = action;
  }
}

}  // namespace

PlatformWindow QtCreateMainWindow(const MainWindowRequest& request) {
  QtDestroyMainWindow();
  Window = new KestrovaWindow(request.Events);
  Window->setWindowTitle(QString::fromUtf8(request.Title ? request.Title : ""));
  Window->setWindowIcon(QIcon(ResourceBitmap(request.IconResource)));
  BuildMenu(Window->menuBar(), request.Menu, request.MenuCount, request.Events.Command);
  Picture = new PictureWidget(Window, request.Events);
  Window->setCentralWidget(Picture);
  int width = std::clamp(request.ClientWidth, 1, LargestClientSide);
  int height = std::clamp(request.ClientHeight, 1, LargestClientSide);
  Window->resize(width, height + Window->menuBar()->sizeHint().height());
  // A saved place is used as it stands (KeepFrameOnScreen mends one that is off the
  // screen now); a first start centres the window on the screen.
  const WindowPlacement& place = request.Placement;
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && !place.HasPosition) {
    QRect room = screen->availableGeometry();
    QSize outer = Window->size() + QSize(0, 60);  // title bar and status bar, roughly
    Window->move(room.left() + std::max(0, (room.width() - outer.width()) / 2),
                 room.top() + std::max(0, (room.height() - outer.height()) / 2));
  } else if (place.HasPosition) {
    Window->move(place.X, place.Y);
  }
  Maximize = place.Maximized;
  PlacedByUs = !place.HasPosition;
  Options = request.Picture;
  PictureWidth = width;
  PictureHeight = height;
  return reinterpret_cast<PlatformWindow>(Window);
}

void QtShowMainWindow(PlatformWindow) {
  if (!Window) return;
  if (Options.FullScreen) {
    Window->menuBar()->hide();
    Window->statusBar()->hide();
    Window->showFullScreen();
  } else if (Maximize)
    Window->showMaximized();
  else
    Window->show();
  Window->raise();
  Window->activateWindow();
  Picture->setFocus();
}

void QtSetCaption(PlatformWindow, const char* caption) {
  if (Window) Window->setWindowTitle(QString::fromUtf8(caption ? caption : ""));
}

void QtSetMenuItemState(PlatformWindow, int id, bool checked, bool enabled) {
  auto it = Actions.find(id);
  if (it == Actions.end()) return;
  QAction* action = it->second;
  if (checked) action->setCheckable(true);
  action->setChecked(checked);
  action->setEnabled(enabled);
}

bool QtShowSplash(int bitmapResource) {
  if (Splash) return true;
  QPixmap bitmap = ResourceBitmap(bitmapResource);
  if (bitmap.isNull()) return false;
  Splash = new QSplashScreen(bitmap);
  Splash->show();
  ProcessQtEvents();
  return true;
}

void QtCloseSplash() {
  delete Splash;
  Splash = nullptr;
}

bool QtCreateStatusBar() {
  if (!Window) return false;
  if (!Panes[0]) {
    QStatusBar* bar = Window->statusBar();
    bar->setSizeGripEnabled(true);
    Panes[0] = new QLabel(bar);
    Panes[1] = new QLabel(bar);
    Panes[0]->setTextFormat(Qt::PlainText);
    Panes[1]->setTextFormat(Qt::PlainText);
    Panes[0]->setFixedWidth(StatusPane0Width);
    Panes[0]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panes[1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(Panes[0]);
    bar->addWidget(Panes[1], 1);
    // The picture area keeps the size asked for: the window grows by the bar.
    int picture = PictureHeight.load();
    Window->resize(Window->width(), Window->height() + bar->sizeHint().height());
    PictureHeight = picture;
  }
  Panes[0]->clear();
  Panes[1]->clear();
  return true;
}

void QtSetStatusText(int pane, const char* text) {
  if (pane < 0 || pane > 1 || !Panes[pane]) return;
  Panes[pane]->setText(QString::fromUtf8(text ? text : ""));
}

void QtDestroyMainWindow() {
  Actions.clear();
  Panes[0] = Panes[1] = nullptr;
  Picture = nullptr;
  delete Window;
  Window = nullptr;
  // A repaint waiting for the old picture went with it.
  RepaintPending = false;
  LastRepaint.invalidate();
  PictureWidth = 0;
  PictureHeight = 0;
}

void QtPictureSize(int* width, int* height) {
  *width = PictureWidth.load();
  *height = PictureHeight.load();
}

// Frames may come faster than the display shows them: the picture is repainted at
// most once per refresh of the screen it is on.
void RepaintPicture() {
  if (!Picture) {
    RepaintPending = false;
    return;
  }
  QScreen* screen = Picture->screen();
  double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  qint64 interval = qint64(1000.0 / rate);
  qint64 since = LastRepaint.isValid() ? LastRepaint.elapsed() : interval;
  if (since < interval) {
    QTimer::singleShot(int(interval - since), Picture, RepaintPicture);
    return;
  }
  LastRepaint.start();
  RepaintPending = false;
  Picture->update();
}

void QtPictureChanged() {
  if (RepaintPending.exchange(true)) return;
  PostToGui(RepaintPicture);
}

int QtPictureRepaintInterval() {
  QScreen* screen = Picture ? Picture->screen() : QGuiApplication::primaryScreen();
  double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  return int(1000.0 / rate);
}

void QtSetPictureOptions(PlatformWindow, const PictureOptions& options) {
  bool full = options.FullScreen != Options.FullScreen;
  Options = options;
  if (!Window) return;
  if (full) {
    if (options.FullScreen) {
      Window->menuBar()->hide();
      Window->statusBar()->hide();
      Window->showFullScreen();
    } else {
      Window->menuBar()->show();
      Window->statusBar()->show();
      Window->showNormal();
      if (Maximize) Window->showMaximized();
    }
  }
  if (Picture) Picture->update();
}

bool QtGetWindowPlacement(PlatformWindow, WindowPlacement& placement) {
  if (!Window) return false;
  QRect frame = Window->NormalFrame();
  if (!frame.isValid()) frame = Window->frameGeometry();
  placement.HasPosition = true;
  placement.X = frame.x();
  placement.Y = frame.y();
  // The picture area of the normal window: the frame less its borders, bars and menu.
  QSize margins = Window->frameGeometry().size() - Window->size();
  int bars = Window->menuBar()->sizeHint().height() +
             (Window->statusBar()->isVisible() ? Window->statusBar()->sizeHint().height() : 0);
  bool special = Window->isMaximized() || Window->isFullScreen();
  placement.ClientWidth = special ? frame.width() - margins.width() : Picture->width();
  placement.ClientHeight = special ? frame.height() - margins.height() - bars : Picture->height();
  placement.Maximized = Window->isMaximized() || (Window->isFullScreen() && Maximize);
  return true;
}

QWidget* QtMainWindow() { return Window; }

QRect PictureTarget(QSize frame, QSize area, PictureScaling scaling) {
  if (frame.isEmpty() || area.isEmpty()) return QRect();
  QSize size = frame;
  switch (scaling) {
    case PictureScaling::OriginalSize: return QRect(QPoint(0, 0), frame);
    case PictureScaling::IntegerScale: {
      int factor =
          std::max(1, std::min(area.width() / frame.width(), area.height() / frame.height()));
      size = frame * factor;
      break;
    }
    case PictureScaling::FitWindow: size = frame.scaled(area, Qt::KeepAspectRatio); break;
  }
  return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
               size);
}

void PlaceBesideMainWindow(QWidget* window) {
  if (!window || !Window) return;
  // Right of the main window, else left of it; on a first start the main window makes
  // room when both fit side by side. Never over the screen's edge.
  QRect main = Window->frameGeometry();
  QScreen* screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
  QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
  QSize size = window->frameGeometry().size().expandedTo(window->sizeHint());
  bool right = main.right() + 8 + size.width() <= room.right();
  bool left = main.left() - 8 - size.width() >= room.left();
  if (!right && !left && PlacedByUs && !Window->isMaximized() && !Window->isFullScreen() &&
      main.width() + 8 + size.width() <= room.width()) {
    main.moveLeft(room.left() + (room.width() - main.width() - 8 - size.width()) / 2);
    Window->move(main.topLeft());
    right = true;
  }
  QPoint place = right  ? QPoint(main.right() + 8, main.top())
                 : left ? QPoint(main.left() - 8 - size.width(), main.top())
                        : QPoint(room.right() - size.width(), main.top() + 40);
  place.setX(
      std::clamp(place.x(), room.left(), std::max(room.left(), room.right() - size.width())));
  place.setY(
      std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() - size.height())));
  window->move(place);
}

int QtKeyScanCode(const QKeyEvent* event) { return ScanCode(event); }
