#include "display/display.h"

// Placeholder until the display surfaces exist: nothing is shown.
bool SetUpDisplay(PlatformWindow, int, int) { return true; }
void PresentFrame(PlatformWindow) {}
void ReleaseDisplay() {}
