/* Asks the Maple bus as a game does: a DMA descriptor for one frame, the transfer
   started, Status polled until it reads 0. Queries the device information of
   ports 0 and 2 and the condition of ports 0 and 1, leaves the reply frames in
   ProgramResults and returns port 0's button word. */
#include <stdint.h>

#include "program.h"

#define MAPLE_DMA_POINTER (*(volatile uint32_t*)0xA05F6C04)
#define MAPLE_ENABLE (*(volatile uint32_t*)0xA05F6C14)
#define MAPLE_STATUS (*(volatile uint32_t*)0xA05F6C18)

#define DEVICE_INFO 1
#define GET_CONDITION 9
#define REPLY_WORDS 8

static volatile uint32_t Descriptor[4] __attribute__((aligned(32)));
static volatile uint32_t Reply[REPLY_WORDS] __attribute__((aligned(32)));

static uint32_t Physical(volatile void* p) { return (uint32_t)p & 0x1FFFFFFF; }

/* One transfer; returns how many times Status was read as busy. */
static uint32_t Transfer(uint32_t port, uint32_t command) {
  for (int i = 0; i < REPLY_WORDS; ++i) Reply[i] = 0xCCCCCCCCu;
  uint32_t sendWords = command == GET_CONDITION ? 1 : 0;
  Descriptor[0] = 0x80000000u | port << 16 | sendWords; /* last descriptor */
  Descriptor[1] = Physical(Reply);
  Descriptor[2] = sendWords << 24 | (port << 6) << 16 | (port << 6 | 0x20) << 8 | command;
  Descriptor[3] = 1; /* function: controller */

  MAPLE_DMA_POINTER = Physical(Descriptor);
  MAPLE_ENABLE = 1;
  MAPLE_STATUS = 1;
  uint32_t busy = 0;
  while ((MAPLE_STATUS & 1) != 0 && busy < 1000) ++busy;
  return busy;
}

static void Keep(uint32_t slot, uint32_t busy) {
  ProgramResults[slot] = busy;
  for (int i = 0; i < REPLY_WORDS; ++i) ProgramResults[slot + 1 + i] = Reply[i];
}

int PROGRAM_MAIN(void) {
  Keep(0, Transfer(0, DEVICE_INFO));
  Keep(16, Transfer(2, DEVICE_INFO));
  Keep(32, Transfer(1, GET_CONDITION));
  Keep(48, Transfer(0, GET_CONDITION));
  return (int)(Reply[2] & 0xFFFF);
}
