/* 32-bit multiply (MUL.L), 16-bit multiplies (MULS.W, MULU.W), 32 x 32 -> 64-bit
   products (DMULS.L, DMULU.L) and full 64-bit products, over edge values. */
#include "../program.h"

/* The main loop pairs this table with itself in both orders, 17 x 17 = 289 operand pairs. The
   entries sit on sign and width borders: 0x00008000 is positive as a 32-bit number but -32768 to
   MulSigned16. */
static const uint32_t kValues[] = {
    0,          1,          2,          3,          0xFFFFFFFF, 0xFFFFFFF9,
    0x7FFFFFFF, 0x80000000, 0x80000001, 0x0000FFFF, 0x00008000, 0xFFFF8000,
    0x00010001, 0x12345678, 0xDEADBEEF, 0x55555555, 0xAAAAAAAB,
};
#define VALUE_COUNT (sizeof kValues / sizeof kValues[0])

static NOINLINE uint32_t Mul32(uint32_t a, uint32_t b) { return a * b; }
static NOINLINE int32_t MulSigned16(uint32_t a, uint32_t b) {
  return (int32_t)(int16_t)a * (int32_t)(int16_t)b;
}
static NOINLINE uint32_t MulUnsigned16(uint32_t a, uint32_t b) {
  /* Without the uint32_t casts both factors would promote to signed int, which 0xFFFF * 0xFFFF =
     0xFFFE0001 overflows. */
  return (uint32_t)(uint16_t)a * (uint32_t)(uint16_t)b;
}
static NOINLINE uint64_t MulUnsigned64(uint32_t a, uint32_t b) { return (uint64_t)a * b; }
static NOINLINE int64_t MulSigned64(uint32_t a, uint32_t b) {
  /* Going through int32_t first makes the widening copy the sign: 0x80000000 enters the product as
     -2^31, not +2^31. */
  return (int64_t)(int32_t)a * (int32_t)b;
}
static NOINLINE uint64_t MulFull64(uint64_t a, uint64_t b) { return a * b; }

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t sum32 = 0, sum16s = 0, sum16u = 0, sum64u = 0, sum64s = 0, sumFull = 0;
  for (uint32_t i = 0; i < VALUE_COUNT; ++i) {
    for (uint32_t j = 0; j < VALUE_COUNT; ++j) {
      uint32_t a = kValues[i], b = kValues[j];
      sum32 = MixWord(sum32, Mul32(a, b));
      sum16s = MixWord(sum16s, (uint32_t)MulSigned16(a, b));
      sum16u = MixWord(sum16u, MulUnsigned16(a, b));
      uint64_t u = MulUnsigned64(a, b);
      sum64u = MixWord(MixWord(sum64u, (uint32_t)u), (uint32_t)(u >> 32));
      int64_t s = MulSigned64(a, b);
      sum64s = MixWord(MixWord(sum64s, (uint32_t)s), (uint32_t)((uint64_t)s >> 32));
      /* Both operands can have bits in both halves, so the cross products count too. For a = 1, b
         = 2 this is 0x100000002 * 0x20001 = 0x0002000100040002. */
      uint64_t f = MulFull64(((uint64_t)a << 32) | b, ((uint64_t)b << 16) ^ a);
      sumFull = MixWord(MixWord(sumFull, (uint32_t)f), (uint32_t)(f >> 32));
    }
  }
  /* A few single products the driver can read directly. */
  uint64_t p = MulUnsigned64(0xFFFFFFFF, 0xFFFFFFFF);
  /* (-2^31)^2 = 2^62, so out[8] is 0 and out[9] is 0x40000000. The next product is -2^62 + 2^31,
     giving 0x80000000 and 0xC0000000. */
  int64_t q = MulSigned64(0x80000000, 0x80000000);
  int64_t r = MulSigned64(0x80000000, 0x7FFFFFFF);
  out[0] = sum32;
  out[1] = sum16s;
  out[2] = sum16u;
  out[3] = sum64u;
  out[4] = sum64s;
  out[5] = sumFull;
  out[6] = (uint32_t)p;
  out[7] = (uint32_t)(p >> 32);
  out[8] = (uint32_t)q;
  out[9] = (uint32_t)((uint64_t)q >> 32);
  out[10] = (uint32_t)r;
  out[11] = (uint32_t)((uint64_t)r >> 32);
  out[12] = (uint32_t)MulSigned16(0x8000, 0x8000);
  out[13] = MulUnsigned16(0xFFFF, 0xFFFF);
  uint32_t sum = 0;
  /* The bound must match the number of words stored above, out[0] to out[13]. */
  for (int k = 0; k < 14; ++k) sum = MixWord(sum, out[k]);
  return sum;
}
