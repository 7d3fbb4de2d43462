/*
 * Creates and frees the surfaces the emulator draws on, and carries each emulated frame from video
 * RAM to the window. SetUpDisplay fills the shared DisplayObjects record step by step.
 * PresentFrame then locks the back surface, has ConvertFrame write 16-bit pixels into it, unlocks
 * it and blits it to the primary surface. The frame's size and layout are read from the display
 * registers anew for each frame, so a mode change needs no new set-up. Set-up, release and
 * presentation each hold s_displayLock while they use the record; ConvertFrame and
 * CurrentFrameSize take no lock.
 */
#include "display/display.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "display/frame_rows.h"
#include "machine/memory.h"
#include "services/message_output.h"

DisplayObjectsRecord DisplayObjects = {nullptr, nullptr, nullptr, nullptr};

namespace {

// Held by set-up and release; presentation only tries it, so neither thread ever
// waits on the other for a frame (a message box of the set-up cannot block the
// GUI's "&Update Frame").
std::mutex s_displayLock;

constexpr const char* kSetUpErrorCaption = "Kestrova - Graphics [Direct Draw] Initilisation Error";

// Returns false so that a failing step can report and leave in one statement. It releases nothing:
// objects from earlier steps stay in DisplayObjects until the next SetUpDisplay or ReleaseDisplay.
bool SetUpFailed(const char* debugLine, const char* text, unsigned icon) {
  (void)debugLine;  // no debug output in kestrova-release
  DebugPrint("%s", debugLine);
  ShowMessage(kSetUpErrorCaption, icon, "%s", text);
  return false;
}

// The caller must hold s_displayLock. Each pointer is cleared once released, so a second call does
// nothing.
void ReleaseObjects() {
  DisplayObjectsRecord& d = DisplayObjects;
  // Display is created first and cleared last, so when it is null the other three are null too.
  if (!d.Display) return;
  if (d.Primary) {
    PlatformReleaseSurface(d.Primary);
    d.Primary = nullptr;
  }
  if (d.Back) {
    PlatformReleaseSurface(d.Back);
    d.Back = nullptr;
  }
  if (d.Clipper) {
    PlatformReleaseClipper(d.Clipper);
    d.Clipper = nullptr;
  }
  PlatformReleaseDisplay(d.Display);
  d.Display = nullptr;
}

// The values are those of the two-bit field at bits 2 and 3 of the display mode register.
// ConvertFrame casts them straight to FramePixelFormat, so the two numberings must agree.
enum PixelFormat : uint32_t { Rgb555 = 0, Rgb565 = 1, Packed888 = 2, Rgb0888 = 3 };

}  // namespace

bool SetUpDisplay(PlatformWindow window, int width, int height) {
  std::lock_guard<std::mutex> hold(s_displayLock);
  ReleaseObjects();  // a set-up never strands the objects of an earlier one
  DisplayObjectsRecord& d = DisplayObjects;

  DebugPrint("Initialising directdraw for %dx%d res", width, height);

  DebugPrint("creating direct draw object...");
  d.Display = PlatformCreateDisplay();
  if (!d.Display)
    return SetUpFailed("*DirectDrawCreate(); failed -> unable to create direct draw object",
                       "DirectDrawCreate(); Failed -> Unable to create Direct Draw object",
                       MessageBoxIconStop);

  DebugPrint("setting cooperative level...");
  if (!PlatformSetCooperativeLevel(d.Display, window))
    return SetUpFailed(
        "SetCooperativeLevel(); failed -> unable to use windowed mode under this mode/device",
        "SetCooperativeLevel(); Failed -> Unable to use windowed mode under this mode/device",
        MessageBoxIconStop);

  DebugPrint("creating primary surface...");
  d.Primary = PlatformCreatePrimarySurface(d.Display);
  if (!d.Primary)
    return SetUpFailed("CreateSurface(); failed -> unable to create primary direct draw surface",
                       "CreateSurface(); Failed -> Unable to create primary Direct Draw surface",
                       MessageBoxIconStop);

  DebugPrint("creating secondary surface...");
  d.Back = PlatformCreateBackSurface(d.Display, width, height);
  if (!d.Back)
    return SetUpFailed("CreateSurface(); failed -> unable to attach back buffer to primary surface",
                       "CreateSurface(); Failed -> Unable to attach back buffer to primary surface",
                       MessageBoxIconStop);

  DebugPrint("creating clipper...");
  d.Clipper = PlatformCreateClipper(d.Display);
  if (!d.Clipper)
    return SetUpFailed("CreateClipper(); failed -> unable to create clipper",
                       "CreateClipper(); Failed -> Unable to create clipper", MessageBoxIconStop);

  DebugPrint("setting clipper's window handle...");
  if (!PlatformClipperSetWindow(d.Clipper, window))
    return SetUpFailed("SetHWnd(); failed -> unable to set clipper's window handle",
                       "SetHWnd(); Failed -> Unable to set Clipper's Window Handle",
                       MessageBoxIconStop);

  DebugPrint("attaching clipper to primary surface...");
  // PresentFrame does not trim its destination to the window; the clipper keeps the blit inside
  // the window's visible part.
  if (!PlatformSurfaceSetClipper(d.Primary, d.Clipper))
    return SetUpFailed("SetClipper(); failed -> unable to attach clipper to primary surface",
                       "SetClipper(); Failed -> Unable to attach clipper to primary surface",
                       MessageBoxIconStop);

  DebugPrint("getting pixel format descriptor...");
  int bits = 0;
  if (!PlatformSurfaceGetPixelFormat(d.Primary, &bits))
    return SetUpFailed("GetPixelFormat(); failed -> unable to get pixel format descriptor",
                       "GetPixelFormat(); Failed -> Unable to get pixel format descriptor",
                       MessageBoxOk);

  // Only a warning: set-up still succeeds, and ConvertFrame goes on writing 5-6-5 pixels whatever
  // the depth.
  if (bits != 16) {
    DebugPrint("@inappropriate colour depth warning");
    ShowMessage("Kestrova - Colour Depth Warning", MessageBoxIconExclamation, "%s",
                "This release of Kestrova only shows the proper colours in 16bit colour depth. "
                "Your colour depth is not 16bit so you should exit Kestrova, set it to 16 bit "
                "(control panel -> display -> advanced tab) and restart Kestrova");
  }

  DebugPrint("!direct draw initialisation successful");
  return true;
}

// Waits for a PresentFrame in progress to finish, so no surface is freed in the middle of a blit.
void ReleaseDisplay() {
  std::lock_guard<std::mutex> hold(s_displayLock);
  ReleaseObjects();
}

// The register holds the 32-bit words per line and the line count, each less one. With 319 and 239
// there are 320 words and 240 lines: 640 pixels across at 16 bits, 320 at 32 bits, and 426 at
// packed 24 bits, where the division drops a fraction.
FrameSize CurrentFrameSize() {
  uint32_t format = (DisplayModeConfigCell() >> 2) & 3;
  uint32_t look = ScreenLookCell();
  uint32_t longs = (look & 0x3FF) + 1;
  uint32_t width = format == Rgb0888 ? longs : format == Packed888 ? longs * 4 / 3 : longs * 2;
  return {int(width), int(((look >> 10) & 0x3FF) + 1)};
}

// The result is the full size from the registers, even when fewer pixels, or none, were written.
FrameSize ConvertFrame(uint16_t* pixels, int pitch, int width, int height) {
  FrameSize frame = CurrentFrameSize();
  uint32_t format = (DisplayModeConfigCell() >> 2) & 3;
  uint32_t source = VideoBaseOffset1Cell() & 0xFFFFFF;
  // The step between rows comes from the words, not the pixel width: 426 packed pixels take 1278
  // bytes, but the line occupies 1280.
  uint32_t lineBytes = ((ScreenLookCell() & 0x3FF) + 1) * 4;
  uint32_t pixelBytes = format == Rgb0888 ? 4 : format == Packed888 ? 3 : 2;
  int rows = std::min(frame.Height, height), columns = std::min(frame.Width, width);
  const uint8_t* vram = MachineMemory.VideoRam;
  if (!pixels || !vram || rows <= 0 || columns <= 0) return frame;

  for (int y = 0; y < rows; ++y) {
    uint64_t start = uint64_t(source) + uint64_t(y) * lineBytes;
    // Must come before the subtraction below, which is unsigned and would wrap for a start past
    // the end.
    if (start >= VideoRamSize) break;
    // Whole pixels left in video RAM: 100 bytes hold 33 packed ones.
    int fit = int(std::min<uint64_t>((VideoRamSize - start) / pixelBytes, uint64_t(columns)));
    const uint8_t* in = vram + start;
    uint16_t* out =
        reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pixels) + ptrdiff_t(y) * pitch);
    ConvertFrameRow(FramePixelFormat(format), in, out, fit);
    if (fit < columns) break;  // the rest of the frame lies past the end of video RAM
  }
  return frame;
}

void PresentFrame(PlatformWindow window) {
  std::unique_lock<std::mutex> hold(s_displayLock, std::try_to_lock);
  // A busy lock drops this frame; the next call draws a fresh one.
  if (!hold.owns_lock()) return;
  DisplayObjectsRecord& d = DisplayObjects;
  if (!d.Primary || !d.Back) return;

  PlatformSurfaceLock lock;
  if (!PlatformSurfaceLockWhole(d.Back, &lock)) {
    DebugPrint("*could not lock secondary surface");
    return;
  }
  FrameSize frame = ConvertFrame(lock.Pixels, lock.Pitch, lock.Width, lock.Height);
  // The blit needs the surface unlocked, and lock.Pixels must not be used after this.
  if (!PlatformSurfaceUnlock(d.Back)) {
    DebugPrint("*could not unlock secondary surface");
    return;
  }

  // The frame sits at the top-left of the client area at its own size. Only the
  // frame's own part of the back surface is blitted: a frame narrower than the surface
  // is not squeezed into it.
  int x = 0, y = 0;
  // The primary surface is the whole screen, so the destination needs screen coordinates. With the
  // client area at 100, 50, a 640x240 frame goes to 100, 50, 740, 290.
  PlatformClientOriginOnScreen(window, &x, &y);
  PlatformRect destination = {x, y, x + frame.Width, y + frame.Height};
  PlatformRect part = {0, 0, frame.Width, frame.Height};
  int result = PlatformSurfaceBltPart(d.Primary, destination, d.Back, part);
  if (result == PlatformBltOk) return;
  if (result == PlatformBltSurfaceLost) {
    DebugPrint("@direct draw surface lost");
    if (!PlatformSurfaceRestore(d.Primary)) {
      DebugPrint("*could not restore direct draw primary surface");
      return;
    }
    if (!PlatformSurfaceRestore(d.Back))
      DebugPrint("*could not restore direct draw secondary surface");
    // Restoring brings back the surfaces' memory, not their contents, so this frame is given up
    // and the next call redraws it.
    return;
  }
  DebugPrint("*could not blit to primary surface");
}
