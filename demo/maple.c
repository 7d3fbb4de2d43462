/* One Maple DMA transfer per controller: a descriptor for a single "get condition"
   frame, the transfer started, Status polled until the bus has answered. */
#include "maple.h"

#include "hardware.h"

#define GET_CONDITION 9
#define DATA_TRANSFER 8
#define FUNCTION_CONTROLLER 0x00000001u

static volatile uint32_t Descriptor[4] __attribute__((aligned(32)));
static volatile uint32_t Reply[8] __attribute__((aligned(32)));

/* The DMA engine takes physical addresses. */
static uint32_t Physical(volatile void* p) { return (uint32_t)p & 0x1FFFFFFFu; }

void ReadPad(int port, PadState* pad) {
  uint32_t p = (uint32_t)port & 3;
  for (int i = 0; i < 8; i++) Reply[i] = 0;
  Descriptor[0] = 0x80000000u | p << 16 | 1; /* last descriptor, one word sent */
  Descriptor[1] = Physical(Reply);
  /* Command, recipient (the main unit of the port), sender, length in words. */
  Descriptor[2] = GET_CONDITION | (p << 6 | 0x20) << 8 | (p << 6) << 16 | 1u << 24;
  Descriptor[3] = FUNCTION_CONTROLLER;
  MAPLE_DMA_POINTER = Physical(Descriptor);
  MAPLE_ENABLE = 1;
  MAPLE_STATUS = 1;
  for (int wait = 0; wait < 10000; wait++)
    if ((MAPLE_STATUS & 1) == 0) break;

  uint32_t header = Reply[0], condition = Reply[2];
  pad->Buttons = (uint16_t)condition;
  pad->RightTrigger = (uint8_t)(condition >> 16);
  pad->LeftTrigger = (uint8_t)(condition >> 24);
  /* Every button bit at 0 would be every button held at once, which a pad cannot
     report: that is a port with nothing behind it. */
  pad->Connected = (header & 0xFF) == DATA_TRANSFER && pad->Buttons != 0;
  if (!pad->Connected) {
    pad->Buttons = 0xFFFF;
    pad->RightTrigger = pad->LeftTrigger = 0;
  }
}

int PadHeld(const PadState* pad, uint16_t button) { return (pad->Buttons & button) == 0; }
