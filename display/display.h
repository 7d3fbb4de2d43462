// Presenting the emulated framebuffer in the main window.
#pragma once

#include "platform/platform.h"

bool SetUpDisplay(PlatformWindow window, int width, int height);
void PresentFrame(PlatformWindow window);
void ReleaseDisplay();
