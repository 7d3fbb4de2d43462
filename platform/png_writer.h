// A small PNG writer (8-bit RGB, uncompressed deflate blocks): enough for frame
// dumps, with no library behind it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// `rgb` holds width * height pixels of three bytes (red, green, blue), row after row.
// False when the size is not positive or the file cannot be written completely.
KESTROVA_EXPORT bool PlatformWritePngRgb(const char* path, const uint8_t* rgb, int width,
                                         int height);

// The 8-bit channels of an RGB 5-6-5 pixel, the low bits filled from the high ones
// so that white stays white.
inline void Rgb565ToRgb888(uint16_t pixel, uint8_t* rgb) {
  uint32_t r = (pixel >> 11) & 0x1F, g = (pixel >> 5) & 0x3F, b = pixel & 0x1F;
  rgb[0] = uint8_t(r << 3 | r >> 2);
  rgb[1] = uint8_t(g << 2 | g >> 4);
  rgb[2] = uint8_t(b << 3 | b >> 2);
}
