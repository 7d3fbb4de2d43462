// The hand-written formatter against the C library's: the same text for the formats the
// messages use, for random integer conversions, and when cut at the buffer's end.
#include "services/line_format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Capacity of each text buffer here and the largest size passed, so the 600-character cases below
// have to be cut to 499 characters and a NUL.
constexpr int kSize = 500;

// Both entry points: the same text, and with no NUL written both lengths are strlen's.
std::string Hand(int size, const char* format, ...) {
  char text[kSize], again[kSize];
  va_list args;
  va_start(args, format);
  int length = FormatLine(text, size, format, args);
  va_end(args);
  // The first call has used up the list, so it must be started afresh before the second call can
  // read the same arguments.
  va_start(args, format);
  int textLength = FormatLineText(again, size, format, args);
  va_end(args);
  // Holds for cut text too: the length is what was stored, where vsnprintf would report what the
  // whole text needs.
  EXPECT_EQ(length, int(std::strlen(text))) << format;
  EXPECT_EQ(textLength, length) << format;
  EXPECT_STREQ(again, text) << format;
  return text;
}

std::string Library(int size, const char* format, ...) {
  char text[kSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, size_t(size), format, args);
  va_end(args);
  return text;
}

// Takes either entry point and leaves the caller its buffer and the length, so bytes behind an
// embedded NUL can still be examined; the string Hand returns would lose them.
int Formatted(int (*format)(char*, int, const char*, va_list), char* out, int size,
              const char* text, ...) {
  va_list args;
  va_start(args, text);
  int length = format(out, size, text, args);
  va_end(args);
  return length;
}

// The arguments are expanded twice, once per formatter, so they must have no side effects.
#define EXPECT_SAME(size, ...) EXPECT_EQ(Hand(size, __VA_ARGS__), Library(size, __VA_ARGS__))

TEST(FormatLine, FormatsOfTheMessagesAndTheirEdges) {
  const std::string longText(600, 'x');
  EXPECT_SAME(kSize, "UMA: ReadLongWord(): PC: 0x%08X Addr: 0x%08X", 0x8C010010u, 0x05000000u);
  EXPECT_SAME(kSize, "UMA: WriteByte(): PC: 0x%08X Addr: 0x%08X", 0xFFFFFFFFu, 0u);
  EXPECT_SAME(kSize, "Breakpoint encountered at 0x%08X", 0xAC00E0B2u);
  EXPECT_SAME(kSize, "%08X|%x|%X|%01x|%04x|%8X|%09X|%010X|%0X|%08lX", 0u, 0xAu, 0xABCDEF12u, 0u,
              0x12345u, 0x1u, 0x2u, 0x3u, 0x4u, 0x5ul);
  EXPECT_SAME(kSize, "program terminated, return code 0x%x", 0u);
  EXPECT_SAME(kSize, "program terminated, return code 0x%x", 0xDEADBEEFu);
  EXPECT_SAME(kSize, "%02X %04X %08x %u %d %llu", 7u, 0xABCu, 0x1234abcdu, 4000000000u, -12,
              18446744073709551615ull);
  EXPECT_SAME(kSize, "searching for boot file \"%s\" %s", "1ST_READ.BIN", "");
  EXPECT_SAME(kSize, "Initialising directdraw for %dx%d res", 640, 480);
  EXPECT_SAME(kSize, "%d %d %d %i", 0, std::numeric_limits<int>::min(),
              std::numeric_limits<int>::max(), -1);
  EXPECT_SAME(kSize, "%lld %lld %ld %zu %zd", std::numeric_limits<long long>::min(), 0ll, -5l,
              size_t(12345), ssize_t(-3));
  // The values exceed the named length and must be narrowed first: 0x1FF gives ff, 200 gives -56,
  // 0x12345 gives 2345, 40000 gives -25536 and 300 gives 44.
  EXPECT_SAME(kSize, "%hhx %hhd %hx %hd %hhu", 0x1FFu, 200, 0x12345u, 40000, 300u);
  // "-" overrides "0", a precision cancels zero padding (%08.3d of 7 is five spaces and 007), and
  // a zero with precision 0 has no digits, leaving just the padding.
  EXPECT_SAME(kSize, "[%5d|%-5d|%05d|%-05d|%.3d|%8.3d|%08.3d|%.0d|%.0x|%5.0u]", 42, 42, -42, 42, -7,
              7, 7, 0, 0u, 0u);
  // A negative width from the arguments means left-justified in 6 columns, a negative precision
  // counts as none given, and a width never shortens "abcdef".
  EXPECT_SAME(kSize, "[%*d|%*d|%.*d|%.*d|%-*s|%*s]", 6, 1, -6, 1, 4, 3, -2, 3, 5, "ab", 3,
              "abcdef");
  EXPECT_SAME(kSize, "[%10s|%-10s|%.2s|%6.2s|%c|%3c|%-3c|%%|100%%]", "abc", "abc", "abc", "abc",
              'q', 'r', 's');
  EXPECT_SAME(kSize, "%s%s", longText.c_str(), "tail");
  EXPECT_SAME(kSize, "%600d|%s", 1, "after");
  EXPECT_SAME(kSize, "no conversions at all");
  EXPECT_SAME(kSize, "");
  // Handed whole to the C library: floating point, pointers, the rarer flags, null.
  EXPECT_SAME(kSize, "FPS: %.2f %s %08X", 59.94, "and", 0xBEEFu);
  EXPECT_SAME(kSize, "%+d % d %#x %#o %o %p %e", 5, 5, 255u, 8u, 8u, (void*)0x1234, 1.5);
  EXPECT_SAME(kSize, "[%s] [%.3s] [%05s] [%-5%]", (const char*)nullptr, (const char*)nullptr, "ab");
}

TEST(FormatLine, CutsAtTheBufferEndLikeTheLibrary) {
  // The whole text has 34 characters. Sizes 11 to 15 end within or just after the eight hex
  // digits, 21 just before "abcdef", 26 inside it; 1 leaves room for the NUL alone and 40 cuts
  // nothing.
  for (int size : {1, 2, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 26, 40})
    EXPECT_SAME(size, "PC: 0x%08X Addr %s %-6d|", 0x8C000000u, "abcdef", -3) << size;
  for (int size : {1, 4, 9}) EXPECT_SAME(size, "%.2f|%08X", 1.25, 1u) << size;
}

// A "%c" of 0 ends the text as strlen sees it: FormatLineText gives that length, the
// bytes written are the library's, FormatLine counts them all.
TEST(FormatLine, TextLengthStopsAtTheFirstNul) {
  enum Arguments { Ints, Star, Double };  // 0, 0, 0x1234 / Width, 0 / 0.5, 0
  struct Case {
    int Size;
    const char* Format;
    Arguments Passed;
    int Width;
    const char* Expected;
  };
  // In the first case FormatLine counts 2 + 1 + 3 + 8 = 14 characters, FormatLineText just the 2
  // before the NUL.
  const Case cases[] = {
      {kSize, "ab%cdef%08X", Ints, 0, "ab"},
      {kSize, "%c%c", Ints, 0, ""},
      {kSize, "x%*c|", Star, 4, "x   "},
      {kSize, "[%-*c]", Star, 3, "["},
      {4, "abc%c", Ints, 0, "abc"},          // the NUL is cut off
      {kSize, "%.1f%c!", Double, 0, "0.5"},  // through the C library
  };
  for (const Case& c : cases) {
    char hand[kSize], library[kSize];
    int textLength, fullLength, libraryLength;
    if (c.Passed == Star) {
      textLength = Formatted(FormatLineText, hand, c.Size, c.Format, c.Width, 0);
      fullLength = Formatted(FormatLine, hand, c.Size, c.Format, c.Width, 0);
      libraryLength = snprintf(library, size_t(c.Size), c.Format, c.Width, 0);
    } else if (c.Passed == Double) {
      textLength = Formatted(FormatLineText, hand, c.Size, c.Format, 0.5, 0);
      fullLength = Formatted(FormatLine, hand, c.Size, c.Format, 0.5, 0);
      libraryLength = snprintf(library, size_t(c.Size), c.Format, 0.5, 0);
    } else {
      textLength = Formatted(FormatLineText, hand, c.Size, c.Format, 0, 0, 0x1234u);
      fullLength = Formatted(FormatLine, hand, c.Size, c.Format, 0, 0, 0x1234u);
      libraryLength = snprintf(library, size_t(c.Size), c.Format, 0, 0, 0x1234u);
    }
    EXPECT_EQ(textLength, int(std::strlen(c.Expected))) << c.Format;
    EXPECT_STREQ(hand, c.Expected) << c.Format;
    // snprintf returns the uncut length: "abc%c" needs 4, which does not fit size 4, so 3
    // characters were stored.
    int written = libraryLength < c.Size ? libraryLength : c.Size - 1;
    EXPECT_EQ(fullLength, written) << c.Format;
    // memcmp goes on past an embedded NUL, where a string comparison would stop; the extra byte is
    // the terminator.
    EXPECT_EQ(std::memcmp(hand, library, size_t(written) + 1), 0) << c.Format;
  }
}

// Random integer conversions: every flag, width, precision and length together.
TEST(FormatLine, RandomIntegerConversionsMatch) {
  // A fixed seed gives the same formats and values on every run, so a mismatch can be repeated.
  std::mt19937_64 random(19);
  const char* const flags[] = {"", "-", "0", "-0", "00"};
  const char* const widths[] = {"", "1", "3", "8", "12", "*"};
  const char* const precisions[] = {"", ".", ".0", ".1", ".5", ".12", ".*"};
  // The switch at the end of the loop picks the argument's type by index into this table, so the
  // two must change together.
  const char* const lengths[] = {"", "hh", "h", "l", "ll", "z", "j"};
  const char conversions[] = "diuxX";
  for (int i = 0; i < 20000; ++i) {
    int length = int(random() % 7);
    char conversion = conversions[random() % 5];
    std::string format = std::string("<%") + flags[random() % 5] + widths[random() % 6] +
                         precisions[random() % 7] + lengths[length] + conversion + ">";
    uint64_t bits = random();
    // Mixes one-byte values, 32-bit values, small negatives (0 - 5 reads as -5 at every signed
    // length) and full 64-bit patterns.
    switch (random() % 4) {
      case 0: bits &= 0xFF; break;
      case 1: bits &= 0xFFFFFFFF; break;
      case 2: bits = uint64_t(0) - (bits & 0xFFFF); break;
      default: break;
    }
    // Both range from -12 to 12, so negative widths and precisions occur as well.
    int star1 = int(random() % 25) - 12, star2 = int(random() % 25) - 12;
    const char* f = format.c_str();
    bool stars = format.find('*') != std::string::npos;
    // The first and last star differ in position only when there are two; with none, both searches
    // return npos.
    bool twoStars = format.find('*') != format.rfind('*');
    // Being generic, it keeps the value's type, which a variadic call must match to the length
    // modifier.
    auto check = [&](auto value) {
      if (twoStars)
        EXPECT_SAME(kSize, f, star1, star2, value) << f;
      else if (stars)
        EXPECT_SAME(kSize, f, star1, value) << f;
      else
        EXPECT_SAME(kSize, f, value) << f;
    };
    switch (length) {
      case 3: check(long(bits)); break;
      case 4: check((long long)bits); break;
      case 5: check(size_t(bits)); break;
      case 6: check(intmax_t(bits)); break;
      // Covers no modifier, hh and h: variadic arguments shorter than int are promoted to int
      // anyway.
      default: check(int(bits)); break;
    }
  }
}

}  // namespace
