/* A Linux system call from an SH-4 program run under qemu-sh4 without the C library. */
#pragma once

#include <stdint.h>

static inline int32_t Syscall(int32_t number, int32_t a, int32_t b, int32_t c) {
  register int32_t r0 __asm__("r0");
  register int32_t r3 __asm__("r3") = number;
  register int32_t r4 __asm__("r4") = a;
  register int32_t r5 __asm__("r5") = b;
  register int32_t r6 __asm__("r6") = c;
  __asm__ volatile("trapa #0x13" : "=r"(r0) : "r"(r3), "r"(r4), "r"(r5), "r"(r6) : "memory");
  return r0;
}
