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

// Each group lists the forms whose bits 15-12 are the group number. Every word matches
// at most one row of its group, so the order within a group does not matter.
constexpr Row Group0[] = {
    {0xF0FF, 0x0002, "STC   SR, R%X", {FieldN}},
    {0xF0FF, 0x0012, "STC   GBR, R%X", {FieldN}},
    {0xF0FF, 0x0022, "STC   VBR, R%X", {FieldN}},
    {0xF0FF, 0x0032, "STC   SSR, R%X", {FieldN}},
    {0xF0FF, 0x0042, "STC   SPC, R%X", {FieldN}},
    {0xF08F, 0x0082, "STC   R%X_BANK, R%X", {FieldBank, FieldN}},
    {0xF0FF, 0x0003, "BSRF   R%X", {FieldN}},
    {0xF0FF, 0x0023, "BRAF   R%X", {FieldN}},
    {0xF0FF, 0x0083, "PREF   @R%X", {FieldN}},
    {0xF0FF, 0x0093, "OCBI   @R%X", {FieldN}},
    {0xF0FF, 0x00A3, "OCBP   @R%X", {FieldN}},
    {0xF0FF, 0x00B3, "OCBWB   @R%X", {FieldN}},
    {0xF0FF, 0x00C3, "MOVCA.L   R0, @R%X", {FieldN}},
    {0xF00F, 0x0004, "MOV.B   R%X, @(R0, R%X)", {FieldM, FieldN}},
    {0xF00F, 0x0005, "MOV.W   R%X, @(R0, R%X)", {FieldM, FieldN}},
    {0xF00F, 0x0006, "MOV.L   R%X, @(R0, R%X)", {FieldM, FieldN}},
    {0xF00F, 0x0007, "MUL.L   R%X, R%X", {FieldM, FieldN}},
    {0xFFFF, 0x0008, "CLRT", {}},
    {0xFFFF, 0x0018, "SETT", {}},
    {0xFFFF, 0x0028, "CLRMAC", {}},
    {0xFFFF, 0x0038, "LDTLB", {}},
    {0xFFFF, 0x0048, "CLRS", {}},
    {0xFFFF, 0x0058, "SETS", {}},
    {0xFFFF, 0x0009, "NOP", {}},
    {0xFFFF, 0x0019, "DIV0U", {}},
    {0xF0FF, 0x0029, "MOVT   R%X", {FieldN}},
    {0xF0FF, 0x000A, "STS   MACH, R%X", {FieldN}},
    {0xF0FF, 0x001A, "STS   MACL, R%X", {FieldN}},
    {0xF0FF, 0x002A, "STS   PR, R%X", {FieldN}},
    {0xF0FF, 0x003A, "STC   SGR, R%X", {FieldN}},
    {0xF0FF, 0x00FA, "STC   DBR, R%X", {FieldN}},
    {0xFFFF, 0x000B, "RTS", {}},
    {0xFFFF, 0x001B, "SLEEP", {}},
    {0xFFFF, 0x002B, "RTE", {}},
    {0xF00F, 0x000C, "MOV.B   @(R0, R%X), R%X", {FieldM, FieldN}},
    {0xF00F, 0x000D, "MOV.W   @(R0, R%X), R%X", {FieldM, FieldN}},
    {0xF00F, 0x000E, "MOV.L   @(R0, R%X), R%X", {FieldM, FieldN}},
    {0xF00F, 0x000F, "MAC.L   @R%X+, @R%X+", {FieldM, FieldN}},
};

constexpr Row Group1[] = {
    {0xF000,
     0x1000,
     "MOV.L   R%X, @(0x%X, R%X)  ;0x%X + Reg",
     {FieldM, FieldD, FieldN, FieldD4Scaled}},
};

constexpr Row Group2[] = {
    {0xF00F, 0x2000, "MOV.B   R%X, @R%X", {FieldM, FieldN}},
    {0xF00F, 0x2001, "MOV.W   R%X, @R%X", {FieldM, FieldN}},
    {0xF00F, 0x2002, "MOV.L   R%X, @R%X", {FieldM, FieldN}},
    {0xF00F, 0x2004, "MOV.B   R%X, @-R%X", {FieldM, FieldN}},
    {0xF00F, 0x2005, "MOV.W   R%X, @-R%X", {FieldM, FieldN}},
    {0xF00F, 0x2006, "MOV.L   R%X, @-R%X", {FieldM, FieldN}},
    {0xF00F, 0x2007, "DIV0S   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x2008, "TST     R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x2009, "AND     R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200A, "XOR     R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200B, "OR      R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200C, "CMP/STR   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200D, "XTRCT   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200E, "MULU.W   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x200F, "MULS.W   R%X, R%X", {FieldM, FieldN}},
};

constexpr Row Group3[] = {
    {0xF00F, 0x3000, "CMP/EQ   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3002, "CMP/HS   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3003, "CMP/GE   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3004, "DIV1   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3005, "DMULU.L   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3006, "CMP/HI   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3007, "CMP/GT   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x3008, "SUB   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300A, "SUBC   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300B, "SUBV   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300C, "ADD   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300D, "DMULS.L   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300E, "ADDC   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x300F, "ADDV   R%X, R%X", {FieldM, FieldN}},
};

constexpr Row Group4[] = {
    {0xF0FF, 0x4000, "SHLL   R%X", {FieldN}},
    {0xF0FF, 0x4010, "DT   R%X", {FieldN}},
    {0xF0FF, 0x4020, "SHAL   R%X", {FieldN}},
    {0xF0FF, 0x4001, "SHLR   R%X", {FieldN}},
    {0xF0FF, 0x4011, "CMP/PZ   R%X", {FieldN}},
    {0xF0FF, 0x4021, "SHAR   R%X", {FieldN}},
    {0xF0FF, 0x4002, "STS.L   MACH, @-R%X", {FieldN}},
    {0xF0FF, 0x4012, "STS.L   MACL, @-R%X", {FieldN}},
    {0xF0FF, 0x4022, "STS.L   PR, @-R%X", {FieldN}},
    {0xF0FF, 0x4032, "STC.L   SGR, @-R%X", {FieldN}},
    {0xF0FF, 0x40F2, "STC.L   DBR, @-R%X", {FieldN}},
    {0xF0FF, 0x4003, "STC.L   SR, @-R%X", {FieldN}},
    {0xF0FF, 0x4013, "STC.L   GBR, @-R%X", {FieldN}},
    {0xF0FF, 0x4023, "STC.L   VBR, @-R%X", {FieldN}},
    {0xF0FF, 0x4033, "STC.L   SSR, @-R%X", {FieldN}},
    {0xF0FF, 0x4043, "STC.L   SPC, @-R%X", {FieldN}},
    {0xF08F, 0x4083, "STC.L   R%X_BANK, @-R%X", {FieldBank, FieldN}},
    {0xF0FF, 0x4004, "ROTL   R%X", {FieldN}},
    {0xF0FF, 0x4024, "ROTCL   R%X", {FieldN}},
    {0xF0FF, 0x4005, "ROTR   R%X", {FieldN}},
    {0xF0FF, 0x4015, "CMP/PL   R%X", {FieldN}},
    {0xF0FF, 0x4025, "ROTCR   R%X", {FieldN}},
    {0xF0FF, 0x4006, "LDS.L   @R%X+, MACH", {FieldN}},
    {0xF0FF, 0x4016, "LDS.L   @R%X+, MACL", {FieldN}},
    {0xF0FF, 0x4026, "LDS.L   @R%X+, PR", {FieldN}},
    {0xF0FF, 0x40F6, "LDC.L   @R%X+, DBR", {FieldN}},
    {0xF0FF, 0x4007, "LDC.L   @R%X+, SR (PRIV)", {FieldN}},
    {0xF0FF, 0x4017, "LDC.L   @R%X+, GBR", {FieldN}},
    {0xF0FF, 0x4027, "LDC.L   @R%X+, VBR (PRIV)", {FieldN}},
    {0xF0FF, 0x4037, "LDC.L   @R%X+, SSR (PRIV)", {FieldN}},
    {0xF0FF, 0x4047, "LDC.L   @R%X+, SPC (PRIV)", {FieldN}},
    {0xF08F, 0x4087, "LDC.L   @R%X+, R%X_BANK (PRIV)", {FieldN, FieldBank}},
    {0xF0FF, 0x4008, "SHLL2   R%X", {FieldN}},
    {0xF0FF, 0x4018, "SHLL8   R%X", {FieldN}},
    {0xF0FF, 0x4028, "SHLL16   R%X", {FieldN}},
    {0xF0FF, 0x4009, "SHLR2   R%X", {FieldN}},
    {0xF0FF, 0x4019, "SHLR8   R%X", {FieldN}},
    {0xF0FF, 0x4029, "SHLR16   R%X", {FieldN}},
    {0xF0FF, 0x400A, "LDS   R%X, MACH", {FieldN}},
    {0xF0FF, 0x401A, "LDS   R%X, MACL", {FieldN}},
    {0xF0FF, 0x402A, "LDS   R%X, PR", {FieldN}},
    {0xF0FF, 0x406A, "LDS   R%X, FPSCR", {FieldN}},
    {0xF0FF, 0x40FA, "LDC   R%X, DBR", {FieldN}},
    {0xF0FF, 0x400B, "JSR   @R%X", {FieldN}},
    {0xF0FF, 0x401B, "TAS.B   @R%X", {FieldN}},
    {0xF0FF, 0x402B, "JMP   @R%X", {FieldN}},
    {0xF00F, 0x400C, "SHAD   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x400D, "SHLD   R%X, R%X", {FieldM, FieldN}},
    {0xF0FF, 0x400E, "LDC   R%X, SR", {FieldN}},
    {0xF0FF, 0x401E, "LDC   R%X, GBR", {FieldN}},
    {0xF0FF, 0x402E, "LDC   R%X, VBR", {FieldN}},
    {0xF0FF, 0x403E, "LDC   R%X, SSR", {FieldN}},
    {0xF0FF, 0x404E, "LDC   R%X, SPC", {FieldN}},
    {0xF08F, 0x408E, "LDC   R%X, R%X_BANK", {FieldN, FieldBank}},
    {0xF00F, 0x400F, "MAC.W   @R%X+, @R%X+", {FieldM, FieldN}},
};

constexpr Row Group5[] = {
    {0xF000, 0x5000, "MOV.L   @(0x%X, R%X), R%X", {FieldD, FieldM, FieldN}},
};

constexpr Row Group6[] = {
    {0xF00F, 0x6000, "MOV.B   @R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6001, "MOV.W   @R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6002, "MOV.L   @R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6003, "MOV   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6004, "MOV.B   @R%X+, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6005, "MOV.W   @R%X+, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6006, "MOV.L   @R%X+, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6007, "NOT   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6008, "SWAP.B   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x6009, "SWAP.W   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600A, "NEGC   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600B, "NEG   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600C, "EXTU.B   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600D, "EXTU.W   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600E, "EXTS.B   R%X, R%X", {FieldM, FieldN}},
    {0xF00F, 0x600F, "EXTS.W   R%X, R%X", {FieldM, FieldN}},
};

constexpr Row Group7[] = {
    {0xF000, 0x7000, "ADD   0x%X, R%X", {FieldI, FieldN}},
};

constexpr Row Group8[] = {
    {0xFF00, 0x8000, "MOV.B   R0, @(0x%X, R%X)", {FieldD, FieldM}},
    {0xFF00, 0x8100, "MOV.W   R0, @(0x%X, R%X)", {FieldD, FieldM}},
    {0xFF00, 0x8400, "MOV.B   @(0x%X, R%X), R0", {FieldD, FieldM}},
    {0xFF00, 0x8500, "MOV.W   @(0x%X, R%X), R0", {FieldD, FieldM}},
    {0xFF00, 0x8800, "CMP/EQ   0x%X, R0", {FieldI}},
    {0xFF00, 0x8900, "BT   0x%X", {Branch8}},
    {0xFF00, 0x8B00, "BF   0x%X", {Branch8}},
    {0xFF00, 0x8D00, "BT/S   0x%X", {Branch8}},
    {0xFF00, 0x8F00, "BF/S   0x%X", {Branch8}},
};

constexpr Row Group9[] = {
    {0xF000, 0x9000, "MOV.W   @(0x%X, PC), R%X", {FieldI, FieldN}},
};

constexpr Row GroupA[] = {
    {0xF000, 0xA000, "BRA   0x%X", {Branch12}},
};

constexpr Row GroupB[] = {
    {0xF000, 0xB000, "BSR   0x%X", {Branch12}},
};

constexpr Row GroupC[] = {
    {0xFF00, 0xC000, "MOV.B   R0, @(0x%X, GBR)", {FieldI}},
    {0xFF00, 0xC100, "MOV.W   R0, @(0x%X, GBR)", {FieldI}},
    {0xFF00, 0xC200, "MOV.L   R0, @(0x%X, GBR)", {FieldI}},
    {0xFF00, 0xC300, "TRAPA   0x%X", {FieldI}},
    {0xFF00, 0xC400, "MOV.B   @(0x%X, GBR), R0", {FieldI}},
    {0xFF00, 0xC500, "MOV.W   @(0x%X, GBR), R0", {FieldI}},
    {0xFF00, 0xC600, "MOV.L   @(0x%X, GBR), R0", {FieldI}},
    {0xFF00, 0xC700, "MOVA   @(0x%X, PC), R0", {FieldI}},
    {0xFF00, 0xC800, "TST   0x%X, R0", {FieldI}},
    {0xFF00, 0xC900, "AND   0x%X, R0", {FieldI}},
    {0xFF00, 0xCA00, "XOR   0x%X, R0", {FieldI}},
    {0xFF00, 0xCB00, "OR   0x%X, R0", {FieldI}},
    {0xFF00, 0xCC00, "TST.B   0x%X, @(R0, GBR)", {FieldI}},
    {0xFF00, 0xCD00, "AND.B   0x%X, @(R0, GBR)", {FieldI}},
    {0xFF00, 0xCE00, "XOR.B   0x%X, @(R0, GBR)", {FieldI}},
    {0xFF00, 0xCF00, "OR.B   0x%X, @(R0, GBR)", {FieldI}},
};

// The only row that prints a register number in decimal.
constexpr Row GroupD[] = {
    {0xF000, 0xD000, "MOV.L   @(0x%X, PC), R%d   ;0x%X", {FieldI, FieldN, PcLongAddress}},
};

constexpr Row GroupE[] = {
    {0xF000, 0xE000, "MOV   0x%X, R%X", {FieldI, FieldN}},
};

constexpr Row GroupF[] = {
    {0xF00F, 0xF000, "FADD   FR%X, FR%X", {FieldM, FieldN}},
    {0xF00F, 0xF006, "FMOV.S @(R0, R%X), FR%X", {FieldM, FieldN}},
    {0xF00F, 0xF007, "FMOV.S FR%X, @(R0, R%X)", {FieldM, FieldN}},
    {0xF00F, 0xF008, "FMOV.S @R%X, FR%X", {FieldM, FieldN}},
    {0xF00F, 0xF009, "FMOV.S @R%X+, FR%X", {FieldM, FieldN}},
    {0xF00F, 0xF00A, "FMOV.S FR%X, @R%X", {FieldM, FieldN}},
    {0xF00F, 0xF00B, "FMOV.S FR%X, @-R%X", {FieldM, FieldN}},
    {0xF00F, 0xF00C, "FMOV   FR%X, FR%X", {FieldM, FieldN}},
    {0xF0FF, 0xF08D, "FLD|0   FR%X", {FieldN}},
    {0xF0FF, 0xF09D, "FLD|1   FR%X", {FieldN}},
};

struct Group {
  const Row* rows;
  size_t count;
};

constexpr Group Groups[16] = {
    {Group0, std::size(Group0)}, {Group1, std::size(Group1)}, {Group2, std::size(Group2)},
    {Group3, std::size(Group3)}, {Group4, std::size(Group4)}, {Group5, std::size(Group5)},
    {Group6, std::size(Group6)}, {Group7, std::size(Group7)}, {Group8, std::size(Group8)},
    {Group9, std::size(Group9)}, {GroupA, std::size(GroupA)}, {GroupB, std::size(GroupB)},
    {GroupC, std::size(GroupC)}, {GroupD, std::size(GroupD)}, {GroupE, std::size(GroupE)},
    {GroupF, std::size(GroupF)},
};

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
char TextBuffer[64];

const char* FormatRow(const Row& row, uint32_t word) {
  char* out = TextBuffer;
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
  return TextBuffer;
}

}  // namespace

const char* DisassembleOpcode(uint16_t word) {
  const Group& group = Groups[word >> 12];
  for (size_t i = 0; i < group.count; ++i) {
    const Row& row = group.rows[i];
    if ((word & row.mask) == row.match) return FormatRow(row, word);
  }
  return (word >> 12) == 0xF ? UnhandledFpuInstructionText : UnknownInstructionText;
}
