/* Memory copies as loaders and games do them: long-word, word and byte copies inside
   system RAM (aligned and shifted by one byte), a long-word fill, and a picture copied
   into video RAM and read back. Returns a checksum of every destination. */
#include "../../tests/sh4/program.h"

#ifndef ROUNDS
#define ROUNDS 64
#endif

#define COPY_BYTES 32768
#define PICTURE_BYTES (320 * 240 * 2)

static uint32_t s_source[COPY_BYTES / 4];
static uint32_t s_target[COPY_BYTES / 4 + 1];

#ifdef __sh__
/* The second buffer of a 320 x 240 frame, in video RAM (bus routines outside system RAM). */
#define PICTURE ((uint32_t*)0xA5100000)
#else
static uint32_t s_pictureBuffer[PICTURE_BYTES / 4];
#define PICTURE s_pictureBuffer
#endif

static NOINLINE void CopyLongs(uint32_t* to, const uint32_t* from, uint32_t count) {
  for (uint32_t i = count; i != 0; --i) *to++ = *from++;
}

static NOINLINE void CopyWords(uint16_t* to, const uint16_t* from, uint32_t count) {
  for (uint32_t i = count; i != 0; --i) *to++ = *from++;
}

static NOINLINE void CopyBytes(uint8_t* to, const uint8_t* from, uint32_t count) {
  for (uint32_t i = count; i != 0; --i) *to++ = *from++;
}

static NOINLINE void FillLongs(uint32_t* to, uint32_t value, uint32_t count) {
  for (uint32_t i = count; i != 0; --i) *to++ = value;
}

static NOINLINE uint32_t SumLongs(const uint32_t* from, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = count; i != 0; --i) sum = MixWord(sum, *from++);
  return sum;
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t seed = 7;
  for (uint32_t i = 0; i < COPY_BYTES / 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s_source[i] = seed;
  }
  uint32_t sum = 0;
  for (uint32_t round = 0; round < ROUNDS; ++round) {
    s_source[round] ^= round;
    CopyLongs(s_target, s_source, COPY_BYTES / 4);
    sum = MixWord(sum, SumLongs(s_target, COPY_BYTES / 4));
    CopyWords((uint16_t*)s_target + 1, (const uint16_t*)s_source, COPY_BYTES / 2);
    sum = MixWord(sum, SumLongs(s_target, COPY_BYTES / 4));
    CopyBytes((uint8_t*)s_target + 1 + (round & 2), (const uint8_t*)s_source, COPY_BYTES / 2);
    sum = MixWord(sum, SumLongs(s_target, COPY_BYTES / 4));
    FillLongs(s_target, 0x01010101u * round, COPY_BYTES / 4);
    sum = MixWord(sum, SumLongs(s_target, COPY_BYTES / 4));
    if ((round & 7) == 0) {
      for (uint32_t part = 0; part < PICTURE_BYTES / COPY_BYTES; ++part)
        CopyLongs(PICTURE + part * (COPY_BYTES / 4), s_source, COPY_BYTES / 4);
      CopyLongs(PICTURE, s_source + 1, COPY_BYTES / 8);
      sum = MixWord(sum, SumLongs(PICTURE, PICTURE_BYTES / 4));
    }
  }
  ProgramResults[0] = sum;
  return sum;
}
