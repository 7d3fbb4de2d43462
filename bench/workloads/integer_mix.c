/* The integer mix: CRC-32 (bitwise and by table), sorting, string copies and
   compares, division through libgcc, and calls. Returns a checksum of all parts. */
#include "../../tests/sh4/program.h"

#ifndef ROUNDS
/* A build can define another value first. PROGRAM_MAIN uses the round number as an index into
   s_buffer, so ROUNDS must not exceed BUFFER_BYTES. */
#define ROUNDS 160
#endif

#define BUFFER_BYTES 2048
#define SORT_COUNT 384

static uint8_t s_buffer[BUFFER_BYTES];
static uint32_t s_crcTable[256];
static uint32_t s_sortItems[SORT_COUNT];
static char s_strings[8][64];
static char s_copy[64 * 8];

static uint32_t s_seed = 12345;
/* The state wraps modulo 2^32. The low bits of such a generator repeat after short periods, so the
   shift drops eight of them and results stay below 2^24. */
static NOINLINE uint32_t Random(void) {
  s_seed = s_seed * 1103515245u + 12345u;
  return s_seed >> 8;
}

static NOINLINE void BuildCrcTable(void) {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    /* 0 - (c & 1) is all ones for an odd c and zero for an even one, so the polynomial is applied
       without a branch. For c = 1 one step gives 0xEDB88320. */
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    s_crcTable[n] = c;
  }
}

static NOINLINE uint32_t CrcBitwise(const uint8_t* p, uint32_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint32_t i = 0; i < count; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

/* Needs BuildCrcTable to have run. One lookup replaces the eight bit steps of CrcBitwise, so both
   give the same CRC for the same bytes. */
static NOINLINE uint32_t CrcTableDriven(const uint8_t* p, uint32_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint32_t i = 0; i < count; ++i) crc = s_crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

static NOINLINE void InsertionSort(uint32_t* items, uint32_t count) {
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t v = items[i];
    uint32_t j = i;
    /* Testing j > 0 first keeps items[-1] from being read. The strict compare leaves equal items
       in their order. */
    while (j > 0 && items[j - 1] > v) {
      items[j] = items[j - 1];
      --j;
    }
    items[j] = v;
  }
}

/* Both bounds are inclusive. They are signed because j can end at low - 1, which is -1 when low is
   0. */
static NOINLINE void QuickSort(uint32_t* items, int32_t low, int32_t high) {
  while (low < high) {
    uint32_t pivot = items[(low + high) / 2];
    int32_t i = low, j = high;
    while (i <= j) {
      while (items[i] < pivot) ++i;
      while (items[j] > pivot) --j;
      /* Items equal to the pivot stop both scans. Even when i == j the swap step moves both
         indexes, so the loop ends. */
      if (i <= j) {
        uint32_t t = items[i];
        items[i] = items[j];
        items[j] = t;
        ++i;
        --j;
      }
    }
    /* Recursing into the smaller part and looping on the larger keeps the stack depth logarithmic
       in the item count. */
    if (j - low < high - i) {
      QuickSort(items, low, j);
      low = i;
    } else {
      QuickSort(items, i, high);
      high = j;
    }
  }
}

static NOINLINE uint32_t StringCopy(char* to, const char* from) {
  uint32_t n = 0;
  while ((to[n] = from[n]) != 0) ++n;
  return n;
}

/* Bytes compare as unsigned, so the result does not depend on whether plain char is signed. */
static NOINLINE int32_t StringCompare(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return (int32_t)(uint8_t)*a - (int32_t)(uint8_t)*b;
}

static NOINLINE uint32_t Divisions(uint32_t x) {
  uint32_t sum = 0;
  for (uint32_t d = 1; d < 200; d += 3) {
    sum += x / d + x % (d + 7);
    /* The divisor runs from 6 to 996, so neither a zero divisor nor the overflowing INT_MIN / -1
       can occur. */
    sum += (uint32_t)((int32_t)(x ^ 0x80000000u) / (int32_t)(d * 5 + 1));
  }
  return sum;
}

static NOINLINE uint32_t Fibonacci(uint32_t n) {
  return n < 2 ? n : Fibonacci(n - 1) + Fibonacci(n - 2);
}

uint32_t PROGRAM_MAIN(void) {
  uint32_t sum = 0;
  s_seed = 12345; /* so that a second call computes the same */
  BuildCrcTable();
  for (uint32_t i = 0; i < BUFFER_BYTES; ++i) s_buffer[i] = (uint8_t)Random();
  for (int s = 0; s < 8; ++s) {
    /* Lengths run from 20 to 55, so each string and its terminator fit in 64 bytes. */
    uint32_t length = 20 + 5 * (uint32_t)s;
    for (uint32_t i = 0; i < length; ++i) s_strings[s][i] = (char)('a' + Random() % 26);
    s_strings[s][length] = 0;
  }
  for (uint32_t round = 0; round < ROUNDS; ++round) {
    s_buffer[round] ^= (uint8_t)round;
    sum = MixWord(sum, CrcBitwise(s_buffer, BUFFER_BYTES / 4));
    sum = MixWord(sum, CrcTableDriven(s_buffer, BUFFER_BYTES));

    /* Refilled each round, because the sorts work in place and would otherwise get sorted input. */
    for (uint32_t i = 0; i < SORT_COUNT; ++i) s_sortItems[i] = Random();
    if (round & 1)
      InsertionSort(s_sortItems, SORT_COUNT);
    else
      QuickSort(s_sortItems, 0, SORT_COUNT - 1);
    sum = MixWord(sum, s_sortItems[0] ^ s_sortItems[SORT_COUNT / 2] ^ s_sortItems[SORT_COUNT - 1]);

    uint32_t copied = 0;
    for (int rep = 0; rep < 16; ++rep)
      for (int s = 0; s < 8; ++s) copied += StringCopy(s_copy + 64 * s, s_strings[s]);
    /* Multiplying by 3 makes the position of each compare count, not just the total. */
    int32_t order = 0;
    for (int s = 0; s < 7; ++s)
      order = order * 3 + StringCompare(s_copy + 64 * s, s_strings[s + 1]);
    sum = MixWord(MixWord(sum, copied), (uint32_t)order);

    sum = MixWord(sum, Divisions(Random()));
    sum = MixWord(sum, Fibonacci(14 + (round & 3)));
  }
  ProgramResults[0] = sum;
  return sum;
}
