/* Drawing into a 16-bit framebuffer in video RAM. Video RAM takes no byte writes,
   so everything is stored as 16- or 32-bit words. */
#ifndef KESTROVA_DEMO_DRAW_H
#define KESTROVA_DEMO_DRAW_H

#include <stdint.h>

#include "layout.h"

typedef struct {
  volatile uint16_t* Pixels;
  int Width, Height; /* the line length is Width pixels */
} Surface;

#define TRANSPARENT 0x10000 /* as a background: leave the pixels behind the text */

void FillRect(const Surface* s, int x, int y, int w, int h, uint16_t color);
void FrameRect(const Surface* s, int x, int y, int w, int h, uint16_t color);
void VerticalGradient(const Surface* s, int y, int h, uint16_t top, uint16_t bottom);
/* Text in the demo's font, each pixel `scale` times; returns the x after it. */
int DrawText(const Surface* s, int x, int y, const char* text, uint16_t fg, uint32_t bg, int scale);
/* The title: a shadow, then the glyphs coloured row by row with TitleColor. */
void DrawTitle(const Surface* s, int x, int y, const char* text, int scale);
void FillCircle(const Surface* s, int x, int y, int diameter, uint16_t color);
/* A convex polygon given in 16.16 fixed-point pixel coordinates, drawn where it lies
   inside `clip`; pixel centres on the left and top edges belong to it. */
/* A line between two pixels, left out unless both lie inside `clip`. */
void DrawLine(const Surface* s, int x0, int y0, int x1, int y1, uint16_t color,
              const DemoRect* clip);
void FillConvexPolygon(const Surface* s, const int32_t* xs, const int32_t* ys, int n,
                       uint16_t color, const DemoRect* clip);

#endif
