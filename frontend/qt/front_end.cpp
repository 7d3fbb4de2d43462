// The application object, the hand-over to the GUI thread, and the installation of
// the backends.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/display_surface.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "resources/resources.h"

static void InitialiseResources() { Q_INIT_RESOURCE(kestrova); }

namespace {

QApplication* s_application = nullptr;
bool s_ownApplication = false;
// Lives on the GUI thread; calls queued to it run there.
QObject* s_receiver = nullptr;

void PostCall(void (*call)(void*), void* context) {
  PostToGui([call, context] { call(context); });
}

// The surfaces draw into a picture of the largest emulated screen, whatever the window's
// size: the window scales the part a frame covers (the View menu's choices).
constexpr int kCanvasWidth = 640, kCanvasHeight = 480;

PlatformRect ClientRect(PlatformWindow) { return {0, 0, kCanvasWidth, kCanvasHeight}; }

// The picture is kept by the platform layer and painted into the window, so window
// coordinates serve as screen coordinates.
void ClientOrigin(PlatformWindow, int* x, int* y) {
  *x = 0;
  *y = 0;
}

// The window is painted from a 16-bit RGB 5-6-5 picture, whatever the desktop uses.
int DisplayBitCount() { return 16; }

void QuitLater(int code) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

int MessageLoop() { return QApplication::exec(); }

}  // namespace

namespace {

// Calls handed to the GUI thread, in order. They cross under a lock of our own, so the
// hand-over is visible to the thread checker (Qt's own event queue lock is not).
std::mutex s_postedLock;
std::vector<std::function<void()>> s_posted;

void RunPostedCalls() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(s_postedLock);
    calls.swap(s_posted);
  }
  for (std::function<void()>& call : calls) call();
}

}  // namespace

void PostToGui(std::function<void()> call) {
  if (!s_receiver) return;
  bool first;
  {
    std::lock_guard<std::mutex> lock(s_postedLock);
    first = s_posted.empty();
    s_posted.push_back(std::move(call));
  }
  // One queued event drains everything posted before it runs.
  if (first) QMetaObject::invokeMethod(s_receiver, [] { RunPostedCalls(); }, Qt::QueuedConnection);
}

QPixmap ResourceBitmap(int resource) {
  switch (resource) {
    case AboutBitmapResource: return QPixmap(":/kestrova/about.png");
    case MainIconResource: return QPixmap(":/kestrova/kestrova.png");
    case SplashBitmapResource: return QPixmap(":/kestrova/splash.png");
    default: return QPixmap();
  }
}

void StartQtFrontEnd(int& argc, char** argv) {
  InitialiseResources();
  if (QApplication* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    s_application = existing;  // tests make their own
    s_ownApplication = false;
  } else {
    s_application = new QApplication(argc, argv);
    s_ownApplication = true;
  }
  QApplication::setApplicationName("Kestrova");
  QApplication::setWindowIcon(QIcon(ResourceBitmap(MainIconResource)));
  // Closing the last window ends nothing: the program ends through its quit request.
  QApplication::setQuitOnLastWindowClosed(false);
  s_receiver = new QObject;
  PlatformMarkGuiThread();
  KeepQtSettingsPrivate();

  PlatformUiBackend ui = {};
  ui.postToGuiThread = PostCall;
  ui.messageBox = QtMessageBox;
  ui.createStatusBar = QtCreateStatusBar;
  ui.setStatusText = QtSetStatusText;
  ui.debugListChanged = QtDebugListChanged;
  ui.runFormDialog = QtRunFormDialog;
  ui.setGuiTimer = QtSetGuiTimer;
  PlatformInstallUiBackend(&ui);

  static const PlatformSurfaceBackend surfaces = {ClientRect, ClientOrigin, DisplayBitCount,
                                                  QtPictureChanged};
  PlatformInstallSurfaceBackend(&surfaces);

  WindowServices services = {};
  services.CreateMainWindow = QtCreateMainWindow;
  services.ShowMainWindow = QtShowMainWindow;
  services.SetCaption = QtSetCaption;
  services.SetMenuItemState = QtSetMenuItemState;
  services.ShowSplash = QtShowSplash;
  services.CloseSplash = QtCloseSplash;
  services.CreateDebugConsole = QtCreateDebugConsole;
  services.ShowDebugConsole = QtShowDebugConsole;
  services.DestroyDebugConsole = QtDestroyDebugConsole;
  services.ShowSerialConsole = QtShowSerialConsole;
  services.ChooseFile = QtChooseFile;
  services.OpenDocument = QtOpenDocument;
  services.RunDialog = QtRunDialog;
  services.PostQuit = QuitLater;
  services.RunMessageLoop = MessageLoop;
  services.SetPictureOptions = QtSetPictureOptions;
  services.GetWindowPlacement = QtGetWindowPlacement;
  InstallWindowServices(&services);
}

void StopQtFrontEnd() {
  InstallWindowServices(nullptr);
  PlatformInstallSurfaceBackend(nullptr);
  PlatformInstallUiBackend(nullptr);
  QtDestroyDebugConsole();
  QtCloseSplash();
  QtDestroyMainWindow();
  // Calls still queued from other threads are dropped with the receiver.
  delete s_receiver;
  s_receiver = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_postedLock);
    s_posted.clear();
  }
  DropQtSettings();
  if (s_ownApplication) delete s_application;
  s_application = nullptr;
  s_ownApplication = false;
}

namespace {
QTemporaryDir* s_qtSettingsFolder = nullptr;
}  // namespace

// Qt's own widgets (the file dialog) keep their state in a settings store of their
// own; Kestrova keeps settings in Kestrova.ini only, so that store lives in a
// temporary folder that goes with the program.
void KeepQtSettingsPrivate() {
  if (s_qtSettingsFolder) return;
  s_qtSettingsFolder = new QTemporaryDir(QDir::tempPath() + "/kestrova-qt-XXXXXX");
  QString folder = s_qtSettingsFolder->isValid() ? s_qtSettingsFolder->path() : "/dev/null/none";
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(format, scope, folder);
}

void DropQtSettings() {
  delete s_qtSettingsFolder;
  s_qtSettingsFolder = nullptr;
}

void ProcessQtEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
