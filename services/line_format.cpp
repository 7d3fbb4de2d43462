#include "services/line_format.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Writes into [At, End) and drops what does not fit; End leaves room for the NUL.
struct Output {
  char* At;
  char* End;
  char* Nul = nullptr;  // the first NUL a conversion wrote
  size_t Room() const { return size_t(End - At); }
  void Put(const char* text, size_t n) {
    if (n > Room()) n = Room();
    // Short pieces are copied in a plain loop, which spares them a memcpy call.
    if (n < 8) {
      for (size_t i = 0; i < n; ++i) At[i] = text[i];
    } else {
      std::memcpy(At, text, n);
    }
    At += n;
  }
  // A zero or negative count writes nothing; callers rely on this when they pass a width less the
  // text length.
  void Fill(char c, int n) {
    for (; n > 0 && At < End; --n) *At++ = c;
  }
};

// Pointer stands for the "t" modifier, a ptrdiff_t. The "%p" conversion is not handled here and
// goes to vsnprintf.
enum class Length { Int, Char, Short, Long, LongLong, Size, Max, Pointer };

struct Conversion {
  bool Left = false, Zero = false;
  int Width = 0;
  int Precision = -1;  // none
};

// Pairs of decimal digits, "00" to "99".
constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

#if !defined(__SSE2__)
// The two hexadecimal digits of each byte value, the first in the low byte, in upper
// and in lower case.
struct HexPairTable {
  uint16_t Pairs[2][256];
};
constexpr HexPairTable MakeHexPairs() {
  HexPairTable t{};
  const char* digits[2] = {"0123456789ABCDEF", "0123456789abcdef"};
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 256; ++i)
      t.Pairs[c][i] = uint16_t(uint8_t(digits[c][i >> 4]) | uint8_t(digits[c][i & 15]) << 8);
  return t;
}
constexpr HexPairTable kHexPairs = MakeHexPairs();
#endif

// The eight hexadecimal digits of a 32-bit value as bytes, the first digit in the low
// byte, so that shifting right drops leading digits.
#if defined(__SSE2__)
// The nibbles spread a byte each, then '0' added and, above 9, the gap to the letters.
inline uint64_t HexBytes(uint32_t value, bool upper) {
  const __m128i low4 = _mm_set1_epi8(0x0F);
  __m128i bytes = _mm_cvtsi32_si128(int(__builtin_bswap32(value)));  // first byte lowest
  __m128i nibbles = _mm_unpacklo_epi8(_mm_and_si128(_mm_srli_epi16(bytes, 4), low4),
                                      _mm_and_si128(bytes, low4));
  __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)),
                                  _mm_set1_epi8(char(upper ? 'A' - '9' - 1 : 'a' - '9' - 1)));
  __m128i digits = _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
  return uint64_t(_mm_cvtsi128_si64(digits));
}
#else
// A pair of digits a byte.
inline uint64_t HexBytes(uint32_t value, bool upper) {
  const uint16_t* pairs = kHexPairs.Pairs[upper ? 0 : 1];
  return uint64_t(pairs[value >> 24]) | uint64_t(pairs[(value >> 16) & 0xFF]) << 16 |
         uint64_t(pairs[(value >> 8) & 0xFF]) << 32 | uint64_t(pairs[value & 0xFF]) << 48;
}
#endif

}  // namespace

void PutHex8(char* out, unsigned value) {
  uint64_t bytes = HexBytes(value, true);
  std::memcpy(out, &bytes, 8);
}

namespace {

// Writes the `count` last digits of `value` to [begin, begin + count).
void PutDigits(char* begin, int count, uint64_t value, bool hex, bool upper) {
  char* end = begin + count;
  if (hex) {
    while (count > 0) {
      // Each pass yields the eight digits of the low 32 bits, of which the last n are used. Ten
      // digits take two passes: eight at the end, then two before them.
      uint64_t bytes = HexBytes(uint32_t(value), upper);
      int n = count < 8 ? count : 8;
      std::memcpy(end - n, reinterpret_cast<const char*>(&bytes) + (8 - n), size_t(n));
      end -= n;
      count -= n;
      value >>= 32;
    }
    return;
  }
  // Works from the right, two digits per division: 1234567 gives "67", "45", "23", and the line
  // after the loop adds the "1".
  while (end - begin >= 2) {
    std::memcpy(end - 2, kDecimalPairs + 2 * (value % 100), 2);
    end -= 2;
    value /= 100;
  }
  if (end > begin) *--end = char('0' + value % 10);
}

void PutInteger(Output& out, const Conversion& conversion, uint64_t magnitude, bool negative,
                bool hex, bool upper) {
  // The length first, so that the usual case writes straight into the output.
  int digits = 0;
  // Zero with an explicit precision of 0 prints no digits at all, as the C standard asks.
  if (magnitude != 0 || conversion.Precision != 0) {
    if (hex) {
      // Rounds the used bits up to whole nibbles: 0x1A2B has 13 bits, so 4 digits. The "| 1" gives
      // zero one digit and avoids __builtin_clzll(0), which is undefined.
      digits = (64 - __builtin_clzll(magnitude | 1) + 3) / 4;
    } else {
      digits = 1;
      for (uint64_t v = magnitude; v >= 10; v /= 10) ++digits;
    }
  }
  int zeros = conversion.Precision > digits ? conversion.Precision - digits : 0;
  int pad = conversion.Width - (int(negative) + zeros + digits);
  if (pad < 0) pad = 0;
  // The zero flag turns padding into zeros after the sign, unless left alignment or a precision
  // overrides it. "%05d" with -42 has pad 2 and prints "-0042".
  if (!conversion.Left && conversion.Zero && conversion.Precision < 0) {
    zeros += pad;
    pad = 0;
  }
  if (size_t(pad) + negative + zeros + digits <= out.Room()) {
    char* at = out.At;
    if (!conversion.Left)
      for (int i = 0; i < pad; ++i) *at++ = ' ';
    if (negative) *at++ = '-';
    for (int i = 0; i < zeros; ++i) *at++ = '0';
    PutDigits(at, digits, magnitude, hex, upper);
    at += digits;
    if (conversion.Left)
      for (int i = 0; i < pad; ++i) *at++ = ' ';
    out.At = at;
    return;
  }
  // Cut at the end of the output.
  if (!conversion.Left) out.Fill(' ', pad);
  if (negative) out.Put("-", 1);
  out.Fill('0', zeros);
  // Enough for the longest value, 20 decimal digits of a 64-bit number; zeros from the precision
  // never go through this buffer.
  char buffer[24];
  PutDigits(buffer, digits, magnitude, hex, upper);
  out.Put(buffer, size_t(digits));
  if (conversion.Left) out.Fill(' ', pad);
}

int64_t SignedArgument(Length length, va_list& args) {
  switch (length) {
    // Variadic arguments arrive promoted to int, so char and short are read as int and then
    // narrowed: "%hhd" with 200 prints -56.
    case Length::Char: return static_cast<signed char>(va_arg(args, int));
    case Length::Short: return static_cast<short>(va_arg(args, int));
    case Length::Long: return va_arg(args, long);
    case Length::LongLong: return va_arg(args, long long);
    case Length::Size: return va_arg(args, ssize_t);
    case Length::Max: return va_arg(args, intmax_t);
    case Length::Pointer: return va_arg(args, ptrdiff_t);
    default: return va_arg(args, int);
  }
}

uint64_t UnsignedArgument(Length length, va_list& args) {
  switch (length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(args, unsigned));
    case Length::Short: return static_cast<unsigned short>(va_arg(args, unsigned));
    case Length::Long: return va_arg(args, unsigned long);
    case Length::LongLong: return va_arg(args, unsigned long long);
    case Length::Size: return va_arg(args, size_t);
    case Length::Max: return va_arg(args, uintmax_t);
    case Length::Pointer: return static_cast<uint64_t>(va_arg(args, ptrdiff_t));
    default: return va_arg(args, unsigned);
  }
}

// Bounds widths and precisions so that the int sums made from them cannot overflow; larger fields
// go to vsnprintf.
constexpr int kWidthLimit = 1 << 16;

// Reads a decimal field; false when it is too large to be handled here.
bool ReadNumber(const char*& p, int& value) {
  value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    if (value > kWidthLimit) return false;
  }
  return true;
}

#if defined(__SSE2__)
// The first '%' or NUL at or after `p`. The loads are aligned 16-byte blocks, which never
// cross a page, so reading the block past the end of the text is safe.
__attribute__((no_sanitize_address)) const char* FindPercentOrEnd(const char* p) {
  const __m128i percent = _mm_set1_epi8('%'), zero = _mm_setzero_si128();
  uintptr_t skip = uintptr_t(p) & 15;
  const char* block = p - skip;
  __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  unsigned stops = unsigned(_mm_movemask_epi8(
                       _mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, zero)))) >>
                   skip;
  if (stops) return p + __builtin_ctz(stops);
  for (;;) {
    block += 16;
    v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    stops = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(v, percent), _mm_cmpeq_epi8(v, zero))));
    if (stops) return block + __builtin_ctz(stops);
  }
}
#else
const char* FindPercentOrEnd(const char* p) {
  while (*p && *p != '%') ++p;
  return p;
}
#endif

// Copies [text, text + n) to the output when 64 bytes are free there, with loads and
// stores that overlap instead of a call; false when the room is short.
inline bool PutShort(Output& out, const char* text, size_t n) {
  if (n > 64 || out.Room() < 64) return false;
  char* at = out.At;
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(at + i, text + i, 16);
    std::memcpy(at + n - 16, text + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(at, text, 8);
    std::memcpy(at + n - 8, text + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(at, text, 4);
    std::memcpy(at + n - 4, text + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) at[i] = text[i];
  }
  out.At = at + n;
  return true;
}

// Formats everything up to the first conversion it does not handle; false there.
bool FormatHere(Output& out, const char* format, va_list& args) {
  const char* p = format;
  for (;;) {
    const char* stop = FindPercentOrEnd(p);
    if (!PutShort(out, p, size_t(stop - p))) out.Put(p, size_t(stop - p));
    if (!*stop) return true;
    const char* percent = stop;
    p = percent + 1;
    if (*p == '%') {
      out.Put("%", 1);
      ++p;
      continue;
    }

    // "%X", "%x" and "%0NX" / "%0Nx" (N up to 8), the forms of addresses and register
    // values, without the general parse: the digits go out as one eight-byte store.
    if (out.Room() >= 16) {
      const char* q = p;
      int width = 0;
      if (q[0] == '0' && q[1] >= '1' && q[1] <= '8') {
        width = q[1] - '0';
        q += 2;
      }
      if (*q == 'X' || *q == 'x') {
        uint32_t v = va_arg(args, unsigned);
        if (width == 8) {  // all eight digits, the most common form
          uint64_t bytes = HexBytes(v, *q == 'X');
          std::memcpy(out.At, &bytes, 8);
          out.At += 8;
          p = q + 1;
          continue;
        }
        int digits = (32 - __builtin_clz(v | 1) + 3) / 4;
        int zeros = width > digits ? width - digits : 0;
        std::memcpy(out.At, "00000000", 8);
        uint64_t bytes = HexBytes(v, *q == 'X') >> (8 * (8 - digits));
        std::memcpy(out.At + zeros, &bytes, 8);
        out.At += zeros + digits;
        p = q + 1;
        continue;
      }
    }

    Conversion conversion;
    for (;; ++p) {
      if (*p == '-')
        conversion.Left = true;
      else if (*p == '0')
        conversion.Zero = true;
      else
        break;
    }
    if (*p == '*') {
      ++p;
      int width = va_arg(args, int);
      if (width < -kWidthLimit || width > kWidthLimit) return false;
      if (width < 0) {
        conversion.Left = true;
        width = -width;
      }
      conversion.Width = width;
    } else if (!ReadNumber(p, conversion.Width)) {
      return false;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        int precision = va_arg(args, int);
        if (precision > kWidthLimit) return false;
        conversion.Precision = precision < 0 ? -1 : precision;
      } else if (!ReadNumber(p, conversion.Precision)) {
        return false;
      }
    }

    Length length = Length::Int;
    switch (*p) {
      case 'h':
        ++p;
        length = *p == 'h' ? (++p, Length::Char) : Length::Short;
        break;
      case 'l':
        ++p;
        length = *p == 'l' ? (++p, Length::LongLong) : Length::Long;
        break;
      case 'z': ++p, length = Length::Size; break;
      case 'j': ++p, length = Length::Max; break;
      case 't': ++p, length = Length::Pointer; break;
      default: break;
    }

    switch (*p++) {
      case 'd':
      case 'i': {
        int64_t v = SignedArgument(length, args);
        uint64_t magnitude = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
        PutInteger(out, conversion, magnitude, v < 0, false, false);
        break;
      }
      case 'u':
        PutInteger(out, conversion, UnsignedArgument(length, args), false, false, false);
        break;
      case 'x':
        PutInteger(out, conversion, UnsignedArgument(length, args), false, true, false);
        break;
      case 'X':
        PutInteger(out, conversion, UnsignedArgument(length, args), false, true, true);
        break;
      case 'c': {
        if (conversion.Zero || length != Length::Int) return false;
        char c = char(va_arg(args, int));
        if (!conversion.Left) out.Fill(' ', conversion.Width - 1);
        if (c == 0 && !out.Nul && out.Room() > 0) out.Nul = out.At;
        out.Put(&c, 1);
        if (conversion.Left) out.Fill(' ', conversion.Width - 1);
        break;
      }
      case 's': {
        if (conversion.Zero || length != Length::Int) return false;
        const char* s = va_arg(args, const char*);
        if (!s) return false;  // "(null)" and its precision rules: vsnprintf's
        size_t n =
            conversion.Precision >= 0 ? strnlen(s, size_t(conversion.Precision)) : std::strlen(s);
        int pad = conversion.Width - int(n < size_t(kWidthLimit) ? n : kWidthLimit);
        if (!conversion.Left) out.Fill(' ', pad);
        out.Put(s, n);
        if (conversion.Left) out.Fill(' ', pad);
        break;
      }
      default: return false;
    }
  }
}

}  // namespace

namespace {

// Formats into `out`; returns the length of the whole text, or with `toNul` the length
// up to its first NUL.
inline int Format(char* out, int size, const char* format, va_list args, bool toNul) {
  if (size <= 0) return -1;
  va_list copy;
  va_copy(copy, args);
  Output o{out, out + size - 1};
  int length;
  if (FormatHere(o, format, copy)) [[likely]] {
    *o.At = 0;
    length = int((toNul && o.Nul ? o.Nul : o.At) - out);
  } else {
    va_end(copy);
    va_copy(copy, args);
    length = vsnprintf(out, size_t(size), format, copy);
    if (length >= size) length = size - 1;
    if (toNul && length > 0) length = int(std::strlen(out));
  }
  va_end(copy);
  return length;
}

}  // namespace

int FormatLine(char* out, int size, const char* format, va_list args) {
  return Format(out, size, format, args, false);
}

int FormatLineText(char* out, int size, const char* format, va_list args) {
  return Format(out, size, format, args, true);
}
