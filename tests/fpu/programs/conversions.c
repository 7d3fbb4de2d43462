/* Conversions and comparisons as GCC's -m4 code does them: FLOAT and FTRC in both
   precisions (int <-> float, int <-> double and the unsigned conversions GCC builds
   from them), FCNVSD and FCNVDS, and FCMP/EQ and FCMP/GT in loops that count, search
   and sort.

   Words: 0-15 conversions of kInts, 16-31 float truncations, 32-47 double truncations,
   48-51 unsigned conversions, 52-63 comparison counts, 64-95 sorted floats,
   96-111 sorted doubles (high words), 112-119 searches. */
#include "float_bits.h"

#define INT_COUNT 14
#define FLOAT_COUNT 16
#define DOUBLE_COUNT 14
#define SORT_COUNT 32

static const int32_t kInts[INT_COUNT] = {
    0,
    1,
    -1,
    7,
    -7,
    1000000,
    -1000000,
    16777217,
    -16777217,
    0x7FFFFFFF,
    (int32_t)0x80000000,
    123456789,
    0x40000001,
    -999999999,
};
static const float kFloats[FLOAT_COUNT] = {
    0.5f,  -0.5f,       1.99f, -1.99f, 2147483520.0f, -2147483648.0f, 1e9f,     -1e9f,
    3.75f, 16777216.0f, 0.0f,  -0.0f,  1e-5f,         -123456.7f,     65535.9f, 8.5e8f,
};
static const double kDoubles[DOUBLE_COUNT] = {
    2147483647.0,   -2147483648.0, 0.999999999, -0.999999999, 1000000000.5, 3e-300,
    -3e-300,        1e9,           -1e9,        123.456,      -0.0,         65536.5,
    -2147483647.99, 65535.99999,
};
static const uint32_t kUnsigneds[8] = {0,          1,          0x7FFFFFFF, 0x80000000,
                                       0x80000001, 0xFFFFFFFF, 0xDEADBEEF, 0x01000001};

static NOINLINE float IntToFloat(int32_t i) { return (float)i; }
static NOINLINE double IntToDouble(int32_t i) { return (double)i; }
static NOINLINE int32_t FloatToInt(float f) { return (int32_t)f; }
static NOINLINE int32_t DoubleToInt(double d) { return (int32_t)d; }
static NOINLINE float UnsignedToFloat(uint32_t u) { return (float)u; }
static NOINLINE double UnsignedToDouble(uint32_t u) { return (double)u; }
static NOINLINE uint32_t DoubleToUnsigned(double d) { return (uint32_t)d; }
static NOINLINE float Narrow(double d) { return (float)d; }
static NOINLINE double Widen(float f) { return f; }

/* Insertion sorts: every step a comparison in a loop. */
static NOINLINE void SortFloats(float* v, int n) {
  for (int i = 1; i < n; ++i) {
    float x = v[i];
    int j = i;
    for (; j > 0; --j) {
      if (!(v[j - 1] > x)) break;
      v[j] = v[j - 1];
    }
    v[j] = x;
  }
}

static NOINLINE void SortDoubles(double* v, int n) {
  for (int i = 1; i < n; ++i) {
    double x = v[i];
    int j = i;
    for (; j > 0; --j) {
      if (!(v[j - 1] > x)) break;
      v[j] = v[j - 1];
    }
    v[j] = x;
  }
}

/* The index of the first element not less than x in a sorted array. */
static NOINLINE int LowerBound(const float* v, int n, float x) {
  int lo = 0, hi = n;
  for (int step = 0; step < 6; ++step) {
    int mid = (lo + hi) >> 1;
    if (lo < hi && v[mid] < x) lo = mid + 1;
    if (lo < hi && !(v[mid] < x)) hi = mid;
  }
  return lo;
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  for (int i = 0; i < INT_COUNT; ++i) {
    out[i] = FloatBits(IntToFloat(kInts[i])) ^ DoubleLow(IntToDouble(kInts[i])) ^
             DoubleHigh(IntToDouble(kInts[i] / 3)) ^ (uint32_t)i;
  }
  for (int i = 0; i < FLOAT_COUNT; ++i) {
    out[16 + i] = (uint32_t)FloatToInt(kFloats[i]) ^ DoubleHigh(Widen(kFloats[i]));
  }
  for (int i = 0; i < DOUBLE_COUNT; ++i) {
    out[32 + i] = (uint32_t)DoubleToInt(kDoubles[i]) ^ FloatBits(Narrow(kDoubles[i]));
  }
  uint32_t u = 0;
  for (int i = 0; i < 8; ++i) {
    u = MixWord(u, FloatBits(UnsignedToFloat(kUnsigneds[i])));
    u = MixWord(u, DoubleHigh(UnsignedToDouble(kUnsigneds[i])));
    u = MixWord(u, DoubleLow(UnsignedToDouble(kUnsigneds[i])));
    u = MixWord(u, DoubleToUnsigned(UnsignedToDouble(kUnsigneds[i]) * 0.75));
  }
  out[48] = u;

  /* Every relation over every ordered pair, in both precisions. */
  uint32_t counts[12] = {0};
  for (int i = 0; i < FLOAT_COUNT; ++i) {
    for (int j = 0; j < FLOAT_COUNT; ++j) {
      float a = kFloats[i], b = kFloats[j];
      counts[0] += a < b;
      counts[1] += a <= b;
      counts[2] += a == b;
      counts[3] += a > b;
      counts[4] += a >= b;
      counts[5] += (a != b) << (i & 7);
    }
  }
  for (int i = 0; i < DOUBLE_COUNT; ++i) {
    for (int j = 0; j < DOUBLE_COUNT; ++j) {
      double a = kDoubles[i], b = kDoubles[j];
      counts[6] += a < b;
      counts[7] += a <= b;
      counts[8] += a == b;
      counts[9] += a > b;
      counts[10] += a >= b;
      counts[11] += (a != b) << (i & 7);
    }
  }
  for (int k = 0; k < 12; ++k) out[52 + k] = counts[k];

  /* Sorting pseudo-random values, then searching them. */
  static float sortedFloats[SORT_COUNT];
  static double sortedDoubles[SORT_COUNT / 2];
  uint32_t seed = 12345;
  for (int i = 0; i < SORT_COUNT; ++i) {
    seed = seed * 1103515245u + 12345u;
    sortedFloats[i] = (float)(int32_t)(seed >> 8) * 0.001f - 4000.0f;
    if (i < SORT_COUNT / 2) sortedDoubles[i] = (double)(int32_t)seed * 1e-3;
  }
  SortFloats(sortedFloats, SORT_COUNT);
  SortDoubles(sortedDoubles, SORT_COUNT / 2);
  for (int i = 0; i < SORT_COUNT; ++i) out[64 + i] = FloatBits(sortedFloats[i]);
  for (int i = 0; i < SORT_COUNT / 2; ++i) out[96 + i] = DoubleHigh(sortedDoubles[i]);
  for (int i = 0; i < 8; ++i) {
    out[112 + i] = (uint32_t)LowerBound(sortedFloats, SORT_COUNT, sortedFloats[i * 4] + 0.0005f);
  }
  return 0;
}
