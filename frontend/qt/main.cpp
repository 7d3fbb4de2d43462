// kestrova-debug and kestrova-release: the emulator on the Qt front end. Both are
// built from this file; kestrova-release links the libraries built without the
// debugger's output.
#include <QWidget>
#include <string>

#include "frontend/qt/qt_front_end.h"
#include "shell/application.h"
#include "shell/window_services.h"
#ifdef KESTROVA_DEBUGGER_WINDOWS
#include "debugger/qt/debugger_windows.h"
#include "platform/host.h"
#endif

namespace {

#ifdef KESTROVA_DEBUGGER_WINDOWS
// The debugger's console takes the place of the front end's plain one, and its
// windows are owned by the main window, which exists by the time the console is made.
bool CreateConsole(PlatformWindow, void (*closedByUser)()) {
  QWidget* owner = QtMainWindow();
  SetDebuggerOwnerWindow(owner);
  if (!CreateDebugConsole(owner, closedByUser)) return false;
  PlaceBesideMainWindow(DebugConsoleWindow());
  return true;
}

void InstallDebugger() {
  InstallDebuggerWindows();
  WindowServices services = *InstalledWindowServices();
  services.CreateDebugConsole = CreateConsole;
  services.ShowDebugConsole = ShowDebugConsole;
  services.DestroyDebugConsole = DestroyDebugConsole;
  InstallWindowServices(&services);
  SetDebugListListener(DebugConsoleListChanged);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  StartQtFrontEnd(argc, argv);
#ifdef KESTROVA_DEBUGGER_WINDOWS
  InstallDebugger();
#endif
  // What follows the program name, as one line (Qt has taken its own options out).
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  int code = RunKestrova(commandLine.c_str());
#ifdef KESTROVA_DEBUGGER_WINDOWS
  CloseAllDebuggerWindows();
#endif
  StopQtFrontEnd();
  return code;
}
