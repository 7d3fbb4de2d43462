/* FMAC and the FPSCR cause and flag fields as compiled code sees them.

   Words 0-99: FMAC, FADD, FMUL, FDIV and FSQRT run in inline assembly on each of ten
   operand triples, to nearest and toward zero (FPSCR = DN | RM set by the assembly):
   the result. Words 100-199: FPSCR after each (cause and flag fields). Words 200-215:
   a * b + c, which GCC contracts into one FMAC, with the FPSCR crt0 sets. On the host
   the same operations run in the host's IEEE arithmetic in the same rounding mode, the
   host's exceptions standing for the SH-4's cause bits. */
#include "float_bits.h"

#ifndef __sh__
#include <fenv.h>
#include <math.h>
#endif

#define CASES 10
#define OPS 5

/* FR0, FR2 and FR1 of each case, as bit patterns. */
static const uint32_t kOperands[CASES][3] = {
    {0x3F800800, 0x3F800800, 0xBF801000}, /* (1 + 2^-12)^2 - (1 + 2^-11) = 2^-24 */
    {0x40400000, 0x3EAAAAAB, 0xBF800000}, /* 3 x 1/3 - 1 */
    {0x3DCCCCCD, 0x41200000, 0xBF800000}, /* 0.1 x 10 - 1 */
    {0x3F800000, 0x3F800000, 0x33800000}, /* 1 + 2^-24: a tie */
    {0x3FC00000, 0x3F800001, 0x33800000}, /* a tie rounded up to even */
    {0x7149F2CA, 0x501502F9, 0x7E967699}, /* 1e30 x 1e10 + 1e38: overflow */
    {0x40000000, 0x00000000, 0x40A00000}, /* times zero; 5 / 0 */
    {0xBF800000, 0x40400000, 0xC0000000}, /* square root of -2 */
    {0x3FD9999A, 0x40133333, 0xC079999A}, /* 1.7 x 2.3 - 3.9 */
    {0x1E3CE508, 0x1E3CE508, 0x0DA24260}, /* 1e-20, 1e-20, 1e-30: a product below range */
};

static const float kFused[16][3] = {
    {1.5f, 2.25f, -3.375f},
    {0.1f, 0.2f, 0.3f},
    {1e10f, 1e-10f, -1.0f},
    {3.0f, 0.33333334f, -1.0f},
    {1.0001f, 1.0001f, -1.0002f},
    {-7.5f, 1e-3f, 2e-3f},
    {123.456f, 789.012f, -97408.0f},
    {1e20f, 1e15f, 1e35f},
    {2.0f, 0.5f, -1.0f},
    {1e-15f, 1e-15f, 1e-30f},
    {65504.0f, 65504.0f, -4.29e9f},
    {0.7f, 0.7f, -0.49f},
    {-1.1f, 1.1f, 1.21f},
    {3.14159265f, 2.7182818f, -8.539734f},
    {1.0f / 3, 3.0f, -1.0f},
    {1e-5f, 1e5f, -1.0f},
};

#ifdef __sh__
static NOINLINE float Contracted(float a, float b, float c) { return a * b + c; }
#else
static NOINLINE float Contracted(float a, float b, float c) { return fmaf(a, b, c); }
#endif

#ifdef __sh__
/* FR0 = a, FR2 = b, FR1 = c; one instruction under FPSCR = mode; FR1 and FPSCR out. */
#define FPU_KERNEL(name, instruction)                                              \
  static NOINLINE uint32_t name(uint32_t a, uint32_t b, uint32_t c, uint32_t mode, \
                                uint32_t* fpscr) {                                 \
    uint32_t result, saved, after;                                                 \
    __asm__ volatile(                                                              \
        "sts fpscr,%1\n\t"                                                         \
        "lds %6,fpscr\n\t"                                                         \
        "lds %3,fpul\n\tfsts fpul,fr0\n\t"                                         \
        "lds %4,fpul\n\tfsts fpul,fr2\n\t"                                         \
        "lds %5,fpul\n\tfsts fpul,fr1\n\t" instruction                             \
        "\n\tflds fr1,fpul\n\tsts fpul,%0\n\t"                                     \
        "sts fpscr,%2\n\t"                                                         \
        "lds %1,fpscr"                                                             \
        : "=&r"(result), "=&r"(saved), "=&r"(after)                                \
        : "r"(a), "r"(b), "r"(c), "r"(mode)                                        \
        : "fr0", "fr1", "fr2", "fpul");                                            \
    *fpscr = after;                                                                \
    return result;                                                                 \
  }
FPU_KERNEL(RunFmac, "fmac fr0,fr2,fr1")
FPU_KERNEL(RunFadd, "fadd fr2,fr1")
FPU_KERNEL(RunFmul, "fmul fr2,fr1")
FPU_KERNEL(RunFdiv, "fdiv fr2,fr1")
FPU_KERNEL(RunFsqrt, "fsqrt fr1")

static uint32_t RunOperation(int op, const uint32_t* v, uint32_t mode, uint32_t* fpscr) {
  switch (op) {
    case 0: return RunFmac(v[0], v[1], v[2], mode, fpscr);
    case 1: return RunFadd(v[0], v[1], v[2], mode, fpscr);
    case 2: return RunFmul(v[0], v[1], v[2], mode, fpscr);
    case 3: return RunFdiv(v[0], v[1], v[2], mode, fpscr);
    default: return RunFsqrt(v[0], v[1], v[2], mode, fpscr);
  }
}
#else
/* The instruction's definition: IEEE arithmetic in the mode, the SH-4's NaN, and the
   raised exceptions as cause and flag bits. */
static uint32_t RunOperation(int op, const uint32_t* v, uint32_t mode, uint32_t* fpscr) {
  fesetround((mode & 1) ? FE_TOWARDZERO : FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);
  volatile float a = FloatOf(v[0]), b = FloatOf(v[1]), c = FloatOf(v[2]);
  volatile float r;
  switch (op) {
    case 0: r = fmaf(a, b, c); break;
    case 1: r = c + b; break;
    case 2: r = c * b; break;
    case 3: r = c / b; break;
    default: r = sqrtf(c); break;
  }
  int raised = fetestexcept(FE_ALL_EXCEPT);
  fesetround(FE_TONEAREST);
  uint32_t bits = isnan(r) ? 0x7FBFFFFF : FloatBits(r);
  uint32_t events = 0; /* I, U, O, Z, V from bit 0 */
  if (raised & FE_INEXACT) events |= 1;
  if ((raised & FE_INEXACT) && fabsf(r) < 0x1p-126f) events |= 2;
  if (raised & FE_OVERFLOW) events |= 4 | 1;
  if (raised & FE_DIVBYZERO) events |= 8;
  if (raised & FE_INVALID) events |= 16;
  *fpscr = mode | events << 12 | events << 2;
  return bits;
}
#endif

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  for (int op = 0; op < OPS; ++op) {
    for (int rm = 0; rm < 2; ++rm) {
      for (int i = 0; i < CASES; ++i) {
        uint32_t fpscr;
        int k = (op * 2 + rm) * CASES + i;
        out[k] = RunOperation(op, kOperands[i], 0x00040000 | (uint32_t)rm, &fpscr);
        out[100 + k] = fpscr & 0x003FF07F;
      }
    }
  }
  for (int i = 0; i < 16; ++i) {
    out[200 + i] = FloatBits(Contracted(kFused[i][0], kFused[i][1], kFused[i][2]));
  }
  return 0;
}
