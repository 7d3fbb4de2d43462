// Program-wide handles of the application shell.
#pragma once

#include "platform/platform.h"

// The main window; null when running without one (kestrova-run, tests).
extern PlatformWindow MainWindow;
