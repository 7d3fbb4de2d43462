// The main window: menu by identifier, the picture area the frames are drawn into,
// the keyboard fed from its key events, the two-pane status bar, and the splash.
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplashScreen>
#include <QStatusBar>
#include <algorithm>
#include <atomic>
#include <map>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/display_surface.h"
#include "platform/keyboard_device.h"
#include "resources/resources.h"

namespace {

constexpr int LargestClientSide = 16384;

std::atomic<int> PictureWidth{0}, PictureHeight{0};
std::atomic<bool> RepaintPending{false};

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
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PlatformWindowPicture picture;
    if (!PlatformCopyWindowPicture(&picture) || picture.Width <= 0 || picture.Height <= 0) return;
    QRect shown(picture.Shown.Left, picture.Shown.Top, picture.Shown.Right - picture.Shown.Left,
                picture.Shown.Bottom - picture.Shown.Top);
    if (shown.isEmpty()) return;
    QImage image(reinterpret_cast<const uchar*>(picture.Pixels.data()), picture.Width,
                 picture.Height, picture.Width * 2, QImage::Format_RGB16);
    painter.drawImage(shown.topLeft(), image, shown);
  }
  void resizeEvent(QResizeEvent*) override {
    PictureWidth = width();
    PictureHeight = height();
  }
  void keyPressEvent(QKeyEvent* event) override {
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
};

class KestrovaWindow : public QMainWindow {
 public:
  explicit KestrovaWindow(MainWindowEvents events) : events_(events) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The program ends through its quit request, after the shutdown sequence.
    event->ignore();
    if (events_.CloseRequest) events_.CloseRequest();
  }
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    if (events_.Resized) events_.Resized(width(), height());
  }

 private:
  MainWindowEvents events_;
};

KestrovaWindow* Window = nullptr;
PictureWidget* Picture = nullptr;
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
    QAction* action = menu->addAction(QString::fromUtf8(entry.Text));
    int id = entry.Id;
    if (entry.State & MenuItemChecked) {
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
  Window->move(0, 0);
  PictureWidth = width;
  PictureHeight = height;
  return reinterpret_cast<PlatformWindow>(Window);
}

void QtShowMainWindow(PlatformWindow) {
  if (!Window) return;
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
  PictureWidth = 0;
  PictureHeight = 0;
}

void QtPictureSize(int* width, int* height) {
  *width = PictureWidth.load();
  *height = PictureHeight.load();
}

void QtPictureChanged() {
  if (RepaintPending.exchange(true)) return;
  PostToGui([] {
    RepaintPending = false;
    if (Picture) Picture->update();
  });
}

QWidget* QtMainWindow() { return Window; }

void PlaceBesideMainWindow(QWidget* window) {
  if (window && Window) window->move(Window->frameGeometry().right() + 8, 0);
}

int QtKeyScanCode(const QKeyEvent* event) { return ScanCode(event); }
