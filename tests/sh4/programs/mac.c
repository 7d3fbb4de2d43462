/* MAC.W and MAC.L with S clear (64-bit accumulation in MACH:MACL) and S set
   (MAC.W saturates MACL to 32 bits and leaves MACH alone; MAC.L saturates
   MACH:MACL to 48 bits). Each case starts from its own MACH:MACL and accumulates
   its products one instruction at a time; results are MACH, MACL per case. */
#include "../program.h"

/* `saturate` is the S bit, and `mach` and `macl` are the starting accumulator. `count` says how
   many pairs of a and b are used; it must be 1 to 4, since the assembly loop multiplies before it
   tests the count. */
struct WordCase {
  uint32_t saturate, mach, macl, count;
  int16_t a[4], b[4];
};

/* As WordCase, with 1 to 3 pairs. Saturating cases start from a value already within 48 bits,
   sign-extended through MACH, as in 0xFFFF8000 for the lower limit. */
struct LongCase {
  uint32_t saturate, mach, macl, count;
  int32_t a[3], b[3];
};

/* The cases with several pairs show that the limit applies after each product and not to the
   total: 0x7FFFFFFF plus 0x10000 stays at 0x7FFFFFFF, and the following -1 gives 0x7FFFFFFE. */
static const struct WordCase kWordCases[] = {
    {0, 0, 0, 4, {3, -5, 0x7FFF, -32768}, {4, 6, 0x7FFF, -32768}},
    {0, 1, 0xFFFFFFF0, 1, {4}, {5}},                 /* carry into MACH */
    {0, 0, 5, 1, {-3}, {4}},                         /* borrow out of MACH */
    {0, 0x7FFFFFFF, 0xFFFFFFFF, 2, {1, -1}, {1, 1}}, /* MACH wraps */
    {1, 0x12345678, 0x7FFFFFFF, 1, {1}, {1}},        /* stays at the limit */
    {1, 0, 0x7FFFFF00, 1, {0x7FFF}, {0x7FFF}},       /* saturates upwards */
    {1, 0xABCD, 0x80000010, 1, {-32768}, {0x7FFF}},  /* saturates downwards */
    {1, 0, 0x7FFFFFF0, 2, {-1, 2}, {0x20, 4}},       /* no overflow */
    {1, 0, 0xFFFFFFFF, 1, {1}, {1}},                 /* crosses zero */
    {1, 0, 0x7FFFFFFF, 2, {0x100, -1}, {0x100, 1}},  /* saturated, then back */
    {1, 0, 0x80000000, 3, {-1, -1, 1}, {1, 1, 1}},   /* at the lower limit */
};

/* In the second case the products are -2^62 + 2^31 and 2^62, so starting from -1 the accumulator
   ends at 0x7FFFFFFF with MACH 0. */
static const struct LongCase kLongCases[] = {
    {0, 0, 0, 3, {2, -7, 0x7FFFFFFF}, {3, 5, 0x7FFFFFFF}},
    {0,
     0xFFFFFFFF,
     0xFFFFFFFF,
     2,
     {(int32_t)0x80000000, (int32_t)0x80000000},
     {0x7FFFFFFF, (int32_t)0x80000000}},
    {0, 0x7FFFFFFF, 0xFFFFFFFF, 1, {1}, {1}}, /* 64-bit wrap */
    {1, 0, 0, 1, {2}, {3}},
    {1, 0xFFFFFFFF, 0xFFFFFFF0, 1, {-2}, {3}},
    {1, 0x00007FFF, 0xFFFFFF00, 1, {0x10}, {0x100}},  /* saturates upwards */
    {1, 0xFFFF8000, 0x00000100, 1, {-0x10}, {0x100}}, /* saturates downwards */
    {1, 0, 0, 1, {0x7FFFFFFF}, {0x7FFFFFFF}},         /* product beyond 48 bits */
    {1, 0xFFFFFFFF, 0xFFFFFFFF, 1, {(int32_t)0x80000000}, {0x7FFFFFFF}},
    {1, 0, 0xFFFFFFFF, 1, {1}, {1}},                 /* carry within 48 bits */
    {1, 0x00007FFF, 0xFFFFFFF0, 2, {4, -1}, {4, 1}}, /* saturated, then back */
    {1, 0x00001234, 0x56789ABC, 2, {-1000000, 99999}, {77777, -4321}},
};

#ifndef __sh__
/* Joins the halves as unsigned, so that a set top bit in MACH is not shifted through a signed
   type. */
static int64_t Accumulator(uint32_t mach, uint32_t macl) {
  return (int64_t)(((uint64_t)mach << 32) | macl);
}
#endif

/* MAC.W over `count` pairs; `advance` is how many bytes the two pointers moved. */
static NOINLINE void MacWord(uint32_t saturate, uint32_t* mach, uint32_t* macl, const int16_t* a,
                             const int16_t* b, uint32_t count, uint32_t* advance) {
#ifdef __sh__
  /* The assembly moves these copies, which leaves a and b as the starting points for computing
     `advance`. */
  const int16_t *pa = a, *pb = b;
  uint32_t h = *mach, l = *macl;
  /* TST sets T when `saturate` is zero, and BT then goes to CLRS and falls into the loop.
     Otherwise BRA skips CLRS, and SETS runs in its delay slot before the loop starts. DT counts
     down and sets T at zero, so a count of 0 would wrap and keep looping. The CLRS after the loop
     keeps saturation from reaching later MAC instructions. */
  __asm__ volatile(
      "lds %2,mach\n\t"
      "lds %3,macl\n\t"
      "tst %4,%4\n\t"
      "bt 1f\n\t"
      "bra 2f\n\t"
      "sets\n"
      "1:\tclrs\n"
      "2:\tmac.w @%1+,@%0+\n\t"
      "dt %5\n\t"
      "bf 2b\n\t"
      "clrs\n\t"
      "sts mach,%2\n\t"
      "sts macl,%3"
      : "+r"(pa), "+r"(pb), "+r"(h), "+r"(l), "+r"(saturate), "+r"(count)
      :
      : "t", "mach", "macl", "memory");
  *mach = h;
  *macl = l;
  *advance = (uint32_t)(((const uint8_t*)pa - (const uint8_t*)a) +
                        ((const uint8_t*)pb - (const uint8_t*)b));
#else
  uint32_t h = *mach, l = *macl;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t p = (int32_t)a[i] * b[i];
    if (saturate) {
      /* The sum is formed in 64 bits so that it can pass the 32-bit limits before it is clamped.
         Only l changes here; h keeps its starting value. */
      int64_t sum = (int64_t)(int32_t)l + p;
      if (sum > 0x7FFFFFFF) sum = 0x7FFFFFFF;
      /* The lower limit is written as a subtraction because 0x80000000 is an unsigned constant in
         C, and negating it would not give a negative number. */
      if (sum < -0x7FFFFFFF - 1) sum = -0x7FFFFFFF - 1;
      l = (uint32_t)sum;
    } else {
      /* The product is sign-extended before the unsigned addition, so a negative one borrows from
         MACH: 5 + (-12) gives 0xFFFFFFFF:0xFFFFFFF9. Unsigned arithmetic also makes the wrap past
         2^63 well defined. */
      uint64_t sum = (uint64_t)Accumulator(h, l) + (uint64_t)(int64_t)p;
      h = (uint32_t)(sum >> 32);
      l = (uint32_t)sum;
    }
  }
  *mach = h;
  *macl = l;
  *advance = 4 * count;
#endif
}

/* MAC.L over `count` pairs. */
static NOINLINE void MacLong(uint32_t saturate, uint32_t* mach, uint32_t* macl, const int32_t* a,
                             const int32_t* b, uint32_t count, uint32_t* advance) {
#ifdef __sh__
  const int32_t *pa = a, *pb = b;
  uint32_t h = *mach, l = *macl;
  /* The same control flow as in MacWord, S handling included; MAC.L moves each pointer by 4 bytes,
     so `advance` grows by 8 a pair. */
  __asm__ volatile(
      "lds %2,mach\n\t"
      "lds %3,macl\n\t"
      "tst %4,%4\n\t"
      "bt 1f\n\t"
      "bra 2f\n\t"
      "sets\n"
      "1:\tclrs\n"
      "2:\tmac.l @%1+,@%0+\n\t"
      "dt %5\n\t"
      "bf 2b\n\t"
      "clrs\n\t"
      "sts mach,%2\n\t"
      "sts macl,%3"
      : "+r"(pa), "+r"(pb), "+r"(h), "+r"(l), "+r"(saturate), "+r"(count)
      :
      : "t", "mach", "macl", "memory");
  *mach = h;
  *macl = l;
  *advance = (uint32_t)(((const uint8_t*)pa - (const uint8_t*)a) +
                        ((const uint8_t*)pb - (const uint8_t*)b));
#else
  int64_t acc = Accumulator(*mach, *macl);
  for (uint32_t i = 0; i < count; ++i) {
    int64_t p = (int64_t)a[i] * b[i];
    if (saturate) {
      /* The 48-bit range is -2^47 to 2^47 - 1. The signed addition below cannot overflow, because
         the accumulator stays within that range between steps and a product is at most 2^62 in
         size. */
      const int64_t limit = (int64_t)1 << 47;
      acc += p;
      if (acc > limit - 1) acc = limit - 1;
      if (acc < -limit) acc = -limit;
    } else {
      acc = (int64_t)((uint64_t)acc + (uint64_t)p);
    }
  }
  *mach = (uint32_t)((uint64_t)acc >> 32);
  *macl = (uint32_t)acc;
  *advance = 8 * count;
#endif
}

/* MAC.W and MAC.L with one pointer for both operands (m = n): it advances twice per
   instruction and multiplies consecutive elements. */
static const int16_t kPairedWords[4] = {300, -7, 0x7FFF, 2};
/* The products are -3000000000 and 2^32, which add up to 0x4D2FA200 with MACH 0. */
static const int32_t kPairedLongs[4] = {100000, -30000, 0x10000, 0x10000};

static NOINLINE void SamePointer(uint32_t* out) {
#ifdef __sh__
  const int16_t* w = kPairedWords;
  const int32_t* l = kPairedLongs;
  uint32_t wh, wl, lh, ll;
  /* S is cleared first so that both sums are plain 64-bit ones. The word result must be stored
     before the second CLRMAC, which gives the long sum its own start from zero. */
  __asm__ volatile(
      "clrs\n\t"
      "clrmac\n\t"
      "mac.w @%0+,@%0+\n\t"
      "mac.w @%0+,@%0+\n\t"
      "sts mach,%2\n\t"
      "sts macl,%3\n\t"
      "clrmac\n\t"
      "mac.l @%1+,@%1+\n\t"
      "mac.l @%1+,@%1+\n\t"
      "sts mach,%4\n\t"
      "sts macl,%5"
      : "+r"(w), "+r"(l), "=&r"(wh), "=&r"(wl), "=&r"(lh), "=&r"(ll)
      :
      : "mach", "macl", "memory");
  out[0] = wh;
  out[1] = wl;
  out[2] = lh;
  out[3] = ll;
  /* These differences count elements, not bytes: two instructions with two reads each make 4, the
     constant the host branch stores. */
  out[4] = (uint32_t)(w - kPairedWords);
  out[5] = (uint32_t)(l - kPairedLongs);
#else
  int64_t w =
      (int64_t)kPairedWords[0] * kPairedWords[1] + (int64_t)kPairedWords[2] * kPairedWords[3];
  int64_t l =
      (int64_t)kPairedLongs[0] * kPairedLongs[1] + (int64_t)kPairedLongs[2] * kPairedLongs[3];
  out[0] = (uint32_t)((uint64_t)w >> 32);
  out[1] = (uint32_t)w;
  out[2] = (uint32_t)((uint64_t)l >> 32);
  out[3] = (uint32_t)l;
  out[4] = 4;
  out[5] = 4;
#endif
}

uint32_t PROGRAM_MAIN(void) {
  /* Results lie in fixed blocks: MACH and MACL pairs from word 0 for MAC.W and 64 for MAC.L,
     pointer advances from 128 and 160, and SamePointer's six words from 192. Each table can hold
     up to 32 cases before its blocks run into the next. */
  uint32_t* out = ProgramResults;
  const uint32_t wordCount = sizeof kWordCases / sizeof kWordCases[0];
  const uint32_t longCount = sizeof kLongCases / sizeof kLongCases[0];
  for (uint32_t i = 0; i < wordCount; ++i) {
    const struct WordCase* c = &kWordCases[i];
    /* Working copies, since the table is constant and the accumulator is updated in place. */
    uint32_t mach = c->mach, macl = c->macl;
    MacWord(c->saturate, &mach, &macl, c->a, c->b, c->count, &out[128 + i]);
    out[2 * i] = mach;
    out[2 * i + 1] = macl;
  }
  for (uint32_t i = 0; i < longCount; ++i) {
    const struct LongCase* c = &kLongCases[i];
    uint32_t mach = c->mach, macl = c->macl;
    MacLong(c->saturate, &mach, &macl, c->a, c->b, c->count, &out[160 + i]);
    out[64 + 2 * i] = mach;
    out[64 + 2 * i + 1] = macl;
  }
  SamePointer(&out[192]);
  uint32_t sum = 0;
  /* The unused words between the blocks are mixed in too, so they must hold the same values in
     each build for the checksums to agree. */
  for (int i = 0; i < 200; ++i) sum = MixWord(sum, out[i]);
  return sum;
}
