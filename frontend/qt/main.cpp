// kestrova-debug and kestrova-release: the emulator on the Qt front end. Both are
// built from this file; kestrova-release links the libraries built without the
// debugger's output.
#include <QWidget>
#include <cstring>
#include <string>

#include "frontend/qt/qt_front_end.h"
#include "services/message_output.h"
#include "services/settings.h"
#include "shell/application.h"
#include "shell/window_services.h"
#ifdef KESTROVA_DEBUGGER_WINDOWS
#include "debugger/gdb_server.h"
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
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      const char* slash = std::strrchr(argv[0], '/');
      PrintKestrovaUsage(slash ? slash + 1 : argv[0]);
      return 0;
    }
  }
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
  StartUpKestrova(commandLine.c_str());
#ifdef KESTROVA_DEBUGGER_WINDOWS
  // GdbPort: listen for gdb again, as when the server was last started.
  std::string error;
  if (Settings.GdbPort > 0 && Settings.GdbPort <= 65535 &&
      !StartGdbServerThread(uint16_t(Settings.GdbPort), error))
    DebugPrint("*GDB server not started on port %d: %s", Settings.GdbPort, error.c_str());
#endif
  int code = RunMessageLoop();
#ifdef KESTROVA_DEBUGGER_WINDOWS
  StopGdbServerThread();
  CloseAllDebuggerWindows();
#endif
  StopQtFrontEnd();
  return code;
}
