/* Runs a test program as a Linux binary under qemu-sh4, without the C library:
   hosted_start.S calls HostedMain, which prints the program's result and its result
   words, one hexadecimal word a line, and exits. The program's object is the one
   linked into the emulator's binary, main and all. */
#include "linux_syscall.h"
#include "program.h"

uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
uint32_t main(void);
void HostedMain(void);

static char Line[PROGRAM_RESULT_WORDS + 1][9];

void HostedMain(void) {
  static const char digits[] = "0123456789abcdef";
  uint32_t result = main();
  for (int i = 0; i <= PROGRAM_RESULT_WORDS; ++i) {
    uint32_t v = i == 0 ? result : ProgramResults[i - 1];
    for (int d = 0; d < 8; ++d) Line[i][d] = digits[(v >> (28 - 4 * d)) & 15];
    Line[i][8] = '\n';
  }
  Syscall(4, 1, (int32_t)(uintptr_t)Line, (int32_t)sizeof Line); /* write */
  Syscall(252, 0, 0, 0);                                         /* exit_group */
  for (;;) {
  }
}
