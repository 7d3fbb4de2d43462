/* Framebuffer drawing: clipping and set-up here, the loops over pixels in
   pixels.S. */
#include "draw.h"

#include "font.h"

#define MAX_LINES 480

void FillSpan(volatile uint16_t* p, int n, uint32_t color);
void GlyphBlit(volatile uint16_t* p, const uint8_t* rows, uint32_t fg, uint32_t bg, int pitch);
void WalkEdge(int32_t* left, int32_t* right, int32_t x, int32_t step, int count);
void LinePixels(volatile uint16_t* p, int count, const int32_t steps[4], uint32_t color);

void FillRect(const Surface* s, int x, int y, int w, int h, uint16_t color) {
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (x + w > s->Width) w = s->Width - x;
  if (y + h > s->Height) h = s->Height - y;
  if (w <= 0 || h <= 0) return;
  for (int row = 0; row < h; row++) FillSpan(s->Pixels + (y + row) * s->Width + x, w, color);
}

void FrameRect(const Surface* s, int x, int y, int w, int h, uint16_t color) {
  FillRect(s, x, y, w, 1, color);
  FillRect(s, x, y + h - 1, w, 1, color);
  /* The sides leave out the rows already drawn; for h of 2 or less their height is not positive
     and FillRect draws nothing. */
  FillRect(s, x, y + 1, 1, h - 2, color);
  FillRect(s, x + w - 1, y + 1, 1, h - 2, color);
}

void VerticalGradient(const Surface* s, int y, int h, uint16_t top, uint16_t bottom) {
  int r0 = top >> 11, g0 = (top >> 5) & 0x3F, b0 = top & 0x1F;
  int r1 = bottom >> 11, g1 = (bottom >> 5) & 0x3F, b1 = bottom & 0x1F;
  /* Dividing by h - 1 makes the last row exactly the bottom colour; a single row divides by 1
     instead of 0. */
  int span = h > 1 ? h - 1 : 1;
  for (int i = 0; i < h; i++) {
    int r = r0 + (r1 - r0) * i / span, g = g0 + (g1 - g0) * i / span;
    int b = b0 + (b1 - b0) * i / span;
    FillRect(s, 0, y + i, s->Width, 1, (uint16_t)(r << 11 | g << 5 | b));
  }
}

/* One glyph; the colour of each pixel row comes from `colors` when it is given. */
static void DrawGlyph(const Surface* s, int x, int y, const uint8_t* glyph, uint16_t fg,
                      uint32_t bg, int scale, const uint16_t* colors) {
  /* The pixel loops below do not clip, so a glyph that would cross an edge is left out whole. */
  if (x < 0 || y < 0 || x + FONT_WIDTH * scale > s->Width || y + FONT_HEIGHT * scale > s->Height)
    return;
  volatile uint16_t* line = s->Pixels + y * s->Width + x;
  if (scale == 1 && !colors) {
    GlyphBlit(line, glyph, fg, bg, s->Width);
    return;
  }
  /* Larger sizes: each run of equal pixels in a glyph row becomes one span. */
  for (int row = 0; row < FONT_HEIGHT; row++) {
    uint32_t bits = glyph[row];
    for (int repeat = 0; repeat < scale; repeat++) {
      uint16_t ink = colors ? colors[row * scale + repeat] : fg;
      int column = 0;
      while (column < FONT_WIDTH) {
        /* Row bits 0x70 give runs of 1 clear, 3 set and 2 clear pixels; at scale 4 the set run is
           one span of 12, starting 4 pixels in. */
        int on = (bits & (0x80u >> column)) != 0, run = 1;
        while (column + run < FONT_WIDTH && ((bits & (0x80u >> (column + run))) != 0) == on) run++;
        if (on)
          FillSpan(line + column * scale, run * scale, ink);
        else if (bg != TRANSPARENT)
          FillSpan(line + column * scale, run * scale, bg);
        column += run;
      }
      line += s->Width;
    }
  }
}

int DrawText(const Surface* s, int x, int y, const char* text, uint16_t fg, uint32_t bg,
             int scale) {
  for (int i = 0; text[i] != 0; i++) {
    DrawGlyph(s, x, y, FontGlyph(text[i]), fg, bg, scale, 0);
    x += FONT_WIDTH * scale;
  }
  return x;
}

void DrawTitle(const Surface* s, int x, int y, const char* text, int scale) {
  uint16_t colors[FONT_HEIGHT * 8];
  /* The colour table holds 64 rows, so the scale is limited before the loop fills it. */
  if (scale > 8) scale = 8;
  for (int row = 0; row < FONT_HEIGHT * scale; row++)
    colors[row] = TitleColor(row, FONT_HEIGHT * scale);
  int shadow = scale > 1 ? scale / 2 + 1 : 1;
  DrawText(s, x + shadow, y + shadow, text, COLOR_SHADOW, TRANSPARENT, scale);
  for (int i = 0; text[i] != 0; i++)
    DrawGlyph(s, x + i * FONT_WIDTH * scale, y, FontGlyph(text[i]), 0, TRANSPARENT, scale, colors);
}

void FillCircle(const Surface* s, int x, int y, int diameter, uint16_t color) {
  /* limit is just under (r + 0.5) squared, which rounds the outline to whole pixels. Diameter 21
     gives r 10 and limit 110: the middle row is 21 wide, the top row 7. */
  int r = diameter / 2, cx = x + r, cy = y + r, limit = r * r + r;
  int half = r;
  for (int dy = -r; dy <= r; dy++) {
    int d2 = dy * dy;
    half = r;
    while (half > 0 && half * half + d2 > limit) half--;
    FillRect(s, cx - half, cy + dy, 2 * half + 1, 1, color);
  }
}

/* The current polygon's edges by screen row, in 16.16; shared by all calls, so two fills must not
   overlap in time. */
static int32_t SpanLeft[MAX_LINES], SpanRight[MAX_LINES];

void FillConvexPolygon(const Surface* s, const int32_t* xs, const int32_t* ys, int n,
                       uint16_t color, const DemoRect* clip) {
  int top = clip->Y, bottom = clip->Y + clip->H;
  if (top < 0) top = 0;
  if (bottom > s->Height) bottom = s->Height;
  if (bottom > MAX_LINES) bottom = MAX_LINES;
  int32_t low = ys[0], high = ys[0];
  for (int i = 1; i < n; i++) {
    if (ys[i] < low) low = ys[i];
    if (ys[i] > high) high = ys[i];
  }
  /* Rows whose pixel centres lie in [low, high). */
  int first = (low + 32767) >> 16, end = (high + 32767) >> 16;
  if (first < top) first = top;
  if (end > bottom) end = bottom;
  if (first >= end) return;
  for (int row = first; row < end; row++) {
    /* Left starts greater than right, so a row that receives no edge is recognised and skipped by
       the fill loop. */
    SpanLeft[row] = 0x7FFFFFFF;
    SpanRight[row] = -0x7FFFFFFF;
  }
  for (int i = 0; i < n; i++) {
    int j = i + 1 == n ? 0 : i + 1;
    int32_t x0 = xs[i], y0 = ys[i], x1 = xs[j], y1 = ys[j];
    /* A flat edge adds no rows and would make the slope divide by zero. */
    if (y0 == y1) continue;
    if (y0 > y1) {
      int32_t t = x0;
      x0 = x1;
      x1 = t;
      t = y0;
      y0 = y1;
      y1 = t;
    }
    /* The same rounding as for the whole polygon, so edges meeting at a vertex neither share nor
       miss a row: y 1.5 gives row 1, a slightly larger y row 2. */
    int r0 = (y0 + 32767) >> 16, r1 = (y1 + 32767) >> 16;
    if (r0 < first) r0 = first;
    if (r1 > end) r1 = end;
    if (r0 >= r1) continue;
    float slope = (float)(x1 - x0) / (float)(y1 - y0);
    /* The slope is in pixels per row; 16384 times 65536 is 2^30, so the limited step still fits in
       32 bits. */
    if (slope > 16384.0f) slope = 16384.0f;
    if (slope < -16384.0f) slope = -16384.0f;
    /* This is x at the centre of row r0, even when clipping moved r0 below the edge's start. An
       edge from (0, 0) with slope 0.5 starts at 16384, a quarter pixel. */
    int32_t x = x0 + (int32_t)((float)((r0 << 16) + 32768 - y0) * slope);
    int32_t step = (int32_t)(slope * 65536.0f);
    WalkEdge(SpanLeft + r0, SpanRight + r0, x, step, r1 - r0);
  }
  /* Unlike top and bottom, these are not limited to the surface, so clip must lie within its
     width. */
  int left = clip->X, right = clip->X + clip->W;
  for (int row = first; row < end; row++) {
    if (SpanLeft[row] > SpanRight[row]) continue;
    /* A span from 2.5 to 5.5 becomes a 2 and b 5: pixels 2, 3 and 4 are filled, and a neighbour
       starting at 5.5 takes pixel 5. */
    int a = (SpanLeft[row] + 32767) >> 16, b = (SpanRight[row] + 32767) >> 16;
    if (a < left) a = left;
    if (b > right) b = right;
    if (a < b) FillSpan(s->Pixels + row * s->Width + a, b - a, color);
  }
}

static int Inside(const DemoRect* r, int x, int y) {
  return x >= r->X && x < r->X + r->W && y >= r->Y && y < r->Y + r->H;
}

void DrawLine(const Surface* s, int x0, int y0, int x1, int y1, uint16_t color,
              const DemoRect* clip) {
  if (!Inside(clip, x0, y0) || !Inside(clip, x1, y1)) return;
  if (x0 >= s->Width || x1 >= s->Width || y0 >= s->Height || y1 >= s->Height) return;
  int dx = x1 - x0, dy = y1 - y0;
  int xStep = 2, yStep = 2 * s->Width;
  if (dx < 0) dx = -dx, xStep = -xStep;
  if (dy < 0) dy = -dy, yStep = -yStep;
  int32_t steps[4];
  /* The longer axis goes first, and its length sets the pixel count; address steps are in bytes.
     From (10, 10) to (4, 12) the steps are -2, 2 * Width, 6 and 2, for 7 pixels with both ends
     included. */
  if (dx >= dy) {
    steps[0] = xStep, steps[1] = yStep, steps[2] = dx, steps[3] = dy;
  } else {
    steps[0] = yStep, steps[1] = xStep, steps[2] = dy, steps[3] = dx;
  }
  LinePixels(s->Pixels + y0 * s->Width + x0, steps[2] + 1, steps, color);
}
