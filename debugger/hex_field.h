// The fixed-width hexadecimal reader of the debugger's address and code edits.
#pragma once

#include <cstdint>

// Exactly `width` (4 or 8, otherwise the result is 0) positions from the start of `text`,
// one digit each, most significant first. "1"-"9", "A"-"F" and "a"-"f" count; every
// other character, and every position at or past the end of the text, counts as 0. So
// "10" read with width 8 is 0x10000000.
uint32_t ParseHexField(const char* text, int width);
