/*
 * Composes 16-bit back surfaces into one in-memory picture of the window, which a user interface
 * or the PNG writer copies out. A caller locks a back surface, draws, unlocks it and blits it to a
 * primary surface; the blit writes the shared picture and then notifies the backend. Window
 * geometry comes from the installed backend or, without one, from headless values. The picture,
 * the surface list and the headless area each have their own mutex. Objects refer to each other by
 * raw pointers, so a display and a clipper must outlive the primary surface using them.
 */
#include "platform/display_surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>
#include <set>

#include "platform/host.h"
#include "platform/png_writer.h"

struct PlatformDisplay {
  PlatformWindow Window = nullptr;
};

// HasWindow is separate because a null Window is a legal value in headless use and cannot stand
// for "not set".
struct PlatformClipper {
  PlatformWindow Window = nullptr;
  bool HasWindow = false;
};

// One type serves both kinds. A primary surface has no Memory and a Pitch of 0, since its pixels
// are the shared s_picture. Display and Clipper are borrowed, not owned.
struct PlatformSurface {
  bool Primary = false;
  PlatformDisplay* Display = nullptr;
  PlatformClipper* Clipper = nullptr;
  int Width = 0, Height = 0, Pitch = 0;
  std::vector<uint8_t> Memory;  // back surfaces only
  // Atomic because the surfaces can be marked lost while another thread is blitting.
  std::atomic<bool> Lost{false};
  std::atomic<bool> Locked{false};
};

namespace {

std::atomic<bool> s_failing[int(SurfaceOperation::Count)];
std::atomic<int> s_headlessBitCount{16};
std::atomic<int> s_backPadding{0};
std::atomic<int> s_liveObjects{0};

std::mutex s_headlessAreaLock;
int s_areaX = 0, s_areaY = 0, s_areaWidth = 640, s_areaHeight = 480;
std::atomic<const PlatformSurfaceBackend*> s_backend{nullptr};

std::mutex s_surfacesLock;
// Lets the headless controls reach every live surface, primary or back; creation adds an entry and
// release removes it.
std::set<PlatformSurface*> s_surfaces;

// The window picture and its hand-over lock.
std::mutex s_pictureLock;
PlatformWindowPicture s_picture;
bool s_pictureExists = false;

// Relaxed order is enough, as the flag guards no other data.
bool Fails(SurfaceOperation operation) {
  return s_failing[int(operation)].load(std::memory_order_relaxed);
}

void Track(PlatformSurface* surface) {
  std::lock_guard<std::mutex> hold(s_surfacesLock);
  s_surfaces.insert(surface);
}

}  // namespace

PlatformDisplay* PlatformCreateDisplay() {
  if (Fails(SurfaceOperation::CreateDisplay)) return nullptr;
  ++s_liveObjects;
  return new PlatformDisplay;
}

bool PlatformSetCooperativeLevel(PlatformDisplay* display, PlatformWindow window) {
  if (!display || Fails(SurfaceOperation::SetCooperativeLevel)) return false;
  display->Window = window;
  return true;
}

// The surface's size is a snapshot of the client area at creation. Blits ask for the client area
// again, so they follow a resized window. The cooperative level should be set first, or the area
// is asked for a null window.
PlatformSurface* PlatformCreatePrimarySurface(PlatformDisplay* display) {
  if (!display || Fails(SurfaceOperation::CreatePrimarySurface)) return nullptr;
  auto* surface = new PlatformSurface;
  surface->Primary = true;
  surface->Display = display;
  PlatformRect area = PlatformWindowClientRect(display->Window);
  surface->Width = area.Right - area.Left;
  surface->Height = area.Bottom - area.Top;
  {
    std::lock_guard<std::mutex> hold(s_pictureLock);
    // A further primary surface keeps the picture already there instead of blanking it.
    if (!s_pictureExists) {
      s_picture.Width = std::max(surface->Width, 0);
      s_picture.Height = std::max(surface->Height, 0);
      s_picture.Pixels.assign(size_t(s_picture.Width) * size_t(s_picture.Height), 0);
      s_picture.Shown = {0, 0, 0, 0};
      s_pictureExists = true;
    }
  }
  ++s_liveObjects;
  Track(surface);
  return surface;
}

PlatformSurface* PlatformCreateBackSurface(PlatformDisplay* display, int width, int height) {
  if (!display || Fails(SurfaceOperation::CreateBackSurface)) return nullptr;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  auto* surface = new PlatformSurface;
  surface->Display = display;
  surface->Width = width;
  surface->Height = height;
  // The padding is rounded up to an even number so that each row starts on a 16-bit boundary:
  // width 640 with padding 3 gives 1280 + 4 = 1284 bytes. Negative padding counts as 0.
  surface->Pitch =
      width * 2 + (std::max(s_backPadding.load(), 0) + 1) / 2 * 2;  // rows stay aligned
  surface->Memory.assign(size_t(surface->Pitch) * size_t(height), 0);
  ++s_liveObjects;
  Track(surface);
  return surface;
}

PlatformClipper* PlatformCreateClipper(PlatformDisplay* display) {
  if (!display || Fails(SurfaceOperation::CreateClipper)) return nullptr;
  ++s_liveObjects;
  return new PlatformClipper;
}

bool PlatformClipperSetWindow(PlatformClipper* clipper, PlatformWindow window) {
  if (!clipper || Fails(SurfaceOperation::SetClipperWindow)) return false;
  clipper->Window = window;
  clipper->HasWindow = true;
  return true;
}

// A null clipper detaches the current one, and blits go back to the display's window.
bool PlatformSurfaceSetClipper(PlatformSurface* primary, PlatformClipper* clipper) {
  if (!primary || !primary->Primary || Fails(SurfaceOperation::SetClipper)) return false;
  primary->Clipper = clipper;
  return true;
}

bool PlatformSurfaceGetPixelFormat(PlatformSurface* primary, int* rgbBitCount) {
  if (!primary || !rgbBitCount || Fails(SurfaceOperation::GetPixelFormat)) return false;
  const PlatformSurfaceBackend* backend = s_backend.load();
  *rgbBitCount =
      backend && backend->displayBitCount ? backend->displayBitCount() : s_headlessBitCount.load();
  return true;
}

bool PlatformSurfaceLockWhole(PlatformSurface* surface, PlatformSurfaceLock* out) {
  if (!surface || !out || surface->Primary || Fails(SurfaceOperation::Lock)) return false;
  // The exchange tests and sets in one step, so two threads cannot both obtain the lock.
  if (surface->Locked.exchange(true)) return false;
  // The pointer leads straight into the surface's memory, which is not resized after creation, so
  // it holds until the surface is released.
  out->Pixels = reinterpret_cast<uint16_t*>(surface->Memory.data());
  out->Pitch = surface->Pitch;
  out->Width = surface->Width;
  out->Height = surface->Height;
  return true;
}

bool PlatformSurfaceUnlock(PlatformSurface* surface) {
  if (!surface) return false;
  // The flag is cleared before the forced failure is looked at, so an Unlock made to fail still
  // leaves the surface unlocked.
  bool wasLocked = surface->Locked.exchange(false);
  return wasLocked && !Fails(SurfaceOperation::Unlock);
}

int PlatformSurfaceBlt(PlatformSurface* primary, const PlatformRect& destination,
                       PlatformSurface* source) {
  if (!source) return PlatformBltFailed;
  return PlatformSurfaceBltPart(primary, destination, source,
                                {0, 0, source->Width, source->Height});
}

// Clips the source part, turns the destination from screen into picture coordinates, clips that
// too, then copies or stretches under the picture lock. Pixels are picked by nearest lower
// position, without blending.
int PlatformSurfaceBltPart(PlatformSurface* primary, const PlatformRect& destination,
                           PlatformSurface* source, const PlatformRect& part) {
  if (!primary || !source || !primary->Primary || source->Primary) return PlatformBltFailed;
  if (Fails(SurfaceOperation::Blt)) return PlatformBltFailed;
  // Loss is tested before the lock state, so a surface that is both lost and locked reports the
  // result that calls for a restore.
  if (primary->Lost.load() || source->Lost.load()) return PlatformBltSurfaceLost;
  if (source->Locked.load()) return PlatformBltFailed;
  // The source part, kept inside the source surface.
  const long srcLeft = std::clamp<long>(part.Left, 0, source->Width);
  const long srcTop = std::clamp<long>(part.Top, 0, source->Height);
  // With the clamped left edge as lower bound, a reversed rectangle comes out with width 0, not a
  // negative width.
  const long srcW = std::clamp<long>(part.Right, srcLeft, source->Width) - srcLeft;
  const long srcH = std::clamp<long>(part.Bottom, srcTop, source->Height) - srcTop;
  // An empty source part is a success that leaves the picture and its Shown area as they were.
  if (srcW <= 0 || srcH <= 0) return PlatformBltOk;

  PlatformWindow window = primary->Clipper && primary->Clipper->HasWindow
                              ? primary->Clipper->Window
                              : primary->Display->Window;
  PlatformRect client = PlatformWindowClientRect(window);
  int originX = 0, originY = 0;
  // With the client origin at (100, 50), a destination of {100, 50, 740, 530} becomes {0, 0, 640,
  // 480} below.
  PlatformClientOriginOnScreen(window, &originX, &originY);
  int width = std::max(client.Right - client.Left, 0);
  int height = std::max(client.Bottom - client.Top, 0);

  // Destination in picture coordinates, and the part of it inside the picture.
  long left = long(destination.Left) - originX, top = long(destination.Top) - originY;
  long right = long(destination.Right) - originX, bottom = long(destination.Bottom) - originY;
  // The full size is taken before clipping, so a destination hanging over the window's edge keeps
  // its scale and is merely cut off.
  long destW = right - left, destH = bottom - top;
  if (destW <= 0 || destH <= 0) return PlatformBltOk;
  long x0 = std::max(left, 0L), y0 = std::max(top, 0L);
  long x1 = std::min(right, long(width)), y1 = std::min(bottom, long(height));

  {
    std::lock_guard<std::mutex> hold(s_pictureLock);
    // The picture takes the client area's current size and starts black again when that changes.
    // Clearing and copying happen under one hold of the lock, so a reader never gets the cleared
    // picture in between.
    if (s_picture.Width != width || s_picture.Height != height || !s_pictureExists) {
      s_picture.Width = width;
      s_picture.Height = height;
      s_picture.Pixels.assign(size_t(width) * size_t(height), 0);
      s_pictureExists = true;
    }
    const uint8_t* memory = source->Memory.data();
    // The usual case copies whole rows; a stretched blit maps each column once.
    bool unscaled = destW == srcW && destH == srcH;
    std::vector<long> columns;
    if (!unscaled && x0 < x1) {
      columns.resize(size_t(x1 - x0));
      // Doubling a 320-pixel source to 640, destination column 5 reads source column 5 * 320 / 640
      // = 2.
      for (long x = x0; x < x1; ++x) columns[size_t(x - x0)] = (x - left) * srcW / destW;
    }
    for (long y = y0; y < y1; ++y) {
      long sy = srcTop + (unscaled ? y - top : (y - top) * srcH / destH);
      // Pitch counts bytes, so the row offset is added before the cast; srcLeft counts pixels and
      // is added after it.
      const uint16_t* row =
          reinterpret_cast<const uint16_t*>(memory + sy * source->Pitch) + srcLeft;
      uint16_t* out = s_picture.Pixels.data() + y * width;
      if (unscaled) {
        // A destination beside the window can give x1 below x0, and the negative length would turn
        // into a huge size_t, hence the test. The source starts x0 - left pixels in, past the
        // columns clipped on the left.
        if (x0 < x1) std::memcpy(out + x0, row + (x0 - left), size_t(x1 - x0) * 2);
      } else {
        for (long x = x0; x < x1; ++x) out[x] = row[columns[size_t(x - x0)]];
      }
    }
    // A destination wholly outside the window leaves an empty Shown area, and
    // PlatformSaveWindowPicture then has nothing to write.
    if (x0 < x1 && y0 < y1)
      s_picture.Shown = {int(x0), int(y0), int(x1), int(y1)};
    else
      s_picture.Shown = {0, 0, 0, 0};
  }
  // The picture lock is released by now, so the callback may call PlatformCopyWindowPicture
  // without deadlocking on the non-recursive mutex.
  const PlatformSurfaceBackend* backend = s_backend.load();
  if (backend && backend->pictureChanged) backend->pictureChanged();
  return PlatformBltOk;
}

// Only the Lost mark is cleared; a back surface's pixels stay as they were. A forced failure
// leaves the surface lost.
bool PlatformSurfaceRestore(PlatformSurface* surface) {
  if (!surface) return false;
  if (Fails(surface->Primary ? SurfaceOperation::RestorePrimarySurface
                             : SurfaceOperation::RestoreBackSurface))
    return false;
  surface->Lost = false;
  return true;
}

void PlatformReleaseSurface(PlatformSurface* surface) {
  if (!surface) return;
  {
    // The surface leaves the list before it is deleted, so HeadlessLoseSurfaces cannot touch freed
    // memory.
    std::lock_guard<std::mutex> hold(s_surfacesLock);
    s_surfaces.erase(surface);
  }
  delete surface;
  --s_liveObjects;
}

void PlatformReleaseClipper(PlatformClipper* clipper) {
  if (!clipper) return;
  delete clipper;
  --s_liveObjects;
}

void PlatformReleaseDisplay(PlatformDisplay* display) {
  if (!display) return;
  delete display;
  --s_liveObjects;
}

PlatformRect PlatformWindowClientRect(PlatformWindow window) {
  // The pointer is loaded once, so the test and the call use the same backend even if another is
  // installed meanwhile.
  const PlatformSurfaceBackend* backend = s_backend.load();
  if (backend && backend->clientRect) return backend->clientRect(window);
  std::lock_guard<std::mutex> hold(s_headlessAreaLock);
  return {0, 0, s_areaWidth, s_areaHeight};
}

void PlatformClientOriginOnScreen(PlatformWindow window, int* x, int* y) {
  const PlatformSurfaceBackend* backend = s_backend.load();
  if (backend && backend->clientOriginOnScreen) {
    backend->clientOriginOnScreen(window, x, y);
    return;
  }
  std::lock_guard<std::mutex> hold(s_headlessAreaLock);
  *x = s_areaX;
  *y = s_areaY;
}

bool PlatformCopyWindowPicture(PlatformWindowPicture* out) {
  if (!out) return false;
  std::lock_guard<std::mutex> hold(s_pictureLock);
  if (!s_pictureExists) return false;
  *out = s_picture;
  return true;
}

bool PlatformSaveWindowPicture(const char* path) {
  // Working from a private copy keeps the lock free during the slow PNG encoding.
  PlatformWindowPicture picture;
  if (!PlatformCopyWindowPicture(&picture)) return false;
  const PlatformRect& shown = picture.Shown;
  int width = shown.Right - shown.Left, height = shown.Bottom - shown.Top;
  if (width <= 0 || height <= 0) return false;
  // Three bytes per pixel with no row padding, sized for the shown part and not the whole picture.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  uint8_t* out = rgb.data();
  for (int y = shown.Top; y < shown.Bottom; ++y)
    for (int x = shown.Left; x < shown.Right; ++x, out += 3)
      Rgb565ToRgb888(picture.Pixels[size_t(y) * size_t(picture.Width) + size_t(x)], out);
  return PlatformWritePngRgb(path, rgb.data(), width, height);
}

// Just the pointer is stored, so the backend must stay alive while installed; null goes back to
// headless behaviour.
void PlatformInstallSurfaceBackend(const PlatformSurfaceBackend* backend) { s_backend = backend; }

void HeadlessFailSurfaceOperation(SurfaceOperation operation, bool fail) {
  if (operation < SurfaceOperation::Count) s_failing[int(operation)] = fail;
}

void HeadlessLoseSurfaces() {
  // Held for the whole loop, so no surface in the list can be deleted during it.
  std::lock_guard<std::mutex> hold(s_surfacesLock);
  for (PlatformSurface* surface : s_surfaces) surface->Lost = true;
}

void HeadlessSetDisplayBitCount(int bits) { s_headlessBitCount = bits; }

void HeadlessSetClientArea(int screenX, int screenY, int width, int height) {
  std::lock_guard<std::mutex> hold(s_headlessAreaLock);
  s_areaX = screenX;
  s_areaY = screenY;
  s_areaWidth = std::max(width, 0);
  s_areaHeight = std::max(height, 0);
}

void HeadlessSetBackSurfacePadding(int bytes) { s_backPadding = bytes; }

int HeadlessLiveSurfaceObjects() { return s_liveObjects.load(); }

// Live surfaces, their lock state and the object count are left alone; this resets settings and
// marks, not objects.
void HeadlessResetSurfaces() {
  for (auto& failing : s_failing) failing = false;
  s_headlessBitCount = 16;
  s_backPadding = 0;
  HeadlessSetClientArea(0, 0, 640, 480);
  {
    // This lock is dropped before the picture lock is taken, so the two are not held together.
    std::lock_guard<std::mutex> hold(s_surfacesLock);
    for (PlatformSurface* surface : s_surfaces) surface->Lost = false;
  }
  std::lock_guard<std::mutex> hold(s_pictureLock);
  s_picture = PlatformWindowPicture();
  // Copying the picture fails from here until a primary surface is created or a blit succeeds in
  // drawing.
  s_pictureExists = false;
}
