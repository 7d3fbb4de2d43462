// Display set-up, frame conversion and presentation on the headless surfaces.
#include "display/display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "machine/memory.h"
#include "platform/display_surface.h"
#include "tests/support/test_machine.h"

namespace {

using Lines = std::vector<std::string>;

// The order is part of the check: the failure test takes the first step + 1 entries as the lines
// logged before a failure, so an entry added or moved here must match both the set-up sequence and
// the order of the cases there.
const Lines kSetUpProgress = {
    "creating direct draw object...",
    "setting cooperative level...",
    "creating primary surface...",
    "creating secondary surface...",
    "creating clipper...",
    "setting clipper's window handle...",
    "attaching clipper to primary surface...",
    "getting pixel format descriptor...",
};

// Tests write a frame into the emulated video RAM, describe it with SetFrame, call PresentFrame,
// and then look at two results: the back surface (ReadBackSurface), which holds the converted
// pixels, and the window picture (Picture), which holds what the blit showed. Looking at both
// tells a conversion error from a blit error.
class DisplayTest : public ::testing::Test {
 protected:
  // The display objects, the headless surfaces and the debug list are global, so they outlive a
  // test. They are put back before each test because the tests compare the whole debug list and
  // the exact number of live objects.
  void SetUp() override {
    SetUpTestMachine();
    ReleaseDisplay();
    HeadlessResetSurfaces();
    PlatformDebugListClear();
  }
  void TearDown() override {
    ReleaseDisplay();
    HeadlessResetSurfaces();
  }

  // Clears the progress lines and message boxes of a successful set-up, so that a test can then
  // expect an empty list, or just the lines PresentFrame adds. The ASSERT returns from this helper
  // only; the calling test carries on after a failure.
  static void SetUpQuietly(int width, int height) {
    ASSERT_TRUE(SetUpDisplay(nullptr, width, height));
    PlatformDebugListClear();
    HeadlessClearMessageBoxes();
  }

  // Display Mode Config with the display enabled, Screen Look, Video Base Offset 1.
  static void SetFrame(uint32_t format, uint32_t screenLook, uint32_t base) {
    // Bit 0 enables the display and the pixel format sits from bit 2 up: format 2 (packed 24-bit)
    // gives 2 << 2 | 1 = 9.
    DisplayModeConfigCell() = format << 2 | 1;
    // The low ten bits hold the long words per line minus one, and the bits from 10 up the number
    // of lines minus one. For example 239 << 10 | 319 means 320 long words, or 1280 bytes, by 240
    // lines: 640 pixels a line at 16 bits. The width in pixels therefore depends on the format as
    // well.
    ScreenLookCell() = screenLook;
    VideoBaseOffset1Cell() = base;
  }

  // Stores the low byte first, so 0x1234 becomes 34 12 in video RAM; WordAt reads it back the same
  // way. The offset counts bytes from the start of video RAM and is not checked, so callers must
  // stay below VideoRamSize - 1.
  static void PutWord(uint32_t offset, uint16_t value) {
    MachineMemory.VideoRam[offset] = uint8_t(value);
    MachineMemory.VideoRam[offset + 1] = uint8_t(value >> 8);
  }
  static uint16_t WordAt(uint32_t offset) {
    return uint16_t(MachineMemory.VideoRam[offset] | MachineMemory.VideoRam[offset + 1] << 8);
  }

  // A copy of the back surface with the padding taken out. Rows follow each other directly in
  // Pixels, which is why At multiplies by Width and not by the surface's pitch.
  struct BackSurface {
    int Width = 0, Height = 0;
    std::vector<uint16_t> Pixels;
    bool PaddingClear = true;  // bytes between the row end and the pitch untouched
    uint16_t At(int x, int y) const { return Pixels[size_t(y) * Width + x]; }
  };
  // Copies the surface under its lock and unlocks it before returning, as PresentFrame needs the
  // same lock for the next frame. It uses EXPECT because GoogleTest's ASSERT macros cannot be used
  // in a function that returns a value.
  static BackSurface ReadBackSurface() {
    BackSurface out;
    PlatformSurfaceLock lock;
    EXPECT_TRUE(PlatformSurfaceLockWhole(DisplayObjects.Back, &lock));
    out.Width = lock.Width;
    out.Height = lock.Height;
    for (int y = 0; y < lock.Height; ++y) {
      // The pitch counts bytes and may exceed Width * 2, so rows are found through a byte pointer
      // and not by stepping over pixels.
      const uint8_t* row = reinterpret_cast<const uint8_t*>(lock.Pixels) + size_t(y) * lock.Pitch;
      for (int x = 0; x < lock.Width; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, row + 2 * x, 2);
        out.Pixels.push_back(pixel);
      }
      // Looks for any non-zero byte between the last pixel of the row and the start of the next. A
      // conversion that writes a whole source line without cutting it at the surface's width
      // leaves its pixels here.
      for (int b = lock.Width * 2; b < lock.Pitch; ++b)
        if (row[b] != 0) out.PaddingClear = false;
    }
    EXPECT_TRUE(PlatformSurfaceUnlock(DisplayObjects.Back));
    return out;
  }

  static PlatformWindowPicture Picture() {
    PlatformWindowPicture picture;
    EXPECT_TRUE(PlatformCopyWindowPicture(&picture));
    return picture;
  }
};

// Right and Bottom are exclusive: a 640 x 480 frame at the origin is {0, 0, 640, 480}, and {0, 0,
// 0, 0} means that nothing has been shown.
bool SameRect(const PlatformRect& a, const PlatformRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST_F(DisplayTest, SetUpReportsEveryStepAndReleaseFreesEverything) {
  ASSERT_TRUE(SetUpDisplay(nullptr, 640, 480));
  Lines expected = {"Initialising directdraw for 640x480 res"};
  expected.insert(expected.end(), kSetUpProgress.begin(), kSetUpProgress.end());
  expected.push_back("!direct draw initialisation successful");
  EXPECT_EQ(PlatformDebugListLines(), expected);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // The four are the display, the primary surface, the back surface and the clipper.
  EXPECT_EQ(HeadlessLiveSurfaceObjects(), 4);
  ASSERT_NE(DisplayObjects.Back, nullptr);

  // A second set-up replaces the objects instead of stranding them.
  ASSERT_TRUE(SetUpDisplay(nullptr, 320, 240));
  // Still four and not eight, although ReleaseDisplay was not called in between.
  EXPECT_EQ(HeadlessLiveSurfaceObjects(), 4);
  EXPECT_EQ(ReadBackSurface().Width, 320);

  ReleaseDisplay();
  EXPECT_EQ(HeadlessLiveSurfaceObjects(), 0);
  EXPECT_EQ(DisplayObjects.Display, nullptr);
  EXPECT_EQ(DisplayObjects.Primary, nullptr);
  EXPECT_EQ(DisplayObjects.Back, nullptr);
  EXPECT_EQ(DisplayObjects.Clipper, nullptr);
  ReleaseDisplay();  // nothing left: does nothing
}

TEST_F(DisplayTest, EachFailingSetUpStepGivesItsLineAndMessageBox) {
  // The cases stand in the order in which set-up performs the operations. The index of a case also
  // selects how many progress lines are expected and the entry of made, so the order must not
  // change on its own.
  struct Case {
    SurfaceOperation Operation;
    const char* DebugLine;
    const char* BoxText;
    unsigned Style;
  } cases[] = {
      {SurfaceOperation::CreateDisplay,
       "*DirectDrawCreate(); failed -> unable to create direct draw object",
       "DirectDrawCreate(); Failed -> Unable to create Direct Draw object", MessageBoxIconStop},
      {SurfaceOperation::SetCooperativeLevel,
       "SetCooperativeLevel(); failed -> unable to use windowed mode under this mode/device",
       "SetCooperativeLevel(); Failed -> Unable to use windowed mode under this mode/device",
       MessageBoxIconStop},
      {SurfaceOperation::CreatePrimarySurface,
       "CreateSurface(); failed -> unable to create primary direct draw surface",
       "CreateSurface(); Failed -> Unable to create primary Direct Draw surface",
       MessageBoxIconStop},
      {SurfaceOperation::CreateBackSurface,
       "CreateSurface(); failed -> unable to attach back buffer to primary surface",
       "CreateSurface(); Failed -> Unable to attach back buffer to primary surface",
       MessageBoxIconStop},
      {SurfaceOperation::CreateClipper, "CreateClipper(); failed -> unable to create clipper",
       "CreateClipper(); Failed -> Unable to create clipper", MessageBoxIconStop},
      {SurfaceOperation::SetClipperWindow,
       "SetHWnd(); failed -> unable to set clipper's window handle",
       "SetHWnd(); Failed -> Unable to set Clipper's Window Handle", MessageBoxIconStop},
      {SurfaceOperation::SetClipper,
       "SetClipper(); failed -> unable to attach clipper to primary surface",
       "SetClipper(); Failed -> Unable to attach clipper to primary surface", MessageBoxIconStop},
      {SurfaceOperation::GetPixelFormat,
       "GetPixelFormat(); failed -> unable to get pixel format descriptor",
       "GetPixelFormat(); Failed -> Unable to get pixel format descriptor", MessageBoxOk},
  };
  for (size_t step = 0; step < std::size(cases); ++step) {
    const Case& c = cases[step];
    SCOPED_TRACE(c.DebugLine);
    PlatformDebugListClear();
    HeadlessClearMessageBoxes();
    HeadlessFailSurfaceOperation(c.Operation, true);

    EXPECT_FALSE(SetUpDisplay(nullptr, 640, 480));
    Lines expected = {"Initialising directdraw for 640x480 res"};
    // The progress line is written before its operation is tried, so the failing step's own line
    // is included. For CreateBackSurface, step 3, that makes four lines, ending with "creating
    // secondary surface...", and then the failure line.
    expected.insert(expected.end(), kSetUpProgress.begin(),
                    kSetUpProgress.begin() + long(step) + 1);
    expected.push_back(c.DebugLine);
    EXPECT_EQ(PlatformDebugListLines(), expected);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Kestrova - Graphics [Direct Draw] Initilisation Error");
    EXPECT_EQ(boxes[0].Text, c.BoxText);
    EXPECT_EQ(boxes[0].Style, c.Style);

    // What was made is kept until the release.
    static const int made[] = {0, 1, 1, 2, 3, 4, 4, 4};
    // The count grows with each object created before the failure: a failing CreateBackSurface
    // leaves the display and the primary, so 2. The last three entries are all 4 because those
    // steps only configure or query objects that already exist.
    EXPECT_EQ(HeadlessLiveSurfaceObjects(), made[step]);
    ReleaseDisplay();
    EXPECT_EQ(HeadlessLiveSurfaceObjects(), 0);
    // Without this the failure would stay armed and the later cases would stop at this operation
    // instead of reaching their own.
    HeadlessFailSurfaceOperation(c.Operation, false);
  }
}

TEST_F(DisplayTest, PresentDoesNothingWithoutBothSurfaces) {
  SetFrame(1, 1 << 10 | 1, 0);
  PresentFrame(nullptr);  // never set up
  // This leaves a primary surface without a back surface, the half-finished state that
  // PresentFrame has to recognise.
  HeadlessFailSurfaceOperation(SurfaceOperation::CreateBackSurface, true);
  EXPECT_FALSE(SetUpDisplay(nullptr, 640, 480));
  PlatformDebugListClear();
  PresentFrame(nullptr);
  EXPECT_TRUE(PlatformDebugListLines().empty());
  PlatformWindowPicture picture;
  ASSERT_TRUE(PlatformCopyWindowPicture(&picture));  // the primary exists
  EXPECT_TRUE(SameRect(picture.Shown, {0, 0, 0, 0}));
}

TEST_F(DisplayTest, ColourDepthWarningAtEverySetUp) {
  HeadlessSetDisplayBitCount(32);
  // The second pass proves that the warning is repeated and not shown just once per run. Set-up
  // still succeeds, so the warning comes just before the success line.
  for (int i = 0; i < 2; ++i) {
    PlatformDebugListClear();
    HeadlessClearMessageBoxes();
    EXPECT_TRUE(SetUpDisplay(nullptr, 640, 480));
    Lines lines = PlatformDebugListLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "@inappropriate colour depth warning");
    EXPECT_EQ(lines.back(), "!direct draw initialisation successful");
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Kestrova - Colour Depth Warning");
    EXPECT_EQ(boxes[0].Style, MessageBoxIconExclamation);
    EXPECT_EQ(boxes[0].Text,
              "This release of Kestrova only shows the proper colours in 16bit colour depth. Your "
              "colour depth is not 16bit so you should exit Kestrova, set it to 16 bit (control "
              "panel -> display -> advanced tab) and restart Kestrova");
  }
}

TEST_F(DisplayTest, ConvertsEachPixelFormat) {
  // Bytes are given as they lie in memory, low byte first. For 5-5-5 the top bit is dropped
  // (0x8000 gives 0) and green gains a sixth bit copied from its highest: 0x0210 has green 10000,
  // which becomes 100001, giving 0x0430. For 24 and 32 bits the order is blue, green, red: 10 20
  // F0 gives 0xF0 >> 3 << 11 | 0x20 >> 2 << 5 | 0x10 >> 3 = 0xF102.
  struct Case {
    const char* Name;
    uint32_t Format;
    uint32_t ScreenLook;
    std::vector<uint8_t> Bytes;
    int Width, Height;
    std::vector<uint16_t> Expected;
  } cases[] = {
      {"5-6-5 passes through",
       1,
       1 << 10 | 1,
       {0x00, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x01, 0x80, 0xCD,
        0xAB},
       4,
       2,
       {0x0000, 0xFFFF, 0x1234, 0xF800, 0x07E0, 0x001F, 0x8001, 0xABCD}},
      {"5-5-5 widened to 5-6-5",
       0,
       1 << 10 | 1,
       {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0x00, 0x80, 0x10, 0x02, 0x10, 0x42, 0x01,
        0x00},
       4,
       2,
       {0xFFFF, 0x001F, 0x07E0, 0xF800, 0x0000, 0x0430, 0x8430, 0x0001}},
      {"32-bit reduced",
       3,
       1,
       {0x10, 0x20, 0xF0, 0x00, 0xFF, 0xFF, 0xFF, 0xAA},
       2,
       1,
       {0xF102, 0xFFFF}},
      {"packed 24-bit converted",
       2,
       1 << 10 | 2,
       {0x10, 0x20, 0xF0, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x08, 0x04, 0x80,
        0x00, 0x00, 0xF8, 0x00, 0xFC, 0x00, 0xF8, 0x00, 0x00, 0x01, 0x02, 0x03},
       4,
       2,
       {0xF102, 0xFFFF, 0x0000, 0x8021, 0xF800, 0x07E0, 0x001F, 0x0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUpQuietly(640, 480);
    const uint32_t base = 0x1000;
    // Surrounds the frame with non-zero bytes. A conversion that runs on past the last line would
    // put a visible pixel at (0, Height), where the new surface still holds 0.
    std::memset(MachineMemory.VideoRam + base, 0x5A, 64);
    std::memcpy(MachineMemory.VideoRam + base, c.Bytes.data(), c.Bytes.size());
    SetFrame(c.Format, c.ScreenLook, base);

    PresentFrame(nullptr);
    EXPECT_TRUE(PlatformDebugListLines().empty());
    BackSurface back = ReadBackSurface();
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        EXPECT_EQ(back.At(x, y), c.Expected[size_t(y) * c.Width + x]) << x << "," << y;
    EXPECT_EQ(back.At(c.Width, 0), 0) << "written past the frame's line";
    EXPECT_EQ(back.At(0, c.Height), 0) << "written past the frame's last line";

    PlatformWindowPicture picture = Picture();
    EXPECT_TRUE(SameRect(picture.Shown, {0, 0, c.Width, c.Height}));
    EXPECT_EQ(picture.Pixels[0], c.Expected[0]);
  }
}

TEST_F(DisplayTest, FullFrameFromVideoBaseOffset) {
  SetUpQuietly(640, 480);
  const uint32_t base = 0x200000;
  // The multiplication wraps at 32 bits and scatters the values (pixel 0 is 0, pixel 1 is 0x6EF3),
  // so a picture shifted by a pixel or a line does not match by accident.
  for (uint32_t i = 0; i < 640 * 480; ++i) PutWord(base + 2 * i, uint16_t(i * 2654435761u >> 7));
  // 0x77D3F is 479 << 10 | 319: 480 lines of 320 long words, or 640 pixels of 16 bits.
  SetFrame(1, 0x00077D3F, 0x200000);
  PresentFrame(nullptr);
  PlatformWindowPicture picture = Picture();
  ASSERT_TRUE(SameRect(picture.Shown, {0, 0, 640, 480}));
  for (uint32_t i = 0; i < 640 * 480; ++i)
    ASSERT_EQ(picture.Pixels[i], WordAt(base + 2 * i)) << "pixel " << i;
}

TEST_F(DisplayTest, FrameTallerThanSurfaceIsCutAtTheSurface) {
  // Set before set-up, because the back surface gets its pitch when it is created.
  HeadlessSetBackSurfacePadding(6);
  SetUpQuietly(640, 480);
  for (uint32_t i = 0; i < 640 * 576; ++i) PutWord(2 * i, uint16_t(i * 7));
  SetFrame(1, 0x0008FD3F, 0);  // 640 x 576
  EXPECT_EQ(CurrentFrameSize().Width, 640);
  EXPECT_EQ(CurrentFrameSize().Height, 576);
  PresentFrame(nullptr);
  EXPECT_TRUE(PlatformDebugListLines().empty());

  BackSurface back = ReadBackSurface();
  EXPECT_TRUE(back.PaddingClear);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(back.At(x, y), WordAt(uint32_t(y * 1280 + x * 2))) << x << "," << y;
  // The window keeps the picture inside its 640 x 480 client area.
  EXPECT_TRUE(SameRect(Picture().Shown, {0, 0, 640, 480}));
}

TEST_F(DisplayTest, FrameWiderThanSurfaceHonoursPitchAndLineLength) {
  HeadlessSetBackSurfacePadding(10);
  SetUpQuietly(320, 240);
  // 1024 long words a line: 2048 pixels of 16 bits, 4096 bytes from line to line.
  for (uint32_t i = 0; i < 2048 * 240; ++i) PutWord(2 * i, uint16_t(i ^ (i >> 11)));
  SetFrame(1, 239 << 10 | 1023, 0);
  PresentFrame(nullptr);
  BackSurface back = ReadBackSurface();
  EXPECT_TRUE(back.PaddingClear);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(back.At(x, y), WordAt(uint32_t(y * 4096 + x * 2))) << x << "," << y;
}

TEST_F(DisplayTest, BlitStretchesTheBackSurfaceOverTheFrame) {
  SetUpQuietly(320, 240);
  for (uint32_t i = 0; i < 640 * 240; ++i) PutWord(2 * i, uint16_t(i * 40503u));
  SetFrame(1, 239 << 10 | 319, 0);  // 640 x 240 into a 320 x 240 surface
  PresentFrame(nullptr);
  // The surface holds just the left 320 pixels of each 640-pixel line, and the blit spreads them
  // over the full frame width. Each surface pixel appears twice: picture pixels 4 and 5 both come
  // from surface pixel 2.
  BackSurface back = ReadBackSurface();
  PlatformWindowPicture picture = Picture();
  ASSERT_TRUE(SameRect(picture.Shown, {0, 0, 640, 240}));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(picture.Pixels[size_t(y) * picture.Width + x], back.At(x / 2, y));
}

// A frame narrower than the surface (320 packed 24-bit pixels on the 640-wide one) is
// shown pixel for pixel, not squeezed out of the whole surface.
TEST_F(DisplayTest, NarrowFrameIsBlittedFromItsOwnPart) {
  SetUpQuietly(640, 480);
  for (uint32_t i = 0; i < 320 * 3 * 240; ++i)
    MachineMemory.VideoRam[i] = uint8_t(i * 13 + i / 960);
  SetFrame(2, 239 << 10 | 239, 0);  // 240 long words a line: 320 packed pixels
  ASSERT_EQ(CurrentFrameSize().Width, 320);
  PresentFrame(nullptr);
  BackSurface back = ReadBackSurface();
  PlatformWindowPicture picture = Picture();
  ASSERT_TRUE(SameRect(picture.Shown, {0, 0, 320, 240}));
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(picture.Pixels[size_t(y) * picture.Width + x], back.At(x, y)) << x << "," << y;
}

TEST_F(DisplayTest, FrameDrawnAtTheClientOriginWhereverTheWindowIs) {
  HeadlessSetClientArea(100, 40, 400, 300);
  SetUpQuietly(320, 240);
  PutWord(0, 0xF800);
  SetFrame(1, 239 << 10 | 159, 0);
  PresentFrame(nullptr);
  PlatformWindowPicture picture = Picture();
  EXPECT_EQ(picture.Width, 400);
  // The rectangle is relative to the client area, so the 100, 40 position of the window does not
  // appear in it.
  EXPECT_TRUE(SameRect(picture.Shown, {0, 0, 320, 240}));
  EXPECT_EQ(picture.Pixels[0], 0xF800);
}

TEST_F(DisplayTest, SourcePastTheEndOfVideoRamIsNotRead) {
  SetUpQuietly(640, 480);
  // Gives the back surface a known picture first. Pixels that the later frames do not write can
  // then be recognised by their 0x1111.
  for (uint32_t i = 0; i < 640 * 480; ++i) PutWord(2 * i, 0x1111);
  SetFrame(1, 0x00077D3F, 0);
  PresentFrame(nullptr);

  // Ten whole lines and five pixels remain before the end.
  const uint32_t base = VideoRamSize - (640 * 10 + 5) * 2;
  for (uint32_t a = base; a < VideoRamSize; a += 2) PutWord(a, 0x2222);
  VideoBaseOffset1Cell() = base;
  PresentFrame(nullptr);
  BackSurface back = ReadBackSurface();
  EXPECT_EQ(back.At(639, 9), 0x2222);
  EXPECT_EQ(back.At(4, 10), 0x2222);
  EXPECT_EQ(back.At(5, 10), 0x1111);
  EXPECT_EQ(back.At(0, 479), 0x1111);

  // An offset beyond the 8 MB leaves the picture as it was.
  VideoBaseOffset1Cell() = 0xFFFFFF;
  PresentFrame(nullptr);
  EXPECT_EQ(ReadBackSurface().At(0, 0), 0x2222);
}

TEST_F(DisplayTest, PresentationFailuresDropTheFrame) {
  struct Case {
    const char* Name;
    std::vector<SurfaceOperation> Failing;
    bool LoseSurfaces;
    Lines Expected;
  } cases[] = {
      {"lock", {SurfaceOperation::Lock}, false, {"*could not lock secondary surface"}},
      {"unlock", {SurfaceOperation::Unlock}, false, {"*could not unlock secondary surface"}},
      {"blit", {SurfaceOperation::Blt}, false, {"*could not blit to primary surface"}},
      {"lost", {}, true, {"@direct draw surface lost"}},
      {"lost, primary not restored",
       {SurfaceOperation::RestorePrimarySurface},
       true,
       {"@direct draw surface lost", "*could not restore direct draw primary surface"}},
      {"lost, back not restored",
       {SurfaceOperation::RestoreBackSurface},
       true,
       {"@direct draw surface lost", "*could not restore direct draw secondary surface"}},
  };
  // Each case presents twice: once with the fault, where the log must match exactly and nothing
  // may be shown, and once after the fault is removed, where the same frame must appear.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HeadlessResetSurfaces();
    SetUpQuietly(640, 480);
    PutWord(0, 0x1234);
    SetFrame(1, 1 << 10 | 1, 0);
    for (SurfaceOperation op : c.Failing) HeadlessFailSurfaceOperation(op, true);
    if (c.LoseSurfaces) HeadlessLoseSurfaces();

    PresentFrame(nullptr);
    EXPECT_EQ(PlatformDebugListLines(), c.Expected);
    EXPECT_TRUE(SameRect(Picture().Shown, {0, 0, 0, 0})) << "the frame was shown";

    // Once the cause is gone the next frame is shown; the lock is never left held.
    for (SurfaceOperation op : c.Failing) HeadlessFailSurfaceOperation(op, false);
    if (c.LoseSurfaces) {
      // PresentFrame could not restore a surface while its restore was made to fail, so both are
      // restored by hand before the second attempt.
      PlatformSurfaceRestore(DisplayObjects.Primary);
      PlatformSurfaceRestore(DisplayObjects.Back);
    }
    PlatformDebugListClear();
    PresentFrame(nullptr);
    EXPECT_TRUE(PlatformDebugListLines().empty());
    EXPECT_EQ(Picture().Pixels[0], 0x1234);
  }
}

TEST_F(DisplayTest, LostSurfacesAreRestoredForTheNextFrame) {
  SetUpQuietly(640, 480);
  PutWord(0, 0x4321);
  SetFrame(1, 1 << 10 | 1, 0);
  // Unlike the failure cases, nothing is restored by hand here: the first PresentFrame drops its
  // frame but restores the surfaces itself, and the second one shows the picture.
  HeadlessLoseSurfaces();
  PresentFrame(nullptr);
  PlatformDebugListClear();
  PresentFrame(nullptr);
  EXPECT_TRUE(PlatformDebugListLines().empty());
  EXPECT_EQ(Picture().Pixels[0], 0x4321);
}

// The emulation thread presents while the GUI reads the picture: every copy the GUI
// takes is one whole frame.
TEST_F(DisplayTest, PictureIsHandedOverWhole) {
  SetUpQuietly(640, 480);
  SetFrame(1, 0x00077D3F, 0);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, copies{0};
  std::thread reader([&] {
    PlatformWindowPicture picture;
    while (!done.load()) {
      // Nothing has been presented while Shown is still empty, so there is no frame to examine
      // yet.
      if (!PlatformCopyWindowPicture(&picture) || picture.Shown.Right == 0) continue;
      ++copies;
      // Every frame has a single colour, so a copy holding both 0x5555 and 0xAAAA was taken in the
      // middle of a hand-over. Checking every 7th line and 13th column keeps the reader fast
      // enough to meet many frames.
      uint16_t first = picture.Pixels[0];
      for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 13)
          if (picture.Pixels[size_t(y) * picture.Width + x] != first) {
            ++torn;
            // The break leaves just the inner loop; setting y ends the outer one too, so a torn
            // copy is counted once.
            y = 480;
            break;
          }
    }
  });
  for (int frame = 0; frame < 60; ++frame) {
    uint16_t colour = frame & 1 ? 0xAAAA : 0x5555;
    for (uint32_t i = 0; i < 640 * 480; ++i) PutWord(2 * i, colour);
    PresentFrame(nullptr);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

// Set-up and release on the emulation thread while the GUI presents ("&Update Frame").
TEST_F(DisplayTest, PresentingDuringSetUpAndReleaseIsSafe) {
  PlatformDebugListSetOpen(false);  // keep the list small
  SetFrame(1, 239 << 10 | 159, 0);
  std::atomic<bool> done{false};
  // Depending on the moment, PresentFrame finds all of the surfaces or none, or a set-up under
  // way. Its result is not examined; the test is that both threads get through and that the
  // objects are counted correctly afterwards.
  std::thread gui([&] {
    while (!done.load()) {
      PresentFrame(nullptr);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 100; ++i) {
    ReleaseDisplay();
    SetUpDisplay(nullptr, i & 1 ? 320 : 640, i & 1 ? 240 : 480);
  }
  done = true;
  gui.join();
  // The loop ends with a set-up, so exactly one set of objects must remain after 100 replacements.
  EXPECT_EQ(HeadlessLiveSurfaceObjects(), 4);
  // The list is shared by the whole test program and other tests compare its lines, so it must not
  // stay closed.
  PlatformDebugListSetOpen(true);
}

}  // namespace
