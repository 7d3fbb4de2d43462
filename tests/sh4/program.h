/* Shared by the SH-4 test programs and their host builds.

   Each program is one C file that defines PROGRAM_MAIN and leaves words in
   ProgramResults. The same file is built three ways: bare for the emulator
   (PROGRAM_MAIN = main, called by crt0.S; ProgramResults at 0x8C800000 from the
   linker script), as a Linux program for qemu-sh4 (hosted_main.c prints the
   result and the words), and for the host (where __sh__ is undefined and the
   few inline-assembly parts fall back to the instruction's definition in C),
   so the host computes what the SH-4 must produce. */
#ifndef KESTROVA_SH4_PROGRAM_H
#define KESTROVA_SH4_PROGRAM_H

#include <stdint.h>

#define PROGRAM_RESULT_WORDS 256

#ifdef __cplusplus
extern "C" {
#endif
extern uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
#ifdef __cplusplus
}
#endif

#ifndef PROGRAM_MAIN
#define PROGRAM_MAIN main
#endif

#define NOINLINE __attribute__((noinline))

/* Order-sensitive mix of a word into a checksum. */
static inline uint32_t MixWord(uint32_t sum, uint32_t value) {
  sum ^= value;
  sum = (sum << 5) | (sum >> 27);
  return sum + 0x9E3779B9u;
}

#endif
