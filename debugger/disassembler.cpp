#include "debugger/disassembler.h"

#include <cstddef>
#include <iterator>

uint32_t DisassemblyAddress = 0;

namespace {

// What fills a conversion of a row's format.
enum Operand : uint8_t {
  None,
  FieldN,         // bits 11-8
  FieldM,         // bits 7-4
  FieldD,         // bits 3-0, unscaled
  FieldD4Scaled,  // 4 x d, the byte offset of MOV.L Rm,@(disp,Rn)
  FieldI,         // bits 7-0, unsigned
  FieldBank,      // bits 6-4 of the Rk_BANK forms
  Branch8,        // A + 4 + 2 x sign-extended bits 7-0
  Branch12,       // A + 4 + 2 x sign-extended bits 11-0
  PcLongAddress,  // (A & ~3) + 4 + 4 x bits 7-0
};

struct Row {
  uint16_t mask;
  uint16_t match;
  const char* format;
  Operand operands[4];
};

// The bits a word must have to show as `bits`: '0' and '1' of the instruction list, and
// its '-' bits clear.
constexpr uint16_t RowMask(const char* bits) {
  uint16_t mask = 0;
  for (int b = 0; b < 16; ++b)
    if (bits[b] == '0' || bits[b] == '1' || bits[b] == '-') mask |= uint16_t(0x8000u >> b);
  return mask;
}

constexpr uint16_t RowMatch(const char* bits) {
  uint16_t match = 0;
  for (int b = 0; b < 16; ++b)
    if (bits[b] == '1') match |= uint16_t(0x8000u >> b);
  return match;
}

// The rows of the instruction list, grouped by bits 15-12. Every word matches at most
// one row of its group, so the order within a group does not matter.
constexpr Row Rows[] = {
#define INSTRUCTION(bits, handler, format, ...) \
  {RowMask(bits), RowMatch(bits), format, {__VA_ARGS__}},
#include "cpu/instruction_list.h"
#undef INSTRUCTION
};

// Rows[GroupStart[g]] to Rows[GroupStart[g + 1] - 1] are the rows of group g.
struct GroupStarts {
  size_t start[17];
};

constexpr GroupStarts FindGroupStarts() {
  GroupStarts g{};
  size_t row = 0;
  for (unsigned group = 0; group < 16; ++group) {
    g.start[group] = row;
    while (row < std::size(Rows) && (Rows[row].match >> 12) == group) ++row;
  }
  g.start[16] = row;
  return g;
}

constexpr GroupStarts Groups = FindGroupStarts();
static_assert(Groups.start[16] == std::size(Rows), "the instruction list is grouped by bits 15-12");

uint32_t OperandValue(Operand operand, uint32_t word) {
  const uint32_t a = DisassemblyAddress;
  switch (operand) {
    case FieldN: return (word >> 8) & 15;
    case FieldM: return (word >> 4) & 15;
    case FieldD: return word & 15;
    case FieldD4Scaled: return (word & 15) * 4;
    case FieldI: return word & 0xFF;
    case FieldBank: return (word >> 4) & 7;
    case Branch8: return a + 4 + 2 * uint32_t(int32_t(int8_t(word & 0xFF)));
    case Branch12: {
      uint32_t d = word & 0xFFF;
      if (d & 0x800) d |= 0xFFFFF000u;
      return a + 4 + 2 * d;
    }
    case PcLongAddress: return (a & ~3u) + 4 + 4 * (word & 0xFF);
    case None: break;
  }
  return 0;
}

char* AppendHex(char* out, uint32_t value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* AppendDecimal(char* out, uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The formats hold only %X and %d conversions; the longest result is 38 characters.
char s_textBuffer[64];

const char* FormatRow(const Row& row, uint32_t word) {
  char* out = s_textBuffer;
  int next = 0;
  for (const char* f = row.format; *f != '\0'; ++f) {
    if (f[0] == '%' && (f[1] == 'X' || f[1] == 'd')) {
      const uint32_t value = OperandValue(row.operands[next++], word);
      out = f[1] == 'X' ? AppendHex(out, value) : AppendDecimal(out, value);
      ++f;
    } else {
      *out++ = *f;
    }
  }
  *out = '\0';
  return s_textBuffer;
}

}  // namespace

const char* DisassembleOpcode(uint16_t word) {
  const unsigned group = word >> 12;
  for (size_t i = Groups.start[group]; i < Groups.start[group + 1]; ++i) {
    const Row& row = Rows[i];
    if ((word & row.mask) == row.match) return FormatRow(row, word);
  }
  return group == 0xF ? UnhandledFpuInstructionText : UnknownInstructionText;
}
