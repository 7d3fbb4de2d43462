/* Division through libgcc (built twice: its default routines, and -mdiv=call-div1
   for the DIV0S/DIV0U/DIV1 loops), 64-bit division, and division by constants. */
#include "../program.h"

/* kValues[0] is the only zero: the divisor loops start at 1. The loops have no
   tests in their bodies, since GCC 12 for SH-4 drops some of them (it branches on a
   stale T bit instead). */
static const uint32_t kValues[] = {
    0,          1,          2,          3,          7,          10,
    0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFF9, 0x7FFFFFFF, 0x80000000, 0x80000001,
    0x0000FFFF, 0x00010000, 0x12345678, 0xDEADBEEF, 0x55555555, 1000000007,
};
/* Signed divisors without -1, so that 0x80000000 / -1 never occurs. */
static const int32_t kSignedDivisors[] = {
    1,
    2,
    3,
    7,
    -2,
    -7,
    0x7FFFFFFF,
    (int32_t)0x80000000,
    (int32_t)0x80000001,
    0xFFFF,
    -65536,
    0x12345678,
    (int32_t)0xDEADBEEF,
    1000000007,
};
#define VALUE_COUNT (sizeof kValues / sizeof kValues[0])

static NOINLINE uint32_t DivideUnsigned(uint32_t a, uint32_t b) { return a / b; }
static NOINLINE uint32_t RemainderUnsigned(uint32_t a, uint32_t b) { return a % b; }
static NOINLINE int32_t DivideSigned(int32_t a, int32_t b) { return a / b; }
static NOINLINE int32_t RemainderSigned(int32_t a, int32_t b) { return a % b; }
static NOINLINE uint64_t DivideUnsigned64(uint64_t a, uint64_t b) { return a / b; }
static NOINLINE int64_t RemainderSigned64(int64_t a, int64_t b) { return a % b; }
static NOINLINE uint32_t ByConstants(uint32_t a) {
  return a / 10 + a % 7 + (uint32_t)((int32_t)a / -3) + (uint32_t)((int32_t)a % 1000);
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t sumU = 0, sumS = 0, sum64 = 0, sumC = 0, sumN = 0;
  for (uint32_t i = 0; i < VALUE_COUNT; ++i) {
    uint32_t a = kValues[i];
    sumC = MixWord(sumC, ByConstants(a));
    for (uint32_t j = 1; j < VALUE_COUNT; ++j) {
      uint32_t b = kValues[j];
      sumU = MixWord(MixWord(sumU, DivideUnsigned(a, b)), RemainderUnsigned(a, b));
      uint64_t wide = ((uint64_t)a << 32) | (a ^ b);
      uint64_t q = DivideUnsigned64(wide, b);
      int64_t r = RemainderSigned64((int64_t)wide, (int64_t)(int32_t)b);
      sum64 = MixWord(MixWord(sum64, (uint32_t)q), (uint32_t)(q >> 32));
      sum64 = MixWord(MixWord(sum64, (uint32_t)r), (uint32_t)((uint64_t)r >> 32));
    }
    for (uint32_t j = 0; j < sizeof kSignedDivisors / sizeof kSignedDivisors[0]; ++j) {
      sumS = MixWord(sumS, (uint32_t)DivideSigned((int32_t)a, kSignedDivisors[j]));
      sumS = MixWord(sumS, (uint32_t)RemainderSigned((int32_t)a, kSignedDivisors[j]));
    }
  }
  /* Division by -1 of every value but 0x80000000 (index 10). */
  for (uint32_t i = 0; i < VALUE_COUNT; ++i) {
    uint32_t a = kValues[i == 10 ? 0 : i];
    sumN = MixWord(sumN, (uint32_t)DivideSigned((int32_t)a, -1));
    sumN = MixWord(sumN, (uint32_t)RemainderSigned((int32_t)a, -1));
  }
  out[0] = sumU;
  out[1] = sumS;
  out[2] = sum64;
  out[3] = sumC;
  out[4] = sumN;
  out[5] = DivideUnsigned(0xFFFFFFFF, 1);
  out[6] = DivideUnsigned(0xFFFFFFFF, 0xFFFFFFFF);
  out[7] = (uint32_t)DivideSigned(-7, 2);
  out[8] = (uint32_t)RemainderSigned(-7, 2);
  out[9] = (uint32_t)DivideSigned(7, -2);
  out[10] = (uint32_t)DivideSigned((int32_t)0x80000000, 2);
  out[11] = (uint32_t)DivideSigned((int32_t)0x80000001, (int32_t)0x80000000);
  out[12] = RemainderUnsigned(1000000007, 97);
  uint32_t sum = 0;
  for (int k = 0; k < 13; ++k) sum = MixWord(sum, out[k]);
  return sum;
}
