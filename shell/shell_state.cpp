/*
 * Defines the shell's shared main window handle, null until start-up creates one.
 */
#include "shell/shell_state.h"

PlatformWindow MainWindow = nullptr;
