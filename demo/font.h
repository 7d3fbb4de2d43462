/* The demo's own 5 x 7 bitmap font in 6 x 8 cells: printable ASCII, one byte a
   row, bit 7 the leftmost pixel. Shared with the host test that checks the frame. */
#ifndef KESTROVA_DEMO_FONT_H
#define KESTROVA_DEMO_FONT_H

#include <stdint.h>

#define FONT_FIRST 32
#define FONT_LAST 126
#define FONT_WIDTH 6
#define FONT_HEIGHT 8

#ifdef __cplusplus
extern "C" {
#endif
extern const uint8_t DemoFont[FONT_LAST - FONT_FIRST + 1][FONT_HEIGHT];
/* The glyph rows of c; characters outside the font show as '?'. */
const uint8_t* FontGlyph(char c);
#ifdef __cplusplus
}
#endif

#endif
