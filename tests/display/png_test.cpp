// The PNG writer and the saved window picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/memory.h"
#include "platform/display_surface.h"
#include "platform/png_writer.h"
#include "tests/display/png_reader.h"
#include "tests/support/test_machine.h"

namespace {

std::string TempFile(const char* name) { return TestDirectory() + "/" + name; }

// The display and the headless surfaces are reset on both sides of a test, so a frame shown by one
// test cannot be what another one saves.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    ReleaseDisplay();
    HeadlessResetSurfaces();
  }
  void TearDown() override {
    ReleaseDisplay();
    HeadlessResetSurfaces();
  }
};

TEST_F(PngTest, WrittenImageReadsBackExactly) {
  // Large enough for several stored blocks.
  const int width = 301, height = 250;
  // 225750 colour bytes and 250 filter bytes exceed three stored blocks of at most 65535 bytes, so
  // at least four are needed.
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 2654435761u >> 13);
  std::string path = TempFile("image.png");
  ASSERT_TRUE(PlatformWritePngRgb(path.c_str(), rgb.data(), width, height));
  PngImage image;
  ASSERT_EQ(ReadPng(path, image), "");
  EXPECT_EQ(image.Width, width);
  EXPECT_EQ(image.Height, height);
  EXPECT_EQ(image.Rgb, rgb);
}

// A zero width must be refused before the file is created, which the access check at the end
// confirms.
TEST_F(PngTest, BadSizeOrPathFails) {
  uint8_t pixel[3] = {1, 2, 3};
  EXPECT_FALSE(PlatformWritePngRgb(TempFile("zero.png").c_str(), pixel, 0, 1));
  EXPECT_FALSE(PlatformWritePngRgb(TempFile("no/such/dir.png").c_str(), pixel, 1, 1));
  EXPECT_NE(access(TempFile("zero.png").c_str(), F_OK), 0);
}

TEST_F(PngTest, SavedPictureIsTheShownFrameInEightBitColour) {
  std::string path = TempFile("frame.png");
  // A back surface of the frame's own size, so that the blit copies it 1:1.
  ASSERT_TRUE(SetUpDisplay(nullptr, 4, 1));
  EXPECT_FALSE(PlatformSaveWindowPicture(path.c_str())) << "nothing shown yet";

  // Red, green, blue and a grey. 0x8410 has red 16, green 32 and blue 16, which widen to 132, 130
  // and 132.
  const uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
  std::memcpy(MachineMemory.VideoRam, pixels, sizeof pixels);
  // Format 1 (5-6-5) in bits 2 and up, and the enable bit.
  DisplayModeConfigCell() = 1 << 2 | 1;
  // The low field is the long words of a line less one, so 1 means two long words or four pixels;
  // the line field above it is 0 for one line.
  ScreenLookCell() = 1;  // 4 x 1
  VideoBaseOffset1Cell() = 0;
  PresentFrame(nullptr);
  ASSERT_TRUE(PlatformSaveWindowPicture(path.c_str()));

  PngImage image;
  ASSERT_EQ(ReadPng(path, image), "");
  ASSERT_EQ(image.Width, 4);
  ASSERT_EQ(image.Height, 1);
  EXPECT_EQ(image.Rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132}));
}

}  // namespace
