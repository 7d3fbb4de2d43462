// The application object, the hand-over to the GUI thread, and the installation of
// the backends.
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>

#include "frontend/qt/qt_front_end.h"
#include "frontend/qt/qt_internal.h"
#include "platform/display_surface.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "resources/resources.h"

static void InitialiseResources() { Q_INIT_RESOURCE(kestrova); }

namespace {

QApplication* Application = nullptr;
bool OwnApplication = false;
// Lives on the GUI thread; calls queued to it run there.
QObject* Receiver = nullptr;

void PostCall(void (*call)(void*), void* context) {
  QMetaObject::invokeMethod(
      Receiver, [call, context] { call(context); }, Qt::QueuedConnection);
}

PlatformRect ClientRect(PlatformWindow) {
  int width = 0, height = 0;
  QtPictureSize(&width, &height);
  return {0, 0, width, height};
}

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

void PostToGui(std::function<void()> call) {
  if (!Receiver) return;
  QMetaObject::invokeMethod(Receiver, std::move(call), Qt::QueuedConnection);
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
    Application = existing;  // tests make their own
    OwnApplication = false;
  } else {
    Application = new QApplication(argc, argv);
    OwnApplication = true;
  }
  QApplication::setApplicationName("Kestrova");
  QApplication::setWindowIcon(QIcon(ResourceBitmap(MainIconResource)));
  // Closing the last window ends nothing: the program ends through its quit request.
  QApplication::setQuitOnLastWindowClosed(false);
  Receiver = new QObject;
  PlatformMarkGuiThread();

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
  services.ChooseFile = QtChooseFile;
  services.OpenDocument = QtOpenDocument;
  services.RunDialog = QtRunDialog;
  services.PostQuit = QuitLater;
  services.RunMessageLoop = MessageLoop;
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
  delete Receiver;
  Receiver = nullptr;
  if (OwnApplication) delete Application;
  Application = nullptr;
  OwnApplication = false;
}

void ProcessQtEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
