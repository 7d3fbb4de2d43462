/* Where the demo draws what, in each of its two screen sizes, and in which colours.
   Shared with the host test that checks the dumped frame. */
#ifndef KESTROVA_DEMO_LAYOUT_H
#define KESTROVA_DEMO_LAYOUT_H

#include <stdint.h>

#define RGB565(r, g, b) (uint16_t)((((r) >> 3) << 11) | (((g) >> 2) << 5) | ((b) >> 3))

#define COLOR_PANEL RGB565(18, 24, 56)
#define COLOR_BORDER RGB565(64, 128, 208)
#define COLOR_HEADING RGB565(255, 200, 80)
#define COLOR_TEXT RGB565(224, 228, 240)
#define COLOR_DIM RGB565(128, 140, 168)
#define COLOR_SHADOW RGB565(0, 0, 0)
#define COLOR_OFF RGB565(52, 60, 92) /* an indicator of a released button */
#define COLOR_LIGHT RGB565(240, 244, 255)
#define COLOR_WARNING RGB565(255, 120, 96)

#define TITLE_TEXT "KESTROVA DEMO"

typedef struct {
  int16_t X, Y, W, H;
} DemoRect;

enum { LAYOUT_FULL, LAYOUT_SMALL, LAYOUT_COUNT };

typedef struct {
  int16_t Width, Height;
  uint32_t ScreenLook;
  int16_t Unit; /* indicator size: 2 in 640 x 480, 1 in 320 x 240 */
  int16_t TitleX, TitleY, TitleScale;
  int16_t SubtitleY; /* negative: no subtitle */
  DemoRect Controller[2], Shape, Timer, Disc;
  int16_t ShapeRadius;
  int16_t HintY;
  int16_t DiscRows, DiscColumns; /* file names shown */
} DemoLayout;

#ifdef __cplusplus
extern "C" {
#endif

extern const DemoLayout DemoLayouts[LAYOUT_COUNT];

/* The indicators of one controller. */
enum {
  IND_UP,
  IND_DOWN,
  IND_LEFT,
  IND_RIGHT,
  IND_Y,
  IND_X,
  IND_B,
  IND_A,
  IND_START,
  IND_LTRIG,
  IND_RTRIG,
  IND_COUNT
};

/* The box an indicator is drawn in; circles fill the box's inscribed circle. */
DemoRect IndicatorBox(const DemoLayout* layout, int port, int indicator);
/* A point of the indicator's own colour, clear of its label. */
void IndicatorSamplePoint(const DemoLayout* layout, int port, int indicator, int* x, int* y);
uint16_t IndicatorColor(int indicator, int lit);

/* Colour of the title's pixel row `row` of `height`. */
uint16_t TitleColor(int row, int height);

/* Disc panel text: the volume identifier (twice the font size in 640 x 480), the
   file names, and the lines shown without a disc. */
void DiscVolumePosition(const DemoLayout* layout, int* x, int* y, int* scale);
void DiscFilePosition(const DemoLayout* layout, int index, int* x, int* y);
void DiscNoDiscPosition(const DemoLayout* layout, int line, int* x, int* y, int* scale);
#define DISC_NO_DISC_LINES 3
extern const char* const DiscNoDiscText[LAYOUT_COUNT][DISC_NO_DISC_LINES];

#ifdef __cplusplus
}
#endif

#endif
