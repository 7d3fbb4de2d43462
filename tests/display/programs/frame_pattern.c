/* Draws the frame of frame_pattern.h in the pixel format FRAME_FORMAT (0: 5-5-5,
   1: 5-6-5, 2: packed 24-bit, 3: 32-bit) and sets the display registers. */
#include "frame_pattern.h"

#define DISPLAY_MODE_CONFIG (*(volatile uint32_t*)0xA05F8044)
#define VIDEO_BASE_OFFSET_1 (*(volatile uint32_t*)0xA05F8050)
#define SCREEN_LOOK (*(volatile uint32_t*)0xA05F805C)
#define VIDEO_RAM 0xA5000000u

int main(void) {
  VIDEO_BASE_OFFSET_1 = FRAME_BASE;
  SCREEN_LOOK = FrameScreenLook(FRAME_FORMAT);
  DISPLAY_MODE_CONFIG = FRAME_FORMAT << 2 | 1; /* display enabled */

#if FRAME_FORMAT == 2
  /* Video RAM takes no byte writes: each line is packed in system RAM first and
     copied in long words. */
  static uint32_t line[FRAME_WIDTH * 3 / 4];
  volatile uint32_t* out = (volatile uint32_t*)(VIDEO_RAM + FRAME_BASE);
  for (uint32_t y = 0; y < FRAME_HEIGHT; ++y) {
    uint8_t* bytes = (uint8_t*)line;
    for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
      bytes[x * 3] = (uint8_t)FramePatternBlue(x, y);
      bytes[x * 3 + 1] = (uint8_t)FramePatternGreen(x, y);
      bytes[x * 3 + 2] = (uint8_t)FramePatternRed(x, y);
    }
    for (uint32_t i = 0; i < FRAME_WIDTH * 3 / 4; ++i) out[y * (FRAME_WIDTH * 3 / 4) + i] = line[i];
  }
#else
  for (uint32_t y = 0; y < FRAME_HEIGHT; ++y) {
    for (uint32_t x = 0; x < FRAME_WIDTH; ++x) {
      uint32_t pixel = y * FRAME_WIDTH + x;
#if FRAME_FORMAT == 3
      ((volatile uint32_t*)(VIDEO_RAM + FRAME_BASE))[pixel] =
          FramePatternBlue(x, y) | FramePatternGreen(x, y) << 8 | FramePatternRed(x, y) << 16 |
          0xAAu << 24;
#else
      ((volatile uint16_t*)(VIDEO_RAM + FRAME_BASE))[pixel] = FramePattern16(x, y);
#endif
    }
  }
#endif
  return 0;
}
