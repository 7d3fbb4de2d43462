/*
 * Reads fixed-width hexadecimal text without ever reporting an error, a bad character simply
 * counting as 0 in its place.
 */
#include "debugger/hex_field.h"

namespace {

int HexFieldDigit(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

uint32_t ParseHexField(const char* text, int width) {
  if (width != 4 && width != 8) return 0;
  uint32_t value = 0;
  // Null text counts as already ended, so it is never dereferenced.
  bool ended = text == nullptr;
  for (int i = 0; i < width; ++i) {
    if (!ended && text[i] == '\0') ended = true;
    value = value << 4 | uint32_t(ended ? 0 : HexFieldDigit(text[i]));
  }
  return value;
}
