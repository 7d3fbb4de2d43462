/* Sends a greeting and numbered lines over the serial port. */
#include "scif.h"

#define LINES 9000

int main(void) {
  ScifInit();
  ScifText("hello from the serial port\n");
  for (int i = 0; i < LINES; ++i) {
    ScifText("line ");
    ScifPut((char)('0' + i / 1000 % 10));
    ScifPut((char)('0' + i / 100 % 10));
    ScifPut((char)('0' + i / 10 % 10));
    ScifPut((char)('0' + i % 10));
    ScifPut('\n');
  }
  while (!(SCFSR2 & 0x40)) { /* TEND: all sent */
  }
  return 0;
}
