// kestrova-debug and kestrova-release: the emulator on the Qt front end. Both are
// built from this file; kestrova-release links the libraries built without the
// debugger's output.
#include <string>

#include "platform/qt/qt_front_end.h"
#include "shell/application.h"

int main(int argc, char** argv) {
  StartQtFrontEnd(argc, argv);
  // What follows the program name, as one line (Qt has taken its own options out).
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  int code = RunKestrova(commandLine.c_str());
  StopQtFrontEnd();
  return code;
}
