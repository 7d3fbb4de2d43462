/* The two screen layouts and the geometry of the controller indicators. */
#include "layout.h"

#include "font.h"

/* Indexed by LAYOUT_FULL and LAYOUT_SMALL, so the order matters. TitleX centres the 13-character
   title: (640 - 13 * 6 * 4) / 2 is 164, and it must follow a change of text or scale. */
const DemoLayout DemoLayouts[LAYOUT_COUNT] = {
    {
        .Width = 640,
        .Height = 480,
        .ScreenLook = 0x00177D3Fu, /* 480 lines of 320 long words, modulus 1 */
        .Unit = 2,
        .TitleX = 164,
        .TitleY = 12,
        .TitleScale = 4,
        .SubtitleY = 52,
        .Controller = {{16, 68, 296, 124}, {16, 200, 296, 124}},
        .Shape = {328, 68, 296, 256},
        .Timer = {16, 332, 200, 120},
        .Disc = {224, 332, 400, 120},
        .ShapeRadius = 96,
        .HintY = 462,
        .DiscRows = 5,
        .DiscColumns = 2,
    },
    {
        .Width = 320,
        .Height = 240,
        .ScreenLook = 0x0013BC9Fu, /* 240 lines of 160 long words, modulus 1 */
        .Unit = 1,
        .TitleX = 82,
        .TitleY = 4,
        .TitleScale = 2,
        .SubtitleY = -1,
        .Controller = {{4, 24, 152, 64}, {164, 24, 152, 64}},
        .Shape = {4, 92, 152, 124},
        .Timer = {164, 92, 152, 46},
        .Disc = {164, 142, 152, 74},
        .ShapeRadius = 44,
        .HintY = 226,
        .DiscRows = 4,
        .DiscColumns = 1,
    },
};

const char* const DiscNoDiscText[LAYOUT_COUNT][DISC_NO_DISC_LINES] = {
    {"NO DISC", "Choose \"Load ISO Image...\" in the File menu", "and the disc shows up here."},
    {"NO DISC", "File menu:", "\"Load ISO Image...\""},
};

static int TextLength(const char* s) {
  int n = 0;
  while (s[n] != 0) n++;
  return n;
}

/* Offsets from a controller panel's corner, in units: d-pad and face buttons sit on
   one line, Start between them, the triggers along the top. */
DemoRect IndicatorBox(const DemoLayout* layout, int port, int indicator) {
  const DemoRect* p = &layout->Controller[port];
  int u = layout->Unit;
  int cy = p->Y + 38 * u;
  int pad = p->X + 28 * u;
  int face = p->X + p->W - 28 * u;
  DemoRect r = {0, 0, 8 * u, 8 * u};
  int cx = 0, y = cy;
  switch (indicator) {
    case IND_UP: cx = pad, y = cy - 10 * u; break;
    case IND_DOWN: cx = pad, y = cy + 10 * u; break;
    case IND_LEFT: cx = pad - 10 * u, y = cy; break;
    case IND_RIGHT: cx = pad + 10 * u, y = cy; break;
    case IND_Y: cx = face, y = cy - 10 * u; break;
    case IND_X: cx = face - 10 * u, y = cy; break;
    case IND_B: cx = face + 10 * u, y = cy; break;
    case IND_A: cx = face, y = cy + 10 * u; break;
    case IND_START:
      r.W = 16 * u;
      r.H = 6 * u;
      cx = p->X + p->W / 2;
      y = cy + 8 * u;
      break;
    case IND_LTRIG:
    case IND_RTRIG:
      r.W = 56 * u;
      r.H = 6 * u;
      cx = indicator == IND_LTRIG ? p->X + 4 * u + r.W / 2 : p->X + p->W - 4 * u - r.W / 2;
      /* The 9 fixed pixels allow for the panel heading, whose font does not grow with the unit:
         the box starts 21 or 15 pixels down, below a heading that ends at 14 or 12. */
      y = p->Y + 9 * u + 9;
      break;
    default: break;
  }
  /* The odd size, 21 or 11, matches the 2r + 1 pixels FillCircle covers; with an even one the
     circle would spill past its box. */
  if (indicator >= IND_Y && indicator <= IND_A) r.W = r.H = 10 * u + 1;
  /* cx and y are centres until here. For A on the first controller in full size, centre (256, 164)
     gives the corner (246, 154). */
  r.X = (int16_t)(cx - r.W / 2);
  r.Y = (int16_t)(y - r.H / 2);
  return r;
}

/* Two units in from the left at mid-height is on a circle's widest row and still left of the
   label: in full size 4 pixels in, where the nearest label, on the d-pad, starts at 6. */
void IndicatorSamplePoint(const DemoLayout* layout, int port, int indicator, int* x, int* y) {
  DemoRect r = IndicatorBox(layout, port, indicator);
  *x = r.X + 2 * layout->Unit;
  *y = r.Y + r.H / 2;
}

uint16_t IndicatorColor(int indicator, int lit) {
  switch (indicator) {
    case IND_A: return lit ? RGB565(236, 56, 56) : RGB565(84, 34, 44);
    case IND_B: return lit ? RGB565(64, 128, 255) : RGB565(32, 44, 96);
    case IND_X: return lit ? RGB565(252, 212, 40) : RGB565(84, 74, 34);
    case IND_Y: return lit ? RGB565(64, 208, 88) : RGB565(30, 74, 44);
    case IND_LTRIG:
    case IND_RTRIG: return lit ? RGB565(255, 144, 40) : COLOR_OFF;
    default: return lit ? COLOR_LIGHT : COLOR_OFF;
  }
}

uint16_t TitleColor(int row, int height) {
  /* From pale gold at the top to orange at the bottom. */
  int t = height > 1 ? row * 255 / (height - 1) : 0;
  /* Row 0 gets (255, 236, 140) and the last row, where t reaches 255, gets (255, 116, 30). */
  int r = 255, g = 236 - t * 120 / 255, b = 140 - t * 110 / 255;
  return RGB565(r, g, b);
}

/* The 56 extra pixels at unit 2 leave room for the VOLUME label on the left; at unit 1 that term
   is zero. */
void DiscVolumePosition(const DemoLayout* layout, int* x, int* y, int* scale) {
  const DemoRect* d = &layout->Disc;
  int u = layout->Unit;
  *scale = u;
  *x = d->X + 4 * u + 56 * (u - 1);
  *y = d->Y + (u == 2 ? 22 : 14);
}

/* Files fill one column downwards before the next: in full size index 6 is column 1, row 1, at
   (428, 388). DrawDisc repeats the column width formula to place the sizes, so the two must agree. */
void DiscFilePosition(const DemoLayout* layout, int index, int* x, int* y) {
  const DemoRect* d = &layout->Disc;
  int column = index / layout->DiscRows, row = index % layout->DiscRows;
  int columnWidth = (d->W - 8) / layout->DiscColumns;
  *x = d->X + (layout->Unit == 2 ? 8 : 4) + column * columnWidth;
  *y = d->Y + (layout->Unit == 2 ? 46 : 24) + row * (FONT_HEIGHT + 2);
}

/* layout must point into DemoLayouts, since its position there picks the text. The scale is stored
   before x because the centring reads it back: the first line in full size is 84 wide, so x is 224
   + 158. */
void DiscNoDiscPosition(const DemoLayout* layout, int line, int* x, int* y, int* scale) {
  const DemoRect* d = &layout->Disc;
  int u = layout->Unit;
  *scale = line == 0 ? u : 1;
  *x = d->X +
       (d->W - TextLength(DiscNoDiscText[layout - DemoLayouts][line]) * FONT_WIDTH * *scale) / 2;
  if (layout->Unit == 2)
    *y = d->Y + (line == 0 ? 36 : 58 + (line - 1) * 12);
  else
    *y = d->Y + 18 + line * 12;
}
