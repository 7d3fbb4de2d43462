/* switch statements compiled to jump tables (MOVA, indexed load, BRAF), a signed
   range with a negative base, a sparse switch, and a small byte-code interpreter. */
#include "../program.h"

/* The cases run from 0 to 15 without a gap. The caller goes on to 16 and 17, just past the end,
   which must give 0xDEAD0010 and 0xDEAD0011. */
static NOINLINE uint32_t Dense(uint32_t x, uint32_t y) {
  switch (x) {
    case 0: return y + 1;
    case 1: return y * 3;
    case 2: return y ^ 0x5A5A5A5A;
    case 3: return y << 4;
    case 4: return y >> 3;
    case 5: return ~y;
    case 6: return y - 77;
    case 7: return y & 0xFF00FF;
    case 8: return y | 0x80000001;
    case 9: return y * y;
    case 10: return (y << 16) | (y >> 16);
    case 11: return y + x * 1000;
    case 12: return 0;
    case 13: return y / 3;
    case 14: return (uint32_t)(-(int32_t)y);
    case 15: return y % 17;
    default: return 0xDEAD0000 | x;
  }
}

/* Cases cover -6 to 5, so a table index would be x + 6. The caller passes -8 to 7, two values
   beyond each end, and those must return -1. */
static NOINLINE int32_t SignedRange(int32_t x) {
  switch (x) {
    case -6: return 600;
    case -5: return 500;
    case -4: return 400 + x;
    case -3: return 3;
    case -2: return -2 * x;
    case -1: return 11;
    case 0: return 12;
    case 1: return 13;
    case 2: return x * 7;
    case 3: return -15;
    case 4: return 16;
    case 5: return 170;
    default: return -1;
  }
}

/* The keys lie too far apart for a practical table. 0x7FFFFFFF and 0x80000000 are neighbours as
   unsigned numbers but opposite extremes as signed ones, so a comparison of the wrong signedness
   shows here. */
static NOINLINE uint32_t Sparse(uint32_t x) {
  switch (x) {
    case 3: return 1;
    case 100: return 2;
    case 1000: return 3;
    case 65536: return 4;
    case 0x7FFFFFFF: return 5;
    case 0x80000000: return 6;
    case 0xFFFFFFFF: return 7;
    default: return 0;
  }
}

enum Op {
  OpPush,
  OpAdd,
  OpSub,
  OpMul,
  OpDup,
  OpSwap,
  OpJumpIfNonZero,
  OpDecrement,
  OpOver,
  OpDrop,
  OpXor,
  OpShiftLeft,
  OpHalt
};

/* Computes with a small stack machine; returns the top of the stack. */
static NOINLINE uint32_t Interpret(const uint8_t* code) {
  /* The byte code must keep its depth within 16 words and have operands in place before an
     operation uses them. Both programs below reach a depth of 3. */
  uint32_t stack[16];
  int top = -1;
  uint32_t pc = 0;
  for (;;) {
    uint8_t op = code[pc++];
    switch (op) {
      /* The operand is one byte, so a pushed constant is 0 to 255; larger values have to be
         computed. */
      case OpPush: stack[++top] = code[pc++]; break;
      case OpAdd:
        stack[top - 1] += stack[top];
        --top;
        break;
      case OpSub:
        /* The top is the right-hand operand: pushing 200, then 7, leaves 193. */
        stack[top - 1] -= stack[top];
        --top;
        break;
      case OpMul:
        stack[top - 1] *= stack[top];
        --top;
        break;
      case OpDup:
        stack[top + 1] = stack[top];
        ++top;
        break;
      case OpSwap: {
        uint32_t t = stack[top];
        stack[top] = stack[top - 1];
        stack[top - 1] = t;
        break;
      }
      case OpJumpIfNonZero: {
        /* Branch-free: GCC 12 for SH-4 drops the test of an `if` here and
           branches on a stale T bit. */
        uint32_t target = code[pc++];
        /* All ones when the popped value is nonzero, else 0. The mask selects either the target,
           an absolute index into the code, or the pc already past the target byte. The condition
           is popped in both cases. */
        uint32_t taken = 0u - (uint32_t)(stack[top--] != 0);
        pc = (target & taken) | (pc & ~taken);
        break;
      }
      case OpDecrement: stack[top] -= 1; break;
      case OpOver:
        stack[top + 1] = stack[top - 1];
        ++top;
        break;
      case OpDrop: --top; break;
      case OpXor:
        stack[top - 1] ^= stack[top];
        --top;
        break;
      case OpShiftLeft:
        /* The top is the count and must be below 32. */
        stack[top - 1] <<= stack[top];
        --top;
        break;
      case OpHalt: return stack[top];
      default: return 0xBAD00000 | op;
    }
  }
}

/* 12! computed with a loop, then mixed: (acc counter) on the stack. */
static const uint8_t kFactorial[] = {
    OpPush,      1,
    OpPush,      12, /* acc n */
    OpDup,       OpJumpIfNonZero,
    9,           OpDrop,
    OpHalt, /* 4: n == 0: return acc */
    OpSwap,      OpOver,
    OpMul,       OpSwap, /* 9: acc*n n */
    OpDecrement, OpPush,
    1,           OpJumpIfNonZero,
    4,
};

/* (200 - 7) << 3 = 1544, ^ 0x55 = 1629, + 9 * 250 = 3879. */
static const uint8_t kArithmetic[] = {
    OpPush, 200,   OpPush, 7, OpSub,  OpPush, 3,     OpShiftLeft, OpPush,
    0x55,   OpXor, OpPush, 9, OpPush, 250,    OpMul, OpAdd,       OpHalt,
};

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  uint32_t sum = 0;
  int i = 0;
  for (uint32_t x = 0; x < 18; ++x) out[i++] = Dense(x, 0x12345678 + x);
  for (int32_t x = -8; x < 8; ++x) out[i++] = (uint32_t)SignedRange(x);
  /* Keys next to a case, such as 4, 65537 and 0xFFFFFFFE, must fall to the default. The results in
     order are 0, 1, 0, 2, 3, 4, 0, 5, 6, 7, 0. */
  static const uint32_t keys[] = {0,     3,          4,          100,        1000,      65536,
                                  65537, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFE};
  for (uint32_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) out[i++] = Sparse(keys[k]);
  /* 12! = 479001600 is the largest factorial that fits in 32 bits. */
  out[i++] = Interpret(kFactorial);
  out[i++] = Interpret(kArithmetic);
  /* i is 47 by now: 18 dense, 16 signed, 11 sparse and 2 interpreter results. */
  for (int k = 0; k < i; ++k) sum = MixWord(sum, out[k]);
  return sum;
}
