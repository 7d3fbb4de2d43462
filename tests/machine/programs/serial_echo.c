/* Says "ready", then sends back every byte it receives up to and including '.';
   returns the number of bytes echoed. */
#include "scif.h"

int main(void) {
  ScifInit();
  ScifText("ready\n");
  int count = 0;
  for (;;) {
    int c = ScifGet();
    ScifPut((char)c);
    ++count;
    if (c == '.') break;
  }
  while (!(SCFSR2 & 0x40)) {
  }
  return count;
}
