/* Bit patterns of floats and doubles, shared by the FPU programs and their host builds. */
#ifndef KESTROVA_FPU_FLOAT_BITS_H
#define KESTROVA_FPU_FLOAT_BITS_H

#include "../../sh4/program.h"

static inline uint32_t FloatBits(float f) {
  union {
    float f;
    uint32_t u;
  } v = {f};
  return v.u;
}

static inline float FloatOf(uint32_t bits) {
  union {
    uint32_t u;
    float f;
  } v = {bits};
  return v.f;
}

/* The low and the high word of a double (both machines are little-endian). */
static inline uint32_t DoubleLow(double d) {
  union {
    double d;
    uint32_t u[2];
  } v = {d};
  return v.u[0];
}

static inline uint32_t DoubleHigh(double d) {
  union {
    double d;
    uint32_t u[2];
  } v = {d};
  return v.u[1];
}

/* Both words of a double into a checksum, low word first. */
static inline uint32_t MixDouble(uint32_t sum, double d) {
  return MixWord(MixWord(sum, DoubleLow(d)), DoubleHigh(d));
}

#endif
