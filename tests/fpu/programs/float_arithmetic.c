/* Float and double arithmetic as GCC's -m4 code does it: FADD, FSUB, FMUL and FDIV on
   every ordered pair of a table of values, square roots (FSQRT), the widening and
   narrowing between the two precisions (FCNVSD, FCNVDS), and a few longer
   computations. The values keep every result normal, where the SH-4 gives the IEEE
   result bit for bit (narrowing may also overflow or round to zero).

   Words: 0-7 float +, -, *, / (checksum and last value of each), 8-15 the same in
   double, 16 float roots, 17 double roots, 18 the root of 2, 20 narrowed, 21 widened,
   22-29 the series and the polynomial, 64-127 float sums, 128-191 float products. */
#include "float_bits.h"

#define FLOAT_COUNT 16
#define DOUBLE_COUNT 14

static const float kFloats[FLOAT_COUNT] = {
    1.0f,   -2.5f,   3.14159265f, 1e-3f,  -7.25e5f, 0.333333343f, 0.1f,    123456.789f,
    -1e15f, 6.5e-8f, 1.5f,        -0.75f, 1024.0f,  16777215.0f,  -3e-12f, 2.7182818f,
};

static const double kDoubles[DOUBLE_COUNT] = {
    1.0,
    -2.5,
    3.141592653589793,
    1e-3,
    -7.25e5,
    0.1,
    123456.789,
    -1e150,
    6.5e-8,
    1.0 / 3.0,
    1e140,
    9007199254740991.0,
    -3e-140,
    2.718281828459045,
};

static NOINLINE float AddF(float a, float b) { return a + b; }
static NOINLINE float SubF(float a, float b) { return a - b; }
static NOINLINE float MulF(float a, float b) { return a * b; }
static NOINLINE float DivF(float a, float b) { return a / b; }
static NOINLINE double AddD(double a, double b) { return a + b; }
static NOINLINE double SubD(double a, double b) { return a - b; }
static NOINLINE double MulD(double a, double b) { return a * b; }
static NOINLINE double DivD(double a, double b) { return a / b; }
static NOINLINE float RootF(float a) { return __builtin_sqrtf(a); }
static NOINLINE double RootD(double a) { return __builtin_sqrt(a); }
static NOINLINE double Widen(float a) { return a; }
static NOINLINE float Narrow(double a) { return (float)a; }

static const double kCoefficients[6] = {0.5, -1.25, 3.0, -0.001, 7.5, 2.0};
static const float kFloatCoefficients[6] = {0.5f, -1.25f, 3.0f, -0.001f, 7.5f, 2.0f};

static NOINLINE float HarmonicF(int n) {
  float h = 0;
  for (int k = 1; k <= n; ++k) h = AddF(h, DivF(1.0f, (float)k));
  return h;
}

static NOINLINE double HarmonicD(int n) {
  double h = 0;
  for (int k = 1; k <= n; ++k) h = AddD(h, DivD(1.0, (double)k));
  return h;
}

static NOINLINE float HornerF(float x) {
  float v = 0;
  for (int k = 0; k < 6; ++k) v = AddF(MulF(v, x), kFloatCoefficients[k]);
  return v;
}

static NOINLINE double HornerD(double x) {
  double v = 0;
  for (int k = 0; k < 6; ++k) v = AddD(MulD(v, x), kCoefficients[k]);
  return v;
}

typedef float (*FloatOp)(float, float);
typedef double (*DoubleOp)(double, double);

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  static const FloatOp floatOps[4] = {AddF, SubF, MulF, DivF};
  static const DoubleOp doubleOps[4] = {AddD, SubD, MulD, DivD};
  for (int op = 0; op < 4; ++op) {
    uint32_t sum = 0, last = 0;
    for (int i = 0; i < FLOAT_COUNT; ++i) {
      for (int j = 0; j < FLOAT_COUNT; ++j) {
        last = FloatBits(floatOps[op](kFloats[i], kFloats[j]));
        sum = MixWord(sum, last);
        if (op == 0 && i < 4) out[64 + 16 * i + j] = last;
        if (op == 2 && i < 4) out[128 + 16 * i + j] = last;
      }
    }
    out[2 * op] = sum;
    out[2 * op + 1] = last;
  }
  for (int op = 0; op < 4; ++op) {
    uint32_t sum = 0;
    double last = 0;
    for (int i = 0; i < DOUBLE_COUNT; ++i) {
      for (int j = 0; j < DOUBLE_COUNT; ++j) {
        last = doubleOps[op](kDoubles[i], kDoubles[j]);
        sum = MixDouble(sum, last);
      }
    }
    out[8 + 2 * op] = sum;
    out[9 + 2 * op] = FloatBits(Narrow(last));
  }

  uint32_t roots = 0, droots = 0, widened = 0, narrowed = 0;
  for (int i = 0; i < FLOAT_COUNT; ++i) {
    float a = kFloats[i] < 0 ? -kFloats[i] : kFloats[i];
    roots = MixWord(roots, FloatBits(RootF(a)));
    widened = MixDouble(widened, Widen(kFloats[i]));
  }
  for (int i = 0; i < DOUBLE_COUNT; ++i) {
    double a = kDoubles[i] < 0 ? -kDoubles[i] : kDoubles[i];
    droots = MixDouble(droots, RootD(a));
    narrowed = MixWord(narrowed, FloatBits(Narrow(kDoubles[i])));
  }
  out[16] = roots;
  out[17] = droots;
  out[18] = FloatBits(RootF(2.0f));
  out[20] = narrowed;
  out[21] = widened;

  /* A harmonic series in both precisions and Horner's rule on a polynomial, each
     precision in a function of its own (GCC 12 mis-tracks FPSCR.PR in loops that mix
     them and toggles it twice). */
  out[22] = FloatBits(HarmonicF(200));
  out[23] = MixDouble(0, HarmonicD(200));
  for (int x = 0; x < 3; ++x) {
    out[24 + 2 * x] = MixDouble(0, HornerD(1.1 + x));
    out[25 + 2 * x] = FloatBits(HornerF(1.1f + (float)x));
  }
  return 0;
}
