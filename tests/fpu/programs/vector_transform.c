/* A small transform pipeline on FIPR and FTRV, in inline assembly: a 4 x 4 matrix
   loaded into XMTRX (through FRCHG), FTRV on a batch of vectors, FIPR dot products of
   the results, and the same transform done with single multiplies and adds by GCC's
   code. FIPR and FTRV round each element's exact sum of products once, which the host
   computes with a wider type.

   Words 0-127: the 32 transformed vectors, 128-159: the dot products, 160-191: the
   lengths squared of the transformed vectors by FIPR FVn,FVn, 192-223: the first
   element of each vector transformed by GCC's code, 224: the FPSCR FTRV left. */
#include "float_bits.h"

#define VECTORS 32

/* Column by column, as XMTRX holds it: XF0-XF3 is the first column. */
static const float kMatrix[16] = {
    0.8660254f, 0.5f,       0.0f,  0.0f, /* column 0 */
    -0.5f,      0.8660254f, 0.0f,  0.0f, /* column 1 */
    0.0f,       0.0f,       1.25f, 0.0f, /* column 2 */
    10.0f,      -3.5f,      0.1f,  1.0f, /* column 3: translation */
};

static float s_vectors[VECTORS][4] __attribute__((aligned(8)));
static float s_transformed[VECTORS][4] __attribute__((aligned(8)));

/* FPSCR for the assembly: single precision, single moves, bank 0, DN, to nearest. */
#define SINGLE_MODE 0x00040000

#ifdef __sh__
/* Loads XMTRX from 16 floats and transforms `count` vectors into `out`; returns FPSCR.
   GCC never allocates the XF bank, so only FR0-FR15 are clobbered. */
static NOINLINE uint32_t TransformBatch(const float* matrix, const float* in, float* out,
                                        int count) {
  uint32_t saved, mode = SINGLE_MODE, after;
  __asm__ volatile(
      "sts fpscr,%0\n\t"
      "lds %5,fpscr\n\t"
      "frchg\n\t"
      "fmov.s @%2+,fr0\n\tfmov.s @%2+,fr1\n\tfmov.s @%2+,fr2\n\tfmov.s @%2+,fr3\n\t"
      "fmov.s @%2+,fr4\n\tfmov.s @%2+,fr5\n\tfmov.s @%2+,fr6\n\tfmov.s @%2+,fr7\n\t"
      "fmov.s @%2+,fr8\n\tfmov.s @%2+,fr9\n\tfmov.s @%2+,fr10\n\tfmov.s @%2+,fr11\n\t"
      "fmov.s @%2+,fr12\n\tfmov.s @%2+,fr13\n\tfmov.s @%2+,fr14\n\tfmov.s @%2+,fr15\n\t"
      "frchg\n"
      "1:\n\t"
      "fmov.s @%3+,fr4\n\tfmov.s @%3+,fr5\n\tfmov.s @%3+,fr6\n\tfmov.s @%3+,fr7\n\t"
      "ftrv xmtrx,fv4\n\t"
      "add #16,%4\n\t"
      "fmov.s fr7,@-%4\n\tfmov.s fr6,@-%4\n\tfmov.s fr5,@-%4\n\tfmov.s fr4,@-%4\n\t"
      "add #16,%4\n\t"
      "dt %6\n\t"
      "bf 1b\n\t"
      "sts fpscr,%1\n\t"
      "lds %0,fpscr"
      : "=&r"(saved), "=&r"(after), "+r"(matrix), "+r"(in), "+r"(out), "+r"(mode), "+r"(count)
      :
      : "fr0", "fr1", "fr2", "fr3", "fr4", "fr5", "fr6", "fr7", "fr8", "fr9", "fr10", "fr11",
        "fr12", "fr13", "fr14", "fr15", "t", "memory");
  return after;
}

/* FIPR FV0,FV4 of two vectors in memory: the result in FR7. */
static NOINLINE uint32_t DotProduct(const float* a, const float* b) {
  uint32_t saved, mode = SINGLE_MODE, result;
  __asm__ volatile(
      "sts fpscr,%0\n\t"
      "lds %4,fpscr\n\t"
      "fmov.s @%2+,fr0\n\tfmov.s @%2+,fr1\n\tfmov.s @%2+,fr2\n\tfmov.s @%2+,fr3\n\t"
      "fmov.s @%3+,fr4\n\tfmov.s @%3+,fr5\n\tfmov.s @%3+,fr6\n\tfmov.s @%3+,fr7\n\t"
      "fipr fv0,fv4\n\t"
      "flds fr7,fpul\n\t"
      "sts fpul,%1\n\t"
      "lds %0,fpscr"
      : "=&r"(saved), "=&r"(result), "+r"(a), "+r"(b), "+r"(mode)
      :
      : "fr0", "fr1", "fr2", "fr3", "fr4", "fr5", "fr6", "fr7", "fpul", "memory");
  return result;
}

/* FIPR FV8,FV8: the length squared. */
static NOINLINE uint32_t LengthSquared(const float* a) {
  uint32_t saved, mode = SINGLE_MODE, result;
  __asm__ volatile(
      "sts fpscr,%0\n\t"
      "lds %3,fpscr\n\t"
      "fmov.s @%2+,fr8\n\tfmov.s @%2+,fr9\n\tfmov.s @%2+,fr10\n\tfmov.s @%2+,fr11\n\t"
      "fipr fv8,fv8\n\t"
      "flds fr11,fpul\n\t"
      "sts fpul,%1\n\t"
      "lds %0,fpscr"
      : "=&r"(saved), "=&r"(result), "+r"(a), "+r"(mode)
      :
      : "fr8", "fr9", "fr10", "fr11", "fpul", "memory");
  return result;
}
#else
/* The instruction's definition: the exact sum of the four products, rounded once. */
#ifdef __SIZEOF_FLOAT128__
typedef __float128 Wide;
#else
typedef long double Wide;
#endif

static int s_inexact;

static float InnerProduct(const float* a, const float* b) {
  Wide sum = (Wide)a[0] * b[0];
  for (int i = 1; i < 4; ++i) sum += (Wide)a[i] * b[i];
  float rounded = (float)sum;
  s_inexact = (Wide)rounded != sum;
  return rounded;
}

/* FPSCR after the last FTRV: its own cause, the flags of all. */
static uint32_t TransformBatch(const float* matrix, const float* in, float* out, int count) {
  int any = 0, last = 0;
  for (int v = 0; v < count; ++v) {
    last = 0;
    for (int i = 0; i < 4; ++i) {
      float row[4] = {matrix[i], matrix[4 + i], matrix[8 + i], matrix[12 + i]};
      out[4 * v + i] = InnerProduct(row, in + 4 * v);
      last |= s_inexact;
    }
    any |= last;
  }
  return SINGLE_MODE | (last ? 0x1000u : 0) | (any ? 0x4u : 0);
}

static uint32_t DotProduct(const float* a, const float* b) { return FloatBits(InnerProduct(a, b)); }

static uint32_t LengthSquared(const float* a) { return FloatBits(InnerProduct(a, a)); }
#endif

/* The first row of the transform with separate roundings (built without contraction). */
static NOINLINE float FirstElement(const float* m, const float* v) {
  return ((m[0] * v[0] + m[4] * v[1]) + m[8] * v[2]) + m[12] * v[3];
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t seed = 2024;
  for (int v = 0; v < VECTORS; ++v) {
    for (int i = 0; i < 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      s_vectors[v][i] = (float)(int32_t)(seed >> 12) * (1.0f / 4096.0f) - 128.0f;
    }
    s_vectors[v][3] = 1.0f;
  }
  out[224] = TransformBatch(kMatrix, &s_vectors[0][0], &s_transformed[0][0], VECTORS) & 0x003FF07F;
  for (int v = 0; v < VECTORS; ++v) {
    for (int i = 0; i < 4; ++i) out[4 * v + i] = FloatBits(s_transformed[v][i]);
    out[128 + v] = DotProduct(s_transformed[v], s_vectors[(v + 1) % VECTORS]);
    out[160 + v] = LengthSquared(s_transformed[v]);
    out[192 + v] = FloatBits(FirstElement(kMatrix, s_vectors[v]));
  }
  return 0;
}
