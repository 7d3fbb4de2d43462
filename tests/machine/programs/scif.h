/* A polled driver for the serial port, written as a console program writes one:
   reset the FIFOs, 8N1, enable both directions, then wait on the status flags. */
#ifndef KESTROVA_TEST_SCIF_H
#define KESTROVA_TEST_SCIF_H

#include <stdint.h>

#define SCSMR2 (*(volatile uint16_t*)0xFFE80000)
#define SCBRR2 (*(volatile uint8_t*)0xFFE80004)
#define SCSCR2 (*(volatile uint16_t*)0xFFE80008)
#define SCFTDR2 (*(volatile uint8_t*)0xFFE8000C)
#define SCFSR2 (*(volatile uint16_t*)0xFFE80010)
#define SCFRDR2 (*(volatile uint8_t*)0xFFE80014)
#define SCFCR2 (*(volatile uint16_t*)0xFFE80018)
#define SCFDR2 (*(volatile uint16_t*)0xFFE8001C)
#define SCSPTR2 (*(volatile uint16_t*)0xFFE80020)
#define SCLSR2 (*(volatile uint16_t*)0xFFE80024)

static inline void ScifInit(void) {
  SCSCR2 = 0;
  SCFCR2 = 0x06; /* reset both FIFOs */
  SCSMR2 = 0;    /* 8 bits, no parity, one stop bit */
  SCBRR2 = 1;    /* 1.5 Mbit/s on the console */
  SCFCR2 = 0;    /* receive trigger 1 */
  SCSPTR2 = 0;
  SCLSR2 = 0;
  SCSCR2 = 0x30; /* TE | RE */
}

static inline void ScifPut(char c) {
  while (!(SCFSR2 & 0x20)) { /* TDFE: room in the FIFO */
  }
  SCFTDR2 = (uint8_t)c;
  SCFSR2 &= 0xFF9F; /* clear TDFE and TEND */
}

static inline int ScifGet(void) {
  while (!(SCFSR2 & 0x03)) { /* RDF or DR */
  }
  int c = SCFRDR2;
  SCFSR2 &= 0xFFFC;
  return c;
}

static inline void ScifText(const char* s) {
  while (*s) ScifPut(*s++);
}

static inline void ScifHex(uint32_t v) {
  for (int shift = 28; shift >= 0; shift -= 4) ScifPut("0123456789abcdef"[(v >> shift) & 15]);
}

#endif
