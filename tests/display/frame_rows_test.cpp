// Every vector kernel of the row conversion gives the plain code's pixels, for random
// rows of each format at odd widths and odd source addresses, and touches nothing
// outside the pixels it was given.
#include "display/frame_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(FrameRows, VectorKernelsMatchThePlainCode) {
  std::mt19937 random(6);
  const FramePixelFormat formats[] = {FrameRgb555, FrameRgb565, FramePacked888, FrameRgb0888};
  const int widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 18, 19, 31, 33, 34, 35, 47, 63, 64, 65, 319, 321, 640, 641};
  int tried = 0;
  for (RowKernel kernel : {RowKernel::Sse2, RowKernel::Avx2}) {
    if (!RowKernelAvailable(kernel)) continue;
    ++tried;
    for (FramePixelFormat format : formats) {
      int bytes = format == FrameRgb0888 ? 4 : format == FramePacked888 ? 3 : 2;
      for (int width : widths) {
        for (int shift = 0; shift < 3; ++shift) {
          // The row ends at the end of its buffer, so that a read past it is caught
          // under the address sanitizer.
          std::vector<uint8_t> row(size_t(width * bytes + shift));
          for (uint8_t& b : row) b = uint8_t(random());
          const uint8_t* in = row.data() + shift;
          std::vector<uint16_t> expected(size_t(width) + 2, 0xBEEF), got = expected;
          ConvertFrameRowWith(RowKernel::Scalar, format, in, expected.data() + 1, width);
          ConvertFrameRowWith(kernel, format, in, got.data() + 1, width);
          ASSERT_EQ(got, expected) << "kernel " << int(kernel) << " format " << format
                                   << " width " << width << " shift " << shift;
        }
      }
    }
  }
  if (!tried) GTEST_SKIP() << "no vector kernel on this host";
}

TEST(FrameRows, PlainCodeConvertsEachFormat) {
  struct Case {
    FramePixelFormat Format;
    std::vector<uint8_t> In;
    uint16_t Out;
  };
  const Case cases[] = {
      {FrameRgb555, {0xFF, 0xFF}, 0xFFFF},        // white; bit 15 dropped
      {FrameRgb555, {0x00, 0x7C}, 0xF800},        // red
      {FrameRgb555, {0xE0, 0x03}, 0x07E0},        // green 31 -> 63
      {FrameRgb555, {0x00, 0x02}, 0x0420},        // green 16 -> 33
      {FrameRgb565, {0x34, 0x12}, 0x1234},
      {FramePacked888, {0x08, 0x04, 0xF8}, 0xF821},  // blue, green, red bytes
      {FrameRgb0888, {0xFF, 0x00, 0x00, 0xAA}, 0x001F},
  };
  for (const Case& c : cases) {
    uint16_t out = 0;
    ConvertFrameRowWith(RowKernel::Scalar, c.Format, c.In.data(), &out, 1);
    EXPECT_EQ(out, c.Out) << "format " << c.Format;
    ConvertFrameRow(c.Format, c.In.data(), &out, 1);
    EXPECT_EQ(out, c.Out) << "format " << c.Format;
  }
}

}  // namespace
