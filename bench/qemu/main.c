/* Runs a workload's main again and again under qemu-sh4, without the C library, and
   prints "runs nanoseconds result" for the runs after the first one (which also pays
   for qemu's translation). `bench-linux MILLISECONDS` runs for at least that long. */
#include "../../tests/sh4/linux_syscall.h"
#include "../../tests/sh4/program.h"

uint32_t ProgramResults[PROGRAM_RESULT_WORDS];
uint32_t main(void);
void BenchMain(const uint32_t* stack);

static uint64_t Nanoseconds(void) {
  int32_t time[2] = {0, 0};
  Syscall(265, 1, (int32_t)(uintptr_t)time, 0); /* clock_gettime(CLOCK_MONOTONIC) */
  return (uint64_t)(uint32_t)time[0] * 1000000000u + (uint32_t)time[1];
}

static char* Decimal(char* end, uint64_t v) {
  do {
    *--end = (char)('0' + (int)(v % 10));
    v /= 10;
  } while (v);
  return end;
}

void BenchMain(const uint32_t* stack) {
  static const char digits[] = "0123456789abcdef";
  uint32_t milliseconds = 0;
  if (stack[0] > 1)
    for (const char* p = (const char*)(uintptr_t)stack[2]; *p >= '0' && *p <= '9'; ++p)
      milliseconds = milliseconds * 10 + (uint32_t)(*p - '0');
  uint32_t result = main();
  uint32_t runs = 0, same = 1;
  uint64_t start = Nanoseconds(), elapsed;
  do {
    same &= main() == result;
    ++runs;
    elapsed = Nanoseconds() - start;
  } while (elapsed < (uint64_t)milliseconds * 1000000u);

  /* A run count of 0 says that the runs did not all return the same result. */
  static char line[64];
  char* p = line + sizeof line - 9;
  for (int d = 0; d < 8; ++d) p[d] = digits[(result >> (28 - 4 * d)) & 15];
  p[8] = '\n';
  *--p = ' ';
  p = Decimal(p, elapsed);
  *--p = ' ';
  p = Decimal(p, same ? runs : 0);
  Syscall(4, 1, (int32_t)(uintptr_t)p, (int32_t)(line + sizeof line - p)); /* write */
  Syscall(252, 0, 0, 0);                                                   /* exit_group */
  for (;;) {
  }
}
