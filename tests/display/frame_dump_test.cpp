// A compiled SH-4 program draws a frame in each pixel format; kestrova-run shows it
// and dumps it, and the PNG is checked pixel by pixel.
#ifdef FRAME_PROGRAM_DIR

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/display/png_reader.h"
#include "tests/display/programs/frame_pattern.h"
#include "tests/support/test_machine.h"

namespace {

struct Rgb {
  uint32_t R, G, B;
  bool operator==(const Rgb&) const = default;
};

// 5-6-5 as it lands in the PNG: each channel widened to 8 bits by repeating its
// top bits.
Rgb Expand565(uint32_t p) {
  uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// The colour each format must show for the program's pixel (x, y).
Rgb Expected(int format, uint32_t x, uint32_t y) {
  if (format == 1) return Expand565(FramePattern16(x, y));
  if (format == 0) {
    // 5-5-5 shown as 5-6-5, the green widened by repeating its top bit.
    uint32_t p = FramePattern16(x, y), g = (p >> 5) & 0x1F;
    return Expand565((p & 0x7C00) << 1 | (g << 1 | g >> 4) << 5 | (p & 0x1F));
  }
  uint32_t b = FramePatternBlue(x, y), g = FramePatternGreen(x, y), r = FramePatternRed(x, y);
  return Expand565((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

class FrameDumpTest : public ::testing::TestWithParam<int> {};

TEST_P(FrameDumpTest, DumpedFrameShowsTheProgramsPicture) {
  SetUpTestMachine();  // for the temporary directory
  int format = GetParam();
  std::string png = TestDirectory() + "/frame" + std::to_string(format) + ".png";
  std::string command =
      std::string(KESTROVA_RUN) + " --quiet --load " FRAME_PROGRAM_DIR "/display_frame_format" +
      std::to_string(format) +
      ".bin@0x8C010000 --pc 0x8C010000 --max-steps 50000000 --dump-frame " + png + " 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << command;

  PngImage image;
  ASSERT_EQ(ReadPng(png, image), "");
  ASSERT_EQ(image.Width, FRAME_WIDTH);
  ASSERT_EQ(image.Height, FRAME_HEIGHT);
  for (uint32_t y = 0; y < FRAME_HEIGHT; ++y)
    for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
      const uint8_t* p = image.Pixel(int(x), int(y));
      ASSERT_EQ((Rgb{p[0], p[1], p[2]}), Expected(format, x, y)) << "pixel " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(PixelFormats, FrameDumpTest, ::testing::Values(0, 1, 2, 3));

TEST(FrameDumpOptions, UnwritableFrameFileFailsTheRun) {
  SetUpTestMachine();
  std::string command = std::string(KESTROVA_RUN) +
                        " --quiet --load " FRAME_PROGRAM_DIR
                        "/display_frame_format1.bin@0x8C010000 --pc 0x8C010000 --dump-frame " +
                        TestDirectory() + "/no/such/dir/frame.png 2>/dev/null";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 205);
}

}  // namespace

#endif
