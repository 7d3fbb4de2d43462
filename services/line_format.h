// printf-style formatting of one message into a fixed buffer, written by hand for the
// conversions the messages use, so that a flood of debug lines costs little.
#pragma once

#include <cstdarg>

// Formats like vsnprintf into `out` (`size` > 0 bytes, always NUL-terminated, cut at
// size - 1 characters) and returns the length written, or -1 when vsnprintf fails.
// Integers (d i u x X c, with flags - and 0, width, precision, h hh l ll z j t) and
// strings (s, %%) are formatted here; anything else goes to vsnprintf whole, so every
// text is exactly what vsnprintf makes of it.
int FormatLine(char* out, int size, const char* format, va_list args);

// The same, returning the length of the text up to its first NUL (a "%c" of 0 writes
// one), the length strlen finds in `out`; -1 when vsnprintf fails.
int FormatLineText(char* out, int size, const char* format, va_list args);

// Writes the eight digits "%08X" gives `value` to out[0, 8), no NUL (for lines composed
// by hand).
void PutHex8(char* out, unsigned value);
