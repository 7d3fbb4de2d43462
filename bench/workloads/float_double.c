/* Double-precision arithmetic: square roots by Newton's iteration (a divide, an add and a
   multiply a step), a polynomial by Horner's rule over 256 points, and a series of
   quotients. FADD, FSUB, FMUL and FDIV with PR = 1, FCMP, FLOAT and FMOV as GCC emits
   them. Returns a checksum of the results. Built with -ffp-contract=off. */
#include "../../tests/sh4/program.h"

#ifndef ITERATIONS
#define ITERATIONS 40
#endif
#define POINTS 256

static double Values[POINTS];

static uint32_t Bits(double d) {
  union {
    double d;
    uint32_t u[2];
  } v = {d};
  return v.u[0] ^ v.u[1];
}

static double SquareRoot(double a) {
  double x = a > 1.0 ? a * 0.5 : 1.0;
  for (int i = 0; i < 12; ++i) x = 0.5 * (x + a / x);
  return x;
}

static double Polynomial(double x) {
  static const double c[9] = {1.0,         -0.5,          0.041666667, -0.0013888889,
                              2.48015e-05, -2.75573e-07, 2.08768e-09, -1.14707e-11,
                              4.77895e-14};
  double y = c[8];
  for (int i = 7; i >= 0; --i) y = y * x - c[i];
  return y;
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t sum = 0;
  for (int i = 0; i < POINTS; ++i) Values[i] = (double)(i + 1) * 0.37 + 0.001 * (double)(i & 7);
  for (int k = 0; k < ITERATIONS; ++k) {
    double series = 0.0;
    for (int i = 0; i < POINTS; ++i) {
      double v = Values[i];
      double r = SquareRoot(v);
      double p = Polynomial(r * 0.125 - 1.0);
      series += (double)(k + 1) / (v * v + 1.0) - p * 1e-3;
      Values[i] = v + r * 1e-4;
    }
    sum = MixWord(sum, Bits(series));
  }
  for (int i = 0; i < POINTS; ++i) sum = MixWord(sum, Bits(Values[i]));
  return sum;
}
