/* Controllers on the Maple bus. */
#ifndef KESTROVA_DEMO_MAPLE_H
#define KESTROVA_DEMO_MAPLE_H

#include <stdint.h>

/* Dreamcast controller button bits; a bit is 0 while its button is held. */
#define PAD_B 0x0002u
#define PAD_A 0x0004u
#define PAD_START 0x0008u
#define PAD_UP 0x0010u
#define PAD_DOWN 0x0020u
#define PAD_LEFT 0x0040u
#define PAD_RIGHT 0x0080u
#define PAD_Y 0x0200u
#define PAD_X 0x0400u

typedef struct {
  int Connected;
  uint16_t Buttons; /* as the controller sends them: 0 = held */
  uint8_t RightTrigger, LeftTrigger;
} PadState;

/* Asks the controller on `port` (0-3) for its condition with one DMA transfer. */
void ReadPad(int port, PadState* pad);
int PadHeld(const PadState* pad, uint16_t button);

#endif
