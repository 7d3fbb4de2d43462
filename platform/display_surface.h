// Display surfaces: a display object for a window, a primary surface that is the
// window's picture, 16-bit RGB 5-6-5 back surfaces, a clipper, Lock/Unlock, Blt
// into the window, lost surfaces and Restore.
//
// The picture a primary surface shows is kept here, behind a lock, so that the
// thread that blits (the emulation thread) and the GUI that paints it never see a
// half-copied picture. A user-interface backend (Qt) tells the layer where the
// window's client area is and is told when the picture changed; without one the
// surfaces live in memory (headless) and the picture can be saved as PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct PlatformDisplay;
struct PlatformSurface;
struct PlatformClipper;

struct PlatformRect {
  int Left, Top, Right, Bottom;
};

struct PlatformSurfaceLock {
  uint16_t* Pixels;  // first pixel of the first row
  int Pitch;         // bytes from one row to the next (at least 2 * Width)
  int Width, Height;
};

// Blt results.
constexpr int PlatformBltOk = 0;
constexpr int PlatformBltSurfaceLost = int(0x887601C2);
constexpr int PlatformBltFailed = int(0x80004005);

// Null or false: the operation failed.
KESTROVA_EXPORT PlatformDisplay* PlatformCreateDisplay();
KESTROVA_EXPORT bool PlatformSetCooperativeLevel(PlatformDisplay* display, PlatformWindow window);
KESTROVA_EXPORT PlatformSurface* PlatformCreatePrimarySurface(PlatformDisplay* display);
KESTROVA_EXPORT PlatformSurface* PlatformCreateBackSurface(PlatformDisplay* display, int width,
                                                           int height);
KESTROVA_EXPORT PlatformClipper* PlatformCreateClipper(PlatformDisplay* display);
KESTROVA_EXPORT bool PlatformClipperSetWindow(PlatformClipper* clipper, PlatformWindow window);
KESTROVA_EXPORT bool PlatformSurfaceSetClipper(PlatformSurface* primary, PlatformClipper* clipper);
// The display's RGB bit count, as read through the primary surface.
KESTROVA_EXPORT bool PlatformSurfaceGetPixelFormat(PlatformSurface* primary, int* rgbBitCount);
// Lock fails while the surface is already locked.
KESTROVA_EXPORT bool PlatformSurfaceLockWhole(PlatformSurface* surface, PlatformSurfaceLock* out);
KESTROVA_EXPORT bool PlatformSurfaceUnlock(PlatformSurface* surface);
// Stretches the whole source onto `destination` (screen coordinates) of the
// primary surface, kept inside the window by the primary's clipper.
KESTROVA_EXPORT int PlatformSurfaceBlt(PlatformSurface* primary, const PlatformRect& destination,
                                       PlatformSurface* source);
// The same with `part` of the source (kept inside it) in place of the whole.
KESTROVA_EXPORT int PlatformSurfaceBltPart(PlatformSurface* primary,
                                           const PlatformRect& destination, PlatformSurface* source,
                                           const PlatformRect& part);
KESTROVA_EXPORT bool PlatformSurfaceRestore(PlatformSurface* surface);
KESTROVA_EXPORT void PlatformReleaseSurface(PlatformSurface* surface);
KESTROVA_EXPORT void PlatformReleaseClipper(PlatformClipper* clipper);
KESTROVA_EXPORT void PlatformReleaseDisplay(PlatformDisplay* display);

// The window's client area: its size and the screen position of its origin.
KESTROVA_EXPORT PlatformRect PlatformWindowClientRect(PlatformWindow window);
KESTROVA_EXPORT void PlatformClientOriginOnScreen(PlatformWindow window, int* x, int* y);

// The window's picture (what the primary surface shows), copied under the lock.
// `Shown` is the part the last Blt drew, clipped to the picture.
struct PlatformWindowPicture {
  int Width = 0, Height = 0;
  std::vector<uint16_t> Pixels;  // RGB 5-6-5, Width * Height
  PlatformRect Shown = {0, 0, 0, 0};
};
// False when no primary surface exists.
KESTROVA_EXPORT bool PlatformCopyWindowPicture(PlatformWindowPicture* out);
// Writes the shown part of the picture as PNG; false when there is nothing shown
// or the file cannot be written.
KESTROVA_EXPORT bool PlatformSaveWindowPicture(const char* path);

// PlatformSurfaceBackend and PlatformInstallSurfaceBackend: platform/host.h.

// ---------------------------------------------------------------------------
// Headless controls for tests.

enum class SurfaceOperation {
  CreateDisplay,
  SetCooperativeLevel,
  CreatePrimarySurface,
  CreateBackSurface,
  CreateClipper,
  SetClipperWindow,
  SetClipper,
  GetPixelFormat,
  Lock,
  Unlock,
  Blt,
  RestorePrimarySurface,
  RestoreBackSurface,
  Count
};
// Makes every later call of the operation fail until cleared.
KESTROVA_EXPORT void HeadlessFailSurfaceOperation(SurfaceOperation operation, bool fail);
// Marks every existing surface lost: Blt reports it until the surfaces are restored.
KESTROVA_EXPORT void HeadlessLoseSurfaces();
KESTROVA_EXPORT void HeadlessSetDisplayBitCount(int bits);
// Client area of the headless window (any window, null included); default 640 x 480
// at screen position (0, 0).
KESTROVA_EXPORT void HeadlessSetClientArea(int screenX, int screenY, int width, int height);
// Extra bytes at the end of each back-surface row, so that a pitch wider than
// the width is exercised.
KESTROVA_EXPORT void HeadlessSetBackSurfacePadding(int bytes);
// Surfaces, clippers and display objects that exist now.
KESTROVA_EXPORT int HeadlessLiveSurfaceObjects();
// Clears failures and lost marks and restores the defaults above.
KESTROVA_EXPORT void HeadlessResetSurfaces();
