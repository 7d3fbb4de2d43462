/* KESTROVA DEMO: a small Dreamcast program that shows the machine at work. It draws
   both controllers as read over the Maple bus, a counter and the run time from the
   timer unit, a cube turned by FTRV and lit by FIPR, and the disc found through the
   GD-ROM system calls. Start switches between 640 x 480 and 320 x 240; A+B+Start
   ends the program.

   The picture is double-buffered in video RAM: each frame is drawn into the buffer
   not on show and then shown by moving Video Base Offset 1, so a frame is never seen
   half drawn. Only what changed since that buffer was last drawn is drawn again. */
#include <stdint.h>

#include "draw.h"
#include "font.h"
#include "gdrom.h"
#include "hardware.h"
#include "layout.h"
#include "maple.h"
#include "shape.h"

/* One tick of TMU1: 200,000 instructions, a millisecond of a 200 MHz SH-4 (Kestrova
   counts channels 1 and 2 down once per instruction) and the length of one of the
   emulator's frames. Each pass of the main loop waits for the next one. */
#define TICK_COUNTS 200000u
#define COUNTS_PER_MS 200000u

#define BUFFER_OFFSET(buffer) ((uint32_t)(buffer)*0x200000u)

#define DISC_RETRY_MS 2000   /* no disc: look again this often */
#define DISC_RECHECK_MS 5000 /* a disc: notice when another one is loaded */

#define TIMER_LINES 3

typedef struct {
  int Layout; /* -1: nothing drawn yet */
  int PadsValid;
  PadState Pads[2];
  uint32_t DiscVersion;
  DemoRect Cube; /* where the last cube was drawn; W == 0: none */
  char Timer[TIMER_LINES][24];
  int WorkWidth;
} BufferState;

static BufferState Buffers[2];
static int Front;
static int CurrentLayout = LAYOUT_FULL;
static uint32_t ShownScreenLook; /* the display registers cannot be read back */

static PadState Pads[2];
static DiscInfo Disc;
static uint32_t DiscVersion = 1;
static uint32_t NextDiscCheck;

static uint32_t Frames;      /* TMU1 underflows */
static uint32_t Now;         /* emulated milliseconds, from TMU2 */
static uint32_t Millions;    /* instructions / 1,000,000, from TMU2 */
static uint32_t SpareCounts; /* TMU2 counts not yet in Now */
static uint32_t SpareMillion;
static uint32_t LastCount2;
static uint32_t Work; /* TMU1 counts the last frame took */
static int Overrun;   /* the last frame took longer than a tick */

static int StartWasHeld[2]; /* per controller, for presses of Start */

/* There is no C library; GCC may still call these two for copies and clears. */
void* memset(void* p, int value, unsigned long n) {
  uint8_t* b = (uint8_t*)p;
  for (unsigned long i = 0; i < n; i++) b[i] = (uint8_t)value;
  return p;
}

void* memcpy(void* to, const void* from, unsigned long n) {
  uint8_t* t = (uint8_t*)to;
  const uint8_t* f = (const uint8_t*)from;
  for (unsigned long i = 0; i < n; i++) t[i] = f[i];
  return to;
}

/* ---- text ---- */

static int Length(const char* s) {
  int n = 0;
  while (s[n] != 0) n++;
  return n;
}

static int Equal(const char* a, const char* b) {
  int i = 0;
  for (; a[i] != 0; i++)
    if (a[i] != b[i]) return 0;
  return b[i] == 0;
}

static char* Put(char* p, const char* s) {
  for (int i = 0; s[i] != 0; i++) *p++ = s[i];
  *p = 0;
  return p;
}

/* At most `n` characters of `s`. */
static char* Copy(char* p, const char* s, int n) {
  for (int i = 0; s[i] != 0 && i < n; i++) *p++ = s[i];
  *p = 0;
  return p;
}

/* `value` in decimal, at least `digits` digits (leading zeros), or padded with
   blanks on the left to `digits` characters when `blank` is set. */
static char* PutNumber(char* p, uint32_t value, int digits, int blank) {
  char text[12];
  int n = 0;
  do {
    text[n] = (char)('0' + value % 10);
    n++;
    value /= 10;
  } while (value != 0 && n < 11);
  for (int i = n; i < digits; i++) *p++ = blank ? ' ' : '0';
  for (int i = n - 1; i >= 0; i--) *p++ = text[i];
  *p = 0;
  return p;
}

static char* PutHex(char* p, uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; i--) *p++ = "0123456789ABCDEF"[(value >> (4 * i)) & 15];
  *p = 0;
  return p;
}

/* ---- timer unit ---- */

static void StartTimers(void) {
  TMU_TSTR = 0;
  TMU_TCOR1 = TICK_COUNTS;
  TMU_TCNT1 = TICK_COUNTS;
  TMU_TCR1 = 0;
  TMU_TCOR2 = 0xFFFFFFFFu;
  TMU_TCNT2 = 0xFFFFFFFFu;
  TMU_TCR2 = 0;
  LastCount2 = 0xFFFFFFFFu;
  TMU_TSTR = 0x06; /* channels 1 and 2 */
}

/* Moves the clock on by what TMU2 has counted down since the last call. */
static void UpdateClock(void) {
  uint32_t count = TMU_TCNT2;
  uint32_t elapsed = LastCount2 - count;
  LastCount2 = count;
  SpareCounts += elapsed;
  Now += SpareCounts / COUNTS_PER_MS;
  SpareCounts %= COUNTS_PER_MS;
  SpareMillion += elapsed;
  Millions += SpareMillion / 1000000u;
  SpareMillion %= 1000000u;
}

static void WaitForTick(void) {
  Overrun = (TMU_TCR1 & TMU_UNDERFLOW) != 0;
  Work = TICK_COUNTS - TMU_TCNT1;
  while ((TMU_TCR1 & TMU_UNDERFLOW) == 0) {
  }
  TMU_TCR1 = (uint16_t)(TMU_TCR1 & ~TMU_UNDERFLOW);
  Frames++;
}

/* ---- the screen ---- */

static Surface SurfaceOf(int buffer) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  Surface s = {(volatile uint16_t*)(VIDEO_RAM + BUFFER_OFFSET(buffer)), l->Width, l->Height};
  return s;
}

static void DrawPanel(const Surface* s, const DemoLayout* l, const DemoRect* r,
                      const char* heading) {
  FillRect(s, r->X, r->Y, r->W, r->H, COLOR_PANEL);
  FrameRect(s, r->X, r->Y, r->W, r->H, COLOR_BORDER);
  if (heading) {
    int inset = l->Unit == 2 ? 8 : 4;
    DrawText(s, r->X + inset, r->Y + (l->Unit == 2 ? 6 : 4), heading, COLOR_HEADING, COLOR_PANEL,
             1);
  }
}

/* The area inside a panel below its heading. */
static DemoRect PanelBody(const DemoLayout* l, const DemoRect* r) {
  int top = l->Unit == 2 ? 18 : 13;
  DemoRect body = {(int16_t)(r->X + 1), (int16_t)(r->Y + top), (int16_t)(r->W - 2),
                   (int16_t)(r->H - top - 1)};
  return body;
}

static const char* const TimerLabels[LAYOUT_COUNT][TIMER_LINES] = {
    {"FRAMES", "RUN TIME", "INSTRUCTIONS"},
    {"FRAMES", "TIME", "WORK"},
};

static void DrawScreen(const Surface* s) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  int full = l->Unit == 2;
  VerticalGradient(s, 0, l->Height, RGB565(10, 14, 44), RGB565(40, 12, 56));
  DrawTitle(s, l->TitleX, l->TitleY, TITLE_TEXT, l->TitleScale);
  if (l->SubtitleY >= 0) {
    const char* sub = "Dreamcast homebrew, running in the Kestrova SH-4 interpreter";
    DrawText(s, (l->Width - Length(sub) * FONT_WIDTH) / 2, l->SubtitleY, sub, RGB565(176, 188, 216),
             TRANSPARENT, 1);
  }

  for (int port = 0; port < 2; port++) {
    const DemoRect* r = &l->Controller[port];
    DrawPanel(s, l, r,
              full ? (port ? "CONTROLLER B" : "CONTROLLER A") : (port ? "PAD B" : "PAD A"));
    /* The hub of the d-pad. */
    DemoRect up = IndicatorBox(l, port, IND_UP);
    DemoRect left = IndicatorBox(l, port, IND_LEFT);
    FillRect(s, up.X + l->Unit, left.Y + l->Unit, up.W - 2 * l->Unit, left.H - 2 * l->Unit,
             RGB565(36, 42, 72));
    if (full) {
      DemoRect start = IndicatorBox(l, port, IND_START);
      DrawText(s, start.X + start.W / 2 - 15, start.Y + start.H + 3, "START", COLOR_DIM,
               COLOR_PANEL, 1);
    }
  }

  DrawPanel(s, l, &l->Shape, full ? "FTRV + FIPR" : "FTRV+FIPR");
  if (full) {
    const char* note = "8 corners moved by FTRV, 6 faces lit by FIPR";
    DrawText(s, l->Shape.X + (l->Shape.W - Length(note) * FONT_WIDTH) / 2,
             l->Shape.Y + l->Shape.H - 14, note, COLOR_DIM, COLOR_PANEL, 1);
  }

  DrawPanel(s, l, &l->Timer, full ? "TIMER UNIT" : 0);
  for (int i = 0; i < TIMER_LINES; i++)
    DrawText(s, l->Timer.X + (full ? 8 : 4), l->Timer.Y + (full ? 26 + 14 * i : 5 + 13 * i),
             TimerLabels[CurrentLayout][i], COLOR_DIM, COLOR_PANEL, 1);
  if (full) {
    DrawText(s, l->Timer.X + 8, l->Timer.Y + 70, "FRAME WORK", COLOR_DIM, COLOR_PANEL, 1);
    DrawText(s, l->Timer.X + 8, l->Timer.Y + 102, "1 frame = 200000 instructions", COLOR_DIM,
             COLOR_PANEL, 1);
  }

  DrawPanel(s, l, &l->Disc, full ? "GD-ROM DISC" : "DISC");

  const char* hint = full ? "START (V): 640x480 / 320x240          A+B+START (X+C+V): EXIT"
                          : "V: 640x480   X+C+V: EXIT";
  DrawText(s, (l->Width - Length(hint) * FONT_WIDTH) / 2, l->HintY, hint, COLOR_DIM, TRANSPARENT,
           1);
}

/* ---- controllers ---- */

static const uint16_t IndicatorButtons[IND_COUNT] = {
    PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_Y, PAD_X, PAD_B, PAD_A, PAD_START, 0, 0,
};
/* The keyboard plug-in's keys for each indicator, port by port. */
static const char IndicatorKeys[2][IND_COUNT] = {
    {'H', 'N', 'B', 'M', 'D', 'S', 'C', 'X', 'V', 'A', 'F'},
    {'^', 'v', '<', '>', 'I', 'U', 'K', 'J', 'L', 'Y', 'O'},
};

static int IndicatorLit(const PadState* pad, int indicator) {
  if (indicator == IND_LTRIG) return pad->LeftTrigger != 0;
  if (indicator == IND_RTRIG) return pad->RightTrigger != 0;
  return PadHeld(pad, IndicatorButtons[indicator]);
}

static void DrawIndicator(const Surface* s, const DemoLayout* l, int port, int indicator,
                          const PadState* pad) {
  DemoRect r = IndicatorBox(l, port, indicator);
  int lit = IndicatorLit(pad, indicator);
  uint16_t color = IndicatorColor(indicator, lit);
  if (indicator >= IND_Y && indicator <= IND_A) {
    FillRect(s, r.X, r.Y, r.W, r.H, COLOR_PANEL);
    FillCircle(s, r.X, r.Y, r.W, color);
  } else {
    FillRect(s, r.X, r.Y, r.W, r.H, color);
  }
  if (l->Unit != 2) return;
  uint16_t ink = lit ? RGB565(16, 16, 32) : RGB565(160, 170, 200);
  char key[2] = {IndicatorKeys[port][indicator], 0};
  if (indicator == IND_LTRIG || indicator == IND_RTRIG) {
    char text[24];
    char* p = Put(text, indicator == IND_LTRIG ? "L TRIGGER (" : "R TRIGGER (");
    p = Put(p, key);
    Put(p, ")");
    DrawText(s, r.X + 8, r.Y + 2, text, ink, TRANSPARENT, 1);
    PutNumber(text, indicator == IND_LTRIG ? pad->LeftTrigger : pad->RightTrigger, 3, 1);
    DrawText(s, r.X + r.W - 22, r.Y + 2, text, ink, TRANSPARENT, 1);
  } else {
    DrawText(s, r.X + r.W / 2 - 2, r.Y + r.H / 2 - 3, key, ink, TRANSPARENT, 1);
  }
}

static int SamePad(const PadState* a, const PadState* b) {
  return a->Connected == b->Connected && a->Buttons == b->Buttons &&
         a->LeftTrigger == b->LeftTrigger && a->RightTrigger == b->RightTrigger;
}

static void DrawPad(const Surface* s, BufferState* b, int port) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  const PadState* pad = &Pads[port];
  const PadState* old = &b->Pads[port];
  for (int i = 0; i < IND_COUNT; i++)
    if (!b->PadsValid || IndicatorLit(pad, i) != IndicatorLit(old, i) ||
        (i == IND_LTRIG && pad->LeftTrigger != old->LeftTrigger) ||
        (i == IND_RTRIG && pad->RightTrigger != old->RightTrigger))
      DrawIndicator(s, l, port, i, pad);
  if (b->PadsValid && SamePad(pad, old)) return;
  /* The button word as the bus delivered it, at the right of the heading. */
  const DemoRect* r = &l->Controller[port];
  char text[24];
  if (!pad->Connected)
    Put(text, l->Unit == 2 ? " NOT CONNECTED" : "NONE");
  else
    PutHex(Put(text, l->Unit == 2 ? "BUTTONS 0x" : ""), pad->Buttons, 4);
  int inset = l->Unit == 2 ? 8 : 4;
  DrawText(s, r->X + r->W - inset - Length(text) * FONT_WIDTH, r->Y + (l->Unit == 2 ? 6 : 4), text,
           pad->Connected ? COLOR_TEXT : COLOR_WARNING, COLOR_PANEL, 1);
}

/* Start switches the screen size; A+B+Start ends the program. Returns 1 to end. */
static int HandleButtons(void) {
  int toggle = 0;
  for (int port = 0; port < 2; port++) {
    const PadState* pad = &Pads[port];
    if (PadHeld(pad, PAD_A) && PadHeld(pad, PAD_B) && PadHeld(pad, PAD_START)) return 1;
    int start = PadHeld(pad, PAD_START);
    if (start && !StartWasHeld[port]) toggle = 1;
    StartWasHeld[port] = start;
  }
  if (toggle) CurrentLayout = CurrentLayout == LAYOUT_FULL ? LAYOUT_SMALL : LAYOUT_FULL;
  return 0;
}

/* ---- timer panel ---- */

static void FormatTimer(int line, char* text) {
  int full = CurrentLayout == LAYOUT_FULL;
  switch (line) {
    case 0: PutNumber(text, Frames, full ? 9 : 7, 0); break;
    case 1: {
      char* p = PutNumber(text, Now / 60000, 2, 0);
      p = Put(p, ":");
      p = PutNumber(p, Now / 1000 % 60, 2, 0);
      p = Put(p, ".");
      PutNumber(p, Now % 1000, 3, 0);
      break;
    }
    default:
      if (full) {
        Put(PutNumber(text, Millions, 7, 1), " M");
      } else {
        char* p = PutNumber(text, Overrun ? 100 : Work * 100 / TICK_COUNTS, 3, 1);
        Put(p, "%");
      }
      break;
  }
}

static void DrawTimer(const Surface* s, BufferState* b) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  int full = l->Unit == 2;
  for (int i = 0; i < TIMER_LINES; i++) {
    char text[24];
    FormatTimer(i, text);
    if (Equal(text, b->Timer[i])) continue;
    Put(b->Timer[i], text);
    int x = l->Timer.X + l->Timer.W - (full ? 8 : 4) - Length(text) * FONT_WIDTH;
    DrawText(s, x, l->Timer.Y + (full ? 26 + 14 * i : 5 + 13 * i), text, COLOR_TEXT, COLOR_PANEL,
             1);
  }
  if (!full) return;
  /* The share of the frame's 200,000 instructions that drawing it took. */
  int barX = l->Timer.X + 74, barY = l->Timer.Y + 70, barW = l->Timer.W - 82;
  int width = Overrun ? barW : (int)(Work * (uint32_t)barW / TICK_COUNTS);
  if (width > barW) width = barW;
  if (width == b->WorkWidth) return;
  b->WorkWidth = width;
  FillRect(s, barX, barY, width, 8, RGB565(255, 144, 40));
  FillRect(s, barX + width, barY, barW - width, 8, COLOR_OFF);
  char text[8];
  Put(PutNumber(text, Overrun ? 100 : Work * 100 / TICK_COUNTS, 3, 1), "%");
  DrawText(s, barX + barW - 26, barY + 12, text, COLOR_TEXT, COLOR_PANEL, 1);
}

/* ---- disc panel ---- */

static void CheckDisc(void) {
  uint32_t old = Disc.Signature;
  int wasPresent = Disc.Present;
  ReadDisc(&Disc);
  if (Disc.Signature != old || Disc.Present != wasPresent) DiscVersion++;
  NextDiscCheck = Now + (Disc.Present ? DISC_RECHECK_MS : DISC_RETRY_MS);
}

static void DrawDisc(const Surface* s, BufferState* b) {
  if (b->DiscVersion == DiscVersion) return;
  b->DiscVersion = DiscVersion;
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  const DemoRect* d = &l->Disc;
  int full = l->Unit == 2;
  DemoRect body = PanelBody(l, d);
  FillRect(s, body.X, body.Y, body.W, body.H, COLOR_PANEL);
  /* The right part of the heading line. */
  FillRect(s, d->X + d->W / 2, d->Y + 1, d->W / 2 - 1, body.Y - d->Y - 1, COLOR_PANEL);
  int x, y, scale;
  if (!Disc.Present) {
    for (int i = 0; i < DISC_NO_DISC_LINES; i++) {
      DiscNoDiscPosition(l, i, &x, &y, &scale);
      DrawText(s, x, y, DiscNoDiscText[CurrentLayout][i], i == 0 ? COLOR_WARNING : COLOR_TEXT,
               COLOR_PANEL, scale);
    }
    return;
  }
  char text[48];
  if (full) {
    char* p = PutNumber(text, (uint32_t)Disc.TotalFiles, 1, 0);
    p = Put(p, Disc.TotalFiles == 1 ? " FILE, TRACK AT " : " FILES, TRACK AT ");
    PutNumber(p, Disc.TrackStart, 1, 0);
    DrawText(s, d->X + d->W - 8 - Length(text) * FONT_WIDTH, d->Y + 6, text, COLOR_TEXT,
             COLOR_PANEL, 1);
    DrawText(s, d->X + 8, d->Y + 26, "VOLUME", COLOR_DIM, COLOR_PANEL, 1);
  }
  /* Long names are cut where the panel ends. */
  DiscVolumePosition(l, &x, &y, &scale);
  Copy(text, Disc.Volume[0] ? Disc.Volume : "(no name)",
       (d->X + d->W - 4 - x) / (FONT_WIDTH * scale));
  DrawText(s, x, y, text, COLOR_HEADING, COLOR_PANEL, scale);

  int shown = l->DiscRows * l->DiscColumns;
  for (int i = 0; i < Disc.FileCount && i < shown; i++) {
    const DiscFile* f = &Disc.Files[i];
    DiscFilePosition(l, i, &x, &y);
    char* p = Copy(text, f->Name, full ? 16 : 18);
    if (f->Directory) p = Put(p, "/");
    if (i == shown - 1 && Disc.TotalFiles > shown) p = Put(p, " ...");
    DrawText(s, x, y, text, f->Directory ? RGB565(120, 200, 255) : COLOR_TEXT, COLOR_PANEL, 1);
    if (full) {
      if (f->Directory)
        Put(text, "<DIR>");
      else
        PutNumber(text, f->Size, 1, 0);
      int columnWidth = (d->W - 8) / l->DiscColumns;
      DrawText(s, x + columnWidth - 16 - Length(text) * FONT_WIDTH, y, text, COLOR_DIM, COLOR_PANEL,
               1);
    }
  }
  if (full && Disc.Message[0]) {
    char* p = Put(text, "README: ");
    int room = (d->W - 16) / FONT_WIDTH - 8;
    int i = 0;
    for (; Disc.Message[i] != 0 && i < room && i < 38; i++) p[i] = Disc.Message[i];
    p[i] = 0;
    DrawText(s, d->X + 8, d->Y + d->H - 16, text, RGB565(180, 230, 180), COLOR_PANEL, 1);
  }
}

/* ---- the cube ---- */

static void DrawShape(const Surface* s, BufferState* b) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  DemoRect area = PanelBody(l, &l->Shape);
  if (l->Unit == 2) area.H -= 18; /* the note at the bottom */
  if (b->Cube.W > 0) FillRect(s, b->Cube.X, b->Cube.Y, b->Cube.W, b->Cube.H, COLOR_PANEL);
  b->Cube = DrawCube(s, &area, l->ShapeRadius, Now);
}

/* ---- frames ---- */

static void DrawFrame(int buffer) {
  BufferState* b = &Buffers[buffer];
  Surface s = SurfaceOf(buffer);
  if (b->Layout != CurrentLayout) {
    DrawScreen(&s);
    b->Layout = CurrentLayout;
    b->PadsValid = 0;
    b->DiscVersion = 0;
    b->Cube.W = 0;
    b->WorkWidth = -1;
    for (int i = 0; i < TIMER_LINES; i++) b->Timer[i][0] = 0;
  }
  DrawPad(&s, b, 0);
  DrawPad(&s, b, 1);
  b->Pads[0] = Pads[0];
  b->Pads[1] = Pads[1];
  b->PadsValid = 1;
  DrawTimer(&s, b);
  DrawDisc(&s, b);
  DrawShape(&s, b);
}

static void Show(int buffer) {
  VIDEO_BASE_OFFSET_1 = BUFFER_OFFSET(buffer);
  uint32_t look = DemoLayouts[CurrentLayout].ScreenLook;
  if (look != ShownScreenLook) {
    SCREEN_LOOK = look;
    ShownScreenLook = look;
  }
  Front = buffer;
}

static void SayGoodbye(void) {
  const DemoLayout* l = &DemoLayouts[CurrentLayout];
  Surface s = SurfaceOf(Front);
  const char* text = "GOODBYE";
  int scale = l->Unit * 2, w = Length(text) * FONT_WIDTH * scale + 24, h = FONT_HEIGHT * scale + 20;
  int x = (l->Width - w) / 2, y = (l->Height - h) / 2;
  FillRect(&s, x, y, w, h, COLOR_PANEL);
  FrameRect(&s, x, y, w, h, COLOR_HEADING);
  DrawTitle(&s, x + 12, y + 10, text, scale);
}

int main(void) {
  StartTimers();
  Buffers[0].Layout = Buffers[1].Layout = -1;
  ReadPad(0, &Pads[0]);
  ReadPad(1, &Pads[1]);
  UpdateClock();
  CheckDisc();
  DrawFrame(0);
  Show(0);
  DISPLAY_MODE_CONFIG = DISPLAY_RGB565_ON;

  for (;;) {
    WaitForTick();
    UpdateClock();
    ReadPad(0, &Pads[0]);
    ReadPad(1, &Pads[1]);
    if (HandleButtons()) break;
    if ((int32_t)(Now - NextDiscCheck) >= 0) CheckDisc();
    int back = Front ^ 1;
    DrawFrame(back);
    Show(back);
  }
  SayGoodbye();
  return 0;
}
