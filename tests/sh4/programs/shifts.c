/* Shifts by a register: C shifts by variable counts (SHAD, SHLD), 64-bit shifts,
   and SHAD/SHLD with raw counts outside 0..31 (negative counts shift right; a count
   whose low five bits are 0 shifts right by 32). */
#include "../program.h"

static const uint32_t kValues[] = {0,          1,          0x80000000, 0xFFFFFFFF,
                                   0x7FFFFFFF, 0x12345678, 0xDEADBEEF, 0x00008000};
#define VALUE_COUNT (sizeof kValues / sizeof kValues[0])

static const uint32_t kRawCounts[] = {
    0,          1,          5,          31,         32,         33,         0xFFFFFFFF, 0xFFFFFFFE,
    0xFFFFFFE1, 0xFFFFFFE0, 0xFFFFFFC0, 0x80000000, 0x8000001F, 0x7FFFFFFF, 0x00000100, 0xFFFFFF01};
#define RAW_COUNT (sizeof kRawCounts / sizeof kRawCounts[0])

/* In C the count must stay below the width of the value. The main loop keeps to that with 0..31
   here and n * 2, at most 62, for the 64-bit versions. */
static NOINLINE uint32_t ShiftLeft(uint32_t v, uint32_t n) { return v << n; }
static NOINLINE uint32_t ShiftRightLogical(uint32_t v, uint32_t n) { return v >> n; }
static NOINLINE int32_t ShiftRightArithmetic(int32_t v, uint32_t n) { return v >> n; }
static NOINLINE uint64_t ShiftLeft64(uint64_t v, uint32_t n) { return v << n; }
static NOINLINE int64_t ShiftRight64(int64_t v, uint32_t n) { return v >> n; }

/* Bit 31 of the count picks the direction and the low five bits the distance, so 33 shifts left by
   1 and 0x100 leaves the value as it is. */
static NOINLINE uint32_t Shad(uint32_t v, uint32_t count) {
#ifdef __sh__
  __asm__("shad %1,%0" : "+r"(v) : "r"(count));
  return v;
#else
  if ((count & 0x80000000) == 0) return v << (count & 31);
  /* A distance of 32 is undefined for a C shift, so its result is spelled out: copies of the sign
     bit here, 0 in Shld. */
  if ((count & 31) == 0) return (int32_t)v < 0 ? 0xFFFFFFFF : 0;
  /* For a negative count this is 32 minus the low five bits: 0xFFFFFFFE gives 1 + 1 = 2,
     0xFFFFFFE1 gives 30 + 1 = 31. */
  return (uint32_t)((int32_t)v >> (((~count) & 31) + 1));
#endif
}

static NOINLINE uint32_t Shld(uint32_t v, uint32_t count) {
#ifdef __sh__
  __asm__("shld %1,%0" : "+r"(v) : "r"(count));
  return v;
#else
  if ((count & 0x80000000) == 0) return v << (count & 31);
  if ((count & 31) == 0) return 0;
  return v >> (((~count) & 31) + 1);
#endif
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t sumLeft = 0, sumLogical = 0, sumArithmetic = 0, sum64 = 0;
  for (uint32_t i = 0; i < VALUE_COUNT; ++i) {
    for (uint32_t n = 0; n < 32; ++n) {
      uint32_t v = kValues[i];
      sumLeft = MixWord(sumLeft, ShiftLeft(v, n));
      sumLogical = MixWord(sumLogical, ShiftRightLogical(v, n));
      sumArithmetic = MixWord(sumArithmetic, (uint32_t)ShiftRightArithmetic((int32_t)v, n));
      /* The low word differs from the high one, so bits that cross between the words show: v = 1
         gives 0x000000010F0F0F0E. */
      uint64_t wide = ((uint64_t)v << 32) | (v ^ 0x0F0F0F0F);
      uint64_t l = ShiftLeft64(wide, n * 2);
      uint64_t r = (uint64_t)ShiftRight64((int64_t)wide, n * 2);
      sum64 = MixWord(MixWord(sum64, (uint32_t)l), (uint32_t)(l >> 32));
      sum64 = MixWord(MixWord(sum64, (uint32_t)r), (uint32_t)(r >> 32));
    }
  }
  out[0] = sumLeft;
  out[1] = sumLogical;
  out[2] = sumArithmetic;
  out[3] = sum64;
  /* Raw counts on 0x80000000 and 0x40000001, one word each. */
  int k = 4;
  /* Count c fills out[4 + 4 * c] and the three words after it; 16 counts leave k at 68. The
     operand with its sign bit set separates the two shifts: count 0xFFFFFFFE turns 0x80000000 into
     0xE0000000 with Shad and 0x20000000 with Shld. */
  for (uint32_t c = 0; c < RAW_COUNT; ++c) {
    out[k++] = Shad(0x80000000, kRawCounts[c]);
    out[k++] = Shad(0x40000001, kRawCounts[c]);
    out[k++] = Shld(0x80000000, kRawCounts[c]);
    out[k++] = Shld(0x40000001, kRawCounts[c]);
  }
  uint32_t sum = 0;
  for (int i = 0; i < k; ++i) sum = MixWord(sum, out[i]);
  return sum;
}
