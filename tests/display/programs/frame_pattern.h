/* The picture the frame test program draws, shared with the test that checks it:
   a 320 x 240 frame at video RAM offset FRAME_BASE, one pattern for the 16-bit
   formats and one for the 24- and 32-bit ones. */
#ifndef FRAME_PATTERN_H
#define FRAME_PATTERN_H

#include <stdint.h>

#define FRAME_WIDTH 320
#define FRAME_HEIGHT 240
#define FRAME_BASE 0x00100000u

static inline uint16_t FramePattern16(uint32_t x, uint32_t y) {
  return (uint16_t)((x * 0x9E37u + y * 0x79B9u) ^ (x << 9) ^ y);
}

/* Blue, green and red bytes of a pixel. */
static inline uint32_t FramePatternBlue(uint32_t x, uint32_t y) { return (x * 7 + y) & 0xFF; }
static inline uint32_t FramePatternGreen(uint32_t x, uint32_t y) { return (x + y * 3) & 0xFF; }
static inline uint32_t FramePatternRed(uint32_t x, uint32_t y) { return (x ^ y) & 0xFF; }

/* Screen Look for 240 lines of FRAME_WIDTH pixels in `format`. */
static inline uint32_t FrameScreenLook(uint32_t format) {
  uint32_t longs = format == 3 ? FRAME_WIDTH : format == 2 ? FRAME_WIDTH * 3 / 4 : FRAME_WIDTH / 2;
  return (uint32_t)(FRAME_HEIGHT - 1) << 10 | (longs - 1);
}

#endif
