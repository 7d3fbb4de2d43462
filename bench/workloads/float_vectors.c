/* Single-precision vector math: a particle step (position += velocity * dt, gravity,
   damping, a bounce test), then a 4 x 4 transform and the kinetic energy of every point.
   The multiply-adds are written out (GCC turns each into one FMAC, and the host computes
   the same fused operations); the rest is FMUL, FADD, FCMP and FMOV as GCC emits them.
   With USE_FIPR (float_vectors_fipr.c) the dot products are FIPR in inline assembly.
   Returns a checksum of the final state. Built with -ffp-contract=off. */
#include "../../tests/sh4/program.h"

#ifndef ITERATIONS
#define ITERATIONS 1000
#endif
#define POINTS 256

typedef struct {
  float x, y, z, w;
} Vec4;

static Vec4 s_position[POINTS] __attribute__((aligned(16)));
static Vec4 s_velocity[POINTS] __attribute__((aligned(16)));
static Vec4 s_transformed[POINTS] __attribute__((aligned(16)));

/* Rows of the transform: a rotation about z, a scale and a translation. */
static const Vec4 kRows[4] __attribute__((aligned(16))) = {
    {0.8660254f, -0.5f, 0.0f, 10.0f},
    {0.5f, 0.8660254f, 0.0f, -3.5f},
    {0.0f, 0.0f, 1.25f, 0.1f},
    {0.0f, 0.0f, 0.0f, 1.0f},
};

#define MULTIPLY_ADD(a, b, c) __builtin_fmaf(a, b, c)

#if defined(USE_FIPR) && defined(__sh__)
/* FIPR FV8,FV12 on two vectors in memory, in single mode with DN set. */
static inline float Dot(const Vec4* a, const Vec4* b) {
  float result;
  uint32_t saved, mode = 0x00040000;
  __asm__ volatile(
      "sts fpscr,%1\n\t"
      "lds %4,fpscr\n\t"
      "fmov.s @%2+,fr8\n\tfmov.s @%2+,fr9\n\tfmov.s @%2+,fr10\n\tfmov.s @%2+,fr11\n\t"
      "fmov.s @%3+,fr12\n\tfmov.s @%3+,fr13\n\tfmov.s @%3+,fr14\n\tfmov.s @%3+,fr15\n\t"
      "fipr fv8,fv12\n\t"
      "flds fr15,fpul\n\t"
      "lds %1,fpscr\n\t"
      "sts fpul,%0"
      : "=r"(result), "=&r"(saved), "+r"(a), "+r"(b), "+r"(mode)
      :
      : "fr8", "fr9", "fr10", "fr11", "fr12", "fr13", "fr14", "fr15", "fpul", "memory");
  return result;
}
#elif defined(USE_FIPR)
/* FIPR's definition: the exact sum of the four products, rounded once. */
#ifdef __SIZEOF_FLOAT128__
typedef __float128 Wide;
#else
typedef long double Wide;
#endif
static float Dot(const Vec4* a, const Vec4* b) {
  return (float)((Wide)a->x * b->x + (Wide)a->y * b->y + (Wide)a->z * b->z + (Wide)a->w * b->w);
}
#else
static inline float Dot(const Vec4* a, const Vec4* b) {
  return MULTIPLY_ADD(a->w, b->w, MULTIPLY_ADD(a->z, b->z, MULTIPLY_ADD(a->y, b->y, a->x * b->x)));
}
#endif

static NOINLINE void Step(float dt, float damping) {
  for (int i = 0; i < POINTS; ++i) {
    Vec4* p = &s_position[i];
    Vec4* v = &s_velocity[i];
    p->x = MULTIPLY_ADD(v->x, dt, p->x);
    p->y = MULTIPLY_ADD(v->y, dt, p->y);
    p->z = MULTIPLY_ADD(v->z, dt, p->z);
    v->y -= 9.81f * dt;
    if (p->y < 0.0f) {
      p->y = -p->y;
      v->y = -v->y * damping;
    }
    v->x *= damping;
    v->z *= damping;
  }
}

static NOINLINE float Transform(void) {
  float energy = 0.0f;
  for (int i = 0; i < POINTS; ++i) {
    Vec4* t = &s_transformed[i];
    t->x = Dot(&kRows[0], &s_position[i]);
    t->y = Dot(&kRows[1], &s_position[i]);
    t->z = Dot(&kRows[2], &s_position[i]);
    t->w = Dot(&kRows[3], &s_position[i]);
    energy =
        MULTIPLY_ADD(Dot(&s_velocity[i], &s_velocity[i]), 0.5f, MULTIPLY_ADD(t->y, 9.81f, energy));
  }
  return energy;
}

static NOINLINE void Initialise(void) {
  uint32_t seed = 1;
  for (int i = 0; i < POINTS; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s_position[i].x = (float)(seed >> 16) * (1.0f / 65536.0f) * 20.0f - 10.0f;
    s_position[i].y = (float)(seed & 0xFFFF) * (1.0f / 65536.0f) * 5.0f;
    seed = seed * 1664525u + 1013904223u;
    s_position[i].z = (float)(seed >> 16) * (1.0f / 65536.0f) * 20.0f - 10.0f;
    s_position[i].w = 1.0f;
    s_velocity[i].x = (float)(seed & 0xFF) * 0.01f - 1.28f;
    s_velocity[i].y = (float)((seed >> 8) & 0xFF) * 0.02f;
    s_velocity[i].z = (float)((seed >> 3) & 0xFF) * -0.01f + 1.28f;
    s_velocity[i].w = 0.0f;
  }
}

static uint32_t Bits(float f) {
  union {
    float f;
    uint32_t u;
  } v = {f};
  return v.u;
}

uint32_t PROGRAM_MAIN(void) {
  Initialise();
  float energy = 0.0f;
  for (int k = 0; k < ITERATIONS; ++k) {
    Step(0.01f, 0.995f);
    energy += Transform();
  }
  uint32_t sum = Bits(energy);
  for (int i = 0; i < POINTS; ++i)
    sum = MixWord(sum, Bits(s_transformed[i].x + s_transformed[i].y));
  return sum;
}
