// Presenting the emulated framebuffer in the main window.
#pragma once

#include <cstdint>

#include "platform/display_surface.h"
#include "platform/platform.h"

// The display objects, each null until created and again after ReleaseDisplay.
struct DisplayObjectsRecord {
  PlatformDisplay* Display;
  PlatformSurface* Primary;
  PlatformSurface* Back;
  PlatformClipper* Clipper;
};
extern DisplayObjectsRecord DisplayObjects;

// Creates the display objects for the window with a back surface of width x height.
// On a failure it reports the step, keeps what it made and returns false.
bool SetUpDisplay(PlatformWindow window, int width, int height);
// Converts the current frame into the back surface and blits it into the window.
// Does nothing unless both surfaces exist, or while another thread is presenting
// or the display is being set up.
void PresentFrame(PlatformWindow window);
void ReleaseDisplay();

struct FrameSize {
  int Width, Height;
};
// The frame the display registers describe, in pixels.
FrameSize CurrentFrameSize();
// Converts the current frame from video RAM into 16-bit RGB 5-6-5 pixels at `pixels`
// (rows `pitch` bytes apart, an even number). Only the part that fits in
// width x height and lies inside video RAM is written. Returns the frame's size.
FrameSize ConvertFrame(uint16_t* pixels, int pitch, int width, int height);
