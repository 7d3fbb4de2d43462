/* Reads an address that no memory window serves, over and over: every read is
   reported by a debug line. */
#include "../../tests/sh4/program.h"

#ifndef FLOOD_READS
#define FLOOD_READS 200000
#endif

uint32_t PROGRAM_MAIN(void) {
  volatile uint32_t* unmapped = (volatile uint32_t*)0x05000000;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < FLOOD_READS; ++i) sum += *unmapped;
  return sum;
}
