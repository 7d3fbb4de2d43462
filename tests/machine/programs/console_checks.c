/* Looks at the console hardware the way start-up code and small SDKs do and
   reports each finding over the serial port as "name value" lines. */
#include "scif.h"

#define REG32(a) (*(volatile uint32_t*)(a))
#define REG16(a) (*(volatile uint16_t*)(a))
#define REG8(a) (*(volatile uint8_t*)(a))

static void Report(const char* name, uint32_t value) {
  ScifText(name);
  ScifPut(' ');
  ScifHex(value);
  ScifPut('\n');
}

/* The font vector with its function number in R1. */
static uint32_t FontCall(uint32_t function) {
  register uint32_t r1 __asm__("r1") = function;
  register uint32_t r0 __asm__("r0");
  uint32_t vector = REG32(0x8C0000B4);
  __asm__ volatile("jsr @%2\n\tnop" : "=r"(r0) : "r"(r1), "r"(vector) : "pr", "t", "memory");
  return r0;
}

static void VideoRegisters(void) {
  Report("id", REG32(0xA05F8000));
  Report("revision", REG32(0xA05F8004));
  REG32(0xA05F8044) = 0x00000004;
  REG32(0xA05F8044) |= 1;
  Report("display-mode", REG32(0xA05F8044));
  Report("display-mode-byte", REG8(0xA05F8044));
  REG32(0xA05F8044) = 0;
  REG32(0xA05F80E4) = 0x0000A0A0;
  Report("stride", REG16(0xA05F80E4));
  REG32(0xA05F6920) = 0x00001234; /* system block */
  Report("asic", REG32(0xA05F6920));
  REG32(0xA05F74E4) = 0x001FFFFF; /* G1 bus */
  Report("g1", REG32(0xA05F74E4));
  Report("g2-fifo", REG32(0xA05F688C));
}

/* The 16 MB of system RAM repeat through area 3. */
static void Mirrors(void) {
  REG32(0x8DFFFFF0) = 0xC0FFEE01;
  REG32(0xAE000100) = 0xC0FFEE02;
  REG32(0x0F000200) = 0xC0FFEE03;
  Report("mirror-0d", REG32(0x8CFFFFF0));
  Report("mirror-0e", REG32(0x8C000100));
  Report("mirror-0f", REG32(0xAC000200));
}

static void Clock(void) {
  uint32_t high = REG32(0xA0710000), low = REG32(0xA0710004);
  Report("clock", (high & 0xFFFF) << 16 | (low & 0xFFFF));
  REG32(0xA0702C00) = 0; /* the sound chip's control */
  REG32(0xA0700010) = 0x55;
  Report("sound-register", REG32(0xA0700010));
}

static void OnChip(void) {
  REG16(0xFFD00004) = 0x1230; /* IPRA */
  Report("ipra", REG16(0xFFD00004));
  REG16(0xFFC0000C) = 0xA505; /* WTCSR, with its key */
  Report("wtcsr", REG8(0xFFC0000C));
  REG32(0xFF200000) = 0x8C010000; /* BARA */
  Report("bara", REG32(0xFF200000));
  REG16(0xFF000084) = 0x0123; /* PMCR1 */
  Report("pmcr1", REG16(0xFF000084));
  REG32(0xF4000000) = 0x12345678; /* operand cache address array */
  Report("cache-array", REG32(0xF4000000));
}

static void Font(void) {
  Report("font-address", FontCall(0));
  Report("font-lock", FontCall(1));
  Report("font-unlock", FontCall(2));
}

/* Bytes through the 32-bit view; both views of the same long words. */
static void VideoRam(void) {
  uint32_t bad = 0;
  for (uint32_t i = 0; i < 64; ++i) REG8(0xA5000000 + i) = (uint8_t)(i * 3 + 1);
  for (uint32_t i = 0; i < 64; i += 4) {
    uint32_t b = i * 3 + 1;
    uint32_t expect = b | (b + 3) << 8 | (b + 6) << 16 | (b + 9) << 24;
    if (REG32(0xA5000000 + i) != expect) ++bad;
  }
  Report("vram-bytes-bad", bad);
  bad = 0;
  for (uint32_t o = 0; o < 0x100; o += 4) REG32(0xA4000000 + o) = 0xAB000000 | o;
  for (uint32_t o = 0; o < 0x100; o += 4) {
    uint32_t linear = (o >> 1 & ~3u) + (o & 4 ? 0x400000 : 0);
    if (REG32(0xA5000000 + linear) != (0xAB000000 | o)) ++bad;
  }
  Report("vram-64-bad", bad);
}

/* Clears a 640 x 480 16-bit frame with the store queues, the way a fast clear does. */
static void StoreQueueClear(void) {
  const uint32_t frame = 640 * 480 * 2;
  for (uint32_t i = 0; i < frame; i += 4) REG32(0xA5000000 + i) = 0xFFFFFFFF;
  REG32(0xFF000038) = 0x04; /* QACR0, QACR1: area 1 (video RAM) */
  REG32(0xFF00003C) = 0x04;
  for (uint32_t i = 0; i < frame; i += 32) {
    volatile uint32_t* queue = (volatile uint32_t*)(0xE1000000 + i);
    for (int w = 0; w < 8; ++w) queue[w] = i + 4 * w;
    __asm__ volatile("pref @%0" : : "r"(queue) : "memory");
  }
  uint32_t bad = 0;
  for (uint32_t i = 0; i < frame; i += 4)
    if (REG32(0xA5000000 + i) != i) ++bad;
  Report("sq-clear-bad", bad);
  Report("sq-after-frame", REG32(0xA5000000 + frame));
}

/* One table asking every port for its device information. */
static uint32_t MapleTable[4 * 3] __attribute__((aligned(32)));
static uint32_t MapleReplies[4][8] __attribute__((aligned(32)));

static void Maple(void) {
  for (uint32_t port = 0; port < 4; ++port) {
    uint32_t* d = &MapleTable[port * 3];
    d[0] = (port == 3 ? 0x80000000 : 0) | port << 16;
    d[1] = (uint32_t)&MapleReplies[port][0] & 0x1FFFFFFF;
    d[2] = 1 | (port << 6 | 0x20) << 8 | (port << 6) << 16;
    MapleReplies[port][0] = 0x12345678;
  }
  REG32(0xA05F6C04) = (uint32_t)MapleTable & 0x1FFFFFFF;
  REG32(0xA05F6C14) = 1;
  REG32(0xA05F6C18) = 1;
  while (REG32(0xA05F6C18) != 0) {
  }
  Report("maple-0", MapleReplies[0][0]);
  Report("maple-1", MapleReplies[1][0]);
  Report("maple-2", MapleReplies[2][0]);
  Report("maple-3", MapleReplies[3][0]);
}

int main(void) {
  ScifInit();
  VideoRegisters();
  Mirrors();
  Clock();
  OnChip();
  Font();
  VideoRam();
  StoreQueueClear();
  Maple();
  ScifText("done\n");
  while (!(SCFSR2 & 0x40)) {
  }
  return 0;
}
