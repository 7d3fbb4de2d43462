// One row of the framebuffer, from video RAM's pixel format to RGB 5-6-5, with the
// vector units the host has (chosen once, at the first call) and plain code otherwise.
#pragma once

#include <cstdint>

// Bits 3-2 of the Display Mode Config register.
enum FramePixelFormat : uint32_t {
  FrameRgb555 = 0,
  FrameRgb565 = 1,
  FramePacked888 = 2,  // blue, green, red bytes
  FrameRgb0888 = 3,    // blue, green, red and an unused byte
};

// The ways a row can be converted; all give the same pixels.
enum class RowKernel { Scalar, Sse2, Avx2 };
// Whether this host can run the kernel (Scalar always).
bool RowKernelAvailable(RowKernel kernel);
// The kernel ConvertFrameRow uses: the widest one available.
RowKernel BestRowKernel();

// Converts `count` pixels starting at `in` (2, 3 or 4 bytes each) into `out`. Reads no
// byte past the last pixel's.
void ConvertFrameRow(FramePixelFormat format, const uint8_t* in, uint16_t* out, int count);
void ConvertFrameRowWith(RowKernel kernel, FramePixelFormat format, const uint8_t* in,
                         uint16_t* out, int count);
