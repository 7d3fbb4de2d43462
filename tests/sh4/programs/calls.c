/* Calls and recursion: deep and mutual recursion, arguments on the stack, structures
   passed and returned by value, calls through pointers, variable arguments. */
#include <stdarg.h>

#include "../program.h"

/* The first call's result has to survive the second call. Fibonacci(18) is 2584. */
static NOINLINE uint32_t Fibonacci(uint32_t n) {
  return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2);
}

/* The inner call's result becomes an argument of the outer call. The recursion ends because each
   step lowers m, or keeps m and lowers n; Ackermann(3, 3) is 61. */
static NOINLINE uint32_t Ackermann(uint32_t m, uint32_t n) {
  if (m == 0) return n + 1;
  if (n == 0) return Ackermann(m - 1, 1);
  return Ackermann(m - 1, Ackermann(m, n - 1));
}

static NOINLINE uint32_t IsOdd(uint32_t n);
static NOINLINE uint32_t IsEven(uint32_t n) { return n == 0 ? 1 : IsOdd(n - 1); }
static NOINLINE uint32_t IsOdd(uint32_t n) { return n == 0 ? 0 : IsEven(n - 1); }

/* Keeps a frame of locals alive across each level. */
static NOINLINE uint32_t DeepSum(uint32_t n) {
  /* Volatile forces the values through the stack frame, and the final sum reads local[0] and
     local[2] after the deeper levels have returned. DeepSum(1) is 2 + 0 + 1 = 3 and DeepSum(2) is
     4 + 3 + 2 = 9. */
  volatile uint32_t local[4];
  if (n == 0) return 0;
  local[0] = n;
  local[1] = n * 3;
  local[2] = local[0] ^ local[1];
  local[3] = DeepSum(n - 1);
  return local[2] + local[3] + local[0];
}

/* Ten arguments: r4-r7 and six on the stack. */
static NOINLINE uint32_t TenArguments(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                      uint32_t f, uint32_t g, uint32_t h, uint32_t i, uint32_t j) {
  /* The weights all differ, so arguments that arrive in swapped places show in the sum; 1 to 10
     gives 951. */
  return a * 1 + b * 3 + c * 5 + d * 7 + e * 11 + f * 13 + g * 17 + h * 19 + i * 23 + j * 29;
}

struct Triple {
  uint32_t x, y, z;
  uint8_t tag;
};

/* {1, 2, 3} with amount 0 becomes {2, 3, 1}, and then with amount 1 {4, 2, 3}. The tag wraps at 8
   bits: ten calls take 250 to 4. */
static NOINLINE struct Triple Rotate(struct Triple t, uint32_t amount) {
  struct Triple r;
  r.x = t.y + amount;
  r.y = t.z + amount;
  r.z = t.x + amount;
  r.tag = (uint8_t)(t.tag + 1);
  return r;
}

static NOINLINE uint32_t AddOne(uint32_t v) { return v + 1; }
static NOINLINE uint32_t Double(uint32_t v) { return v * 2; }
static NOINLINE uint32_t Invert(uint32_t v) { return ~v; }
static NOINLINE uint32_t Square(uint32_t v) { return v * v; }

typedef uint32_t (*UnaryFunction)(uint32_t);
static UnaryFunction const kFunctions[4] = {AddOne, Double, Invert, Square};

/* Each result feeds the next function, so the table order matters: 5 becomes 6, 12, 0xFFFFFFF3 and
   finally 169, the square of -13 modulo 2^32. */
static NOINLINE uint32_t ApplyAll(const UnaryFunction* table, uint32_t count, uint32_t v) {
  for (uint32_t i = 0; i < count; ++i) v = table[i](v);
  return v;
}

/* Only `count` tells how many arguments follow, and each must be a uint32_t. The factor 31 makes
   their order count: 1, 2, 3 gives 1, 33, 1026. */
static NOINLINE uint32_t SumArguments(uint32_t count, ...) {
  va_list list;
  va_start(list, count);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum = sum * 31 + va_arg(list, uint32_t);
  va_end(list);
  return sum;
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  out[0] = Fibonacci(18);
  out[1] = Ackermann(2, 3);
  out[2] = Ackermann(3, 3);
  out[3] = IsEven(301);
  out[4] = IsOdd(301);
  out[5] = DeepSum(200);
  out[6] = TenArguments(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  out[7] = TenArguments(0xFFFFFFFF, 0x80000000, 7, 0, 0x12345678, 1, 2, 3, 0xABCDEF01, 5);

  struct Triple t = {1, 2, 3, 250};
  for (uint32_t i = 0; i < 10; ++i) t = Rotate(t, i);
  out[8] = t.x;
  out[9] = t.y;
  out[10] = t.z;
  out[11] = t.tag;

  out[12] = ApplyAll(kFunctions, 4, 5);
  out[13] = kFunctions[(out[0] >> 1) & 3](0x1234);
  /* The index comes from a computed result: 2584 >> 1 is 1292, whose low two bits are 0, so AddOne
     returns 0x1235. */
  out[14] = SumArguments(0);
  out[15] = SumArguments(3, 1u, 2u, 3u);
  out[16] = SumArguments(9, 9u, 8u, 7u, 6u, 5u, 4u, 3u, 2u, 0xFFFFFFFFu);

  uint32_t sum = 0;
  for (int i = 0; i < 17; ++i) sum = MixWord(sum, out[i]);
  return sum;
}
