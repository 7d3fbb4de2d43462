/* Byte, word and long loads and stores: sign and zero extension, post-increment and
   pre-decrement, displacement and R0-indexed forms, GBR-relative forms, and the byte
   order of the stored words. Results 0-63 are loaded values; 64 on hold the bytes
   and words stored (compared word by word with the host's little-endian layout). */
#include "../program.h"

static volatile const uint8_t kBytes[8] = {0x00, 0x7F, 0x80, 0xFF, 0x01, 0xFE, 0x5A, 0xA5};
static volatile const uint16_t kWords[6] = {0x0000, 0x7FFF, 0x8000, 0xFFFF, 0x1234, 0xFEDC};
static volatile const uint32_t kLongs[4] = {0x80000000, 0x7FFFFFFF, 0x12345678, 0xFFFFFFFF};

struct Record {
  int8_t small;
  uint8_t unsignedSmall;
  int16_t middle;
  uint16_t unsignedMiddle;
  int32_t large;
};

static NOINLINE void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) *to++ = *from++;
}

static NOINLINE void CopyWordsBackwards(uint16_t* to, const uint16_t* from, uint32_t count) {
  to += count;
  from += count;
  for (uint32_t i = 0; i < count; ++i) *--to = *--from;
}

static NOINLINE int32_t LoadSignedByte(const volatile int8_t* p, uint32_t i) { return p[i]; }
static NOINLINE int32_t LoadSignedWord(const volatile int16_t* p, uint32_t i) { return p[i]; }

/* The GBR-relative loads of a byte and a word at displacements 1 and 2 of `base`. */
static NOINLINE uint32_t LoadThroughGbr(const volatile void* base, uint32_t* word) {
#ifdef __sh__
  uint32_t byte, saved;
  __asm__ volatile(
      "stc gbr,%2\n\t"
      "ldc %3,gbr\n\t"
      "mov.b @(1,gbr),r0\n\t"
      "mov r0,%0\n\t"
      "mov.w @(2,gbr),r0\n\t"
      "mov r0,%1\n\t"
      "ldc %2,gbr"
      : "=&r"(byte), "=&r"(*word), "=&r"(saved)
      : "r"(base)
      : "r0", "memory");
  return byte;
#else
  const volatile uint8_t* b = (const volatile uint8_t*)base;
  *word = (uint32_t)(int32_t)(int16_t)(b[2] | b[3] << 8);
  return (uint32_t)(int32_t)(int8_t)b[1];
#endif
}

/* Stores R0 through GBR: a byte at displacement 3, a word at 4, a long at 8. */
static NOINLINE void StoreThroughGbr(volatile void* base, uint32_t value) {
#ifdef __sh__
  uint32_t saved;
  __asm__ volatile(
      "stc gbr,%0\n\t"
      "ldc %1,gbr\n\t"
      "mov %2,r0\n\t"
      "mov.b r0,@(3,gbr)\n\t"
      "mov.w r0,@(4,gbr)\n\t"
      "mov.l r0,@(8,gbr)\n\t"
      "ldc %0,gbr"
      : "=&r"(saved)
      : "r"(base), "r"(value)
      : "r0", "memory");
#else
  volatile uint8_t* b = (volatile uint8_t*)base;
  b[3] = (uint8_t)value;
  b[4] = (uint8_t)value;
  b[5] = (uint8_t)(value >> 8);
  for (int i = 0; i < 4; ++i) b[8 + i] = (uint8_t)(value >> (8 * i));
#endif
}

/* A byte then a word through one post-incremented pointer, then a byte and a
   word stored through pre-decrement below `end`; returns the pointer's advance. */
static NOINLINE uint32_t PostIncrementAndPreDecrement(const volatile void* from, volatile void* end,
                                                      uint32_t* byte, uint32_t* word) {
#ifdef __sh__
  const volatile void* p = from;
  __asm__ volatile(
      "mov.b @%0+,%1\n\t"
      "mov.w @%0+,%2\n\t"
      "mov.w %2,@-%3\n\t"
      "mov.b %1,@-%3"
      : "+r"(p), "=&r"(*byte), "=&r"(*word), "+r"(end)
      :
      : "memory");
  return (uint32_t)((const volatile uint8_t*)p - (const volatile uint8_t*)from);
#else
  const volatile uint8_t* b = (const volatile uint8_t*)from;
  volatile uint8_t* e = (volatile uint8_t*)end;
  *byte = (uint32_t)(int32_t)(int8_t)b[0];
  *word = (uint32_t)(int32_t)(int16_t)(b[1] | b[2] << 8);
  e[-2] = b[1];
  e[-1] = b[2];
  e[-3] = b[0];
  return 3;
#endif
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t* out = ProgramResults;
  int k = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    out[k++] = (uint32_t)(int32_t)(int8_t)kBytes[i];
    out[k++] = kBytes[i];
    out[k++] = (uint32_t)LoadSignedByte((const volatile int8_t*)kBytes, i);
  }
  for (uint32_t i = 0; i < 6; ++i) {
    out[k++] = (uint32_t)(int32_t)(int16_t)kWords[i];
    out[k++] = kWords[i];
    out[k++] = (uint32_t)LoadSignedWord((const volatile int16_t*)kWords, i);
  }
  for (uint32_t i = 0; i < 4; ++i) out[k++] = kLongs[i];

  volatile struct Record record = {-100, 200, -30000, 60000, -2000000000};
  out[k++] = (uint32_t)(int32_t)record.small;
  out[k++] = record.unsignedSmall;
  out[k++] = (uint32_t)(int32_t)record.middle;
  out[k++] = record.unsignedMiddle;
  out[k++] = (uint32_t)record.large;

  uint32_t gbrWord;
  out[k++] = LoadThroughGbr(kBytes, &gbrWord);
  out[k++] = gbrWord;

  uint32_t incrementByte, incrementWord;
  out[k++] = PostIncrementAndPreDecrement(&kBytes[3], &out[80], &incrementByte, &incrementWord);
  out[k++] = incrementByte;
  out[k++] = incrementWord;

  /* Stores, from word 64 on. */
  uint8_t* bytesOut = (uint8_t*)&out[64];
  CopyBytes(bytesOut, (const uint8_t*)kBytes, 8);
  CopyBytes(bytesOut + 9, (const uint8_t*)kBytes + 1, 6); /* odd addresses */
  uint16_t* wordsOut = (uint16_t*)&out[68];
  CopyWordsBackwards(wordsOut, (const uint16_t*)kWords, 6);
  volatile uint16_t* oddWord = (volatile uint16_t*)&out[72];
  oddWord[1] = 0xBEEF;
  volatile int8_t* signedBytes = (volatile int8_t*)&out[73];
  signedBytes[0] = -1;
  signedBytes[1] = (int8_t)0x180; /* only the low byte is stored */
  signedBytes[3] = -128;
  volatile uint32_t* longsOut = &out[74];
  longsOut[0] = 0xCAFEBABE;
  longsOut[1] = (uint32_t)(int32_t)(int16_t)kWords[2];
  StoreThroughGbr(&out[76], 0x8899AABB);

  uint32_t sum = 0;
  for (int i = 0; i < 80; ++i) sum = MixWord(sum, out[i]);
  return sum;
}
