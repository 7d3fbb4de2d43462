/* Negation and absolute value of signed zeros and small floats that the program only
   meets at run time, as GCC's -m4 code does them: FNEG and FABS on the single in FR5
   while FPSCR.PR = 1 (before the switch to single precision for the multiply), on FR0
   in the delay slot of RTS, and on the high word of DR0 for doubles. Built with -O2, so
   that the delay slots are filled.

   Words: 8 per value (the value, -x, |x|, -x * 5, |x| * 5, -|x|, high words of -(double)x
   and |(double)x|). */
#include "float_bits.h"

#define VALUE_COUNT 10

static volatile float s_values[VALUE_COUNT] = {
    0.0f, -0.0f, 1e-30f, -1e-30f, 1.5f, -2.5e-20f, 0x1p-126f, -0x1p-126f, 3e38f, -7.0f,
};

static NOINLINE float Negate(float x) { return -x; }
static NOINLINE float Absolute(float x) { return __builtin_fabsf(x); }
static NOINLINE float NegateTimesFive(float x) { return -x * 5.0f; }
static NOINLINE float AbsoluteTimesFive(float x) { return __builtin_fabsf(x) * 5.0f; }
static NOINLINE float NegatedAbsolute(float x) { return -__builtin_fabsf(x); }
static NOINLINE double NegateDouble(double x) { return -x; }
static NOINLINE double AbsoluteDouble(double x) { return __builtin_fabs(x); }

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t sum = 0;
  for (int i = 0; i < VALUE_COUNT; ++i) {
    float x = s_values[i];
    uint32_t* w = out + 8 * i;
    w[0] = FloatBits(x);
    w[1] = FloatBits(Negate(x));
    w[2] = FloatBits(Absolute(x));
    w[3] = FloatBits(NegateTimesFive(x));
    w[4] = FloatBits(AbsoluteTimesFive(x));
    w[5] = FloatBits(NegatedAbsolute(x));
    w[6] = DoubleHigh(NegateDouble(x));
    w[7] = DoubleHigh(AbsoluteDouble(x));
    for (int k = 0; k < 8; ++k) sum = MixWord(sum, w[k]);
  }
  return sum;
}
