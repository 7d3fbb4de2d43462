/*
 * Checks the text that DisassembleOpcode gives for SH-4 instruction words in three ways. Tables
 * list exact texts for chosen words, a sweep over the 65536 possible words checks length and
 * fallback text, and, if SH4_OBJDUMP is defined, the result is compared with the GNU
 * disassembler's. Besides the word, the global DisassemblyAddress is an input, since branch and
 * PC-relative targets are computed from it; the tests set it before each call and, in the tables
 * and the sweep, check that the call left it unchanged.
 */
#include "debugger/disassembler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// `address` goes into DisassemblyAddress before the call; `text` must match to the last blank, as
// the spacing belongs to the output.
struct Case {
  uint32_t address;
  uint16_t word;
  const char* text;
};

// Each case at its own DisassemblyAddress; the disassembler leaves the address alone.
template <size_t N>
void ExpectTexts(const Case (&cases)[N]) {
  // Taking the array by reference lets the compiler deduce N, so a row added to a table is covered
  // without a count to maintain. EXPECT rather than ASSERT lets the remaining rows run after a
  // mismatch.
  for (const Case& c : cases) {
    DisassemblyAddress = c.address;
    EXPECT_STREQ(DisassembleOpcode(c.word), c.text)
        << std::hex << std::uppercase << "word 0x" << c.word << " at 0x" << c.address;
    EXPECT_EQ(DisassemblyAddress, c.address);
  }
}

// Shared by the rows whose text holds no computed address; rows with a target mostly give an
// address of their own.
constexpr uint32_t kA = 0x8C010000;

// One or more words of every row kind, with the edge values of their fields.
const Case kGroup0Cases[] = {
    {kA, 0x0002, "STC   SR, R0"},
    {kA, 0x0F12, "STC   GBR, RF"},
    {kA, 0x0A22, "STC   VBR, RA"},
    {kA, 0x0332, "STC   SSR, R3"},
    {kA, 0x0142, "STC   SPC, R1"},
    {kA, 0x0F82, "STC   R0_BANK, RF"},
    {kA, 0x02F2, "STC   R7_BANK, R2"},
    {kA, 0x0052, "Unknown Instruction"},
    {kA, 0x0C03, "BSRF   RC"},
    {kA, 0x0D23, "BRAF   RD"},
    {kA, 0x0013, "Unknown Instruction"},
    {kA, 0x0183, "PREF   @R1"},
    {kA, 0x0293, "OCBI   @R2"},
    {kA, 0x03A3, "OCBP   @R3"},
    {kA, 0x04B3, "OCBWB   @R4"},
    {kA, 0x05C3, "MOVCA.L   R0, @R5"},
    {kA, 0x0124, "MOV.B   R2, @(R0, R1)"},
    {kA, 0x0FE5, "MOV.W   RE, @(R0, RF)"},
    {kA, 0x0006, "MOV.L   R0, @(R0, R0)"},
    {kA, 0x0AB7, "MUL.L   RB, RA"},
    {kA, 0x0008, "CLRT"},
    {kA, 0x0018, "SETT"},
    {kA, 0x0028, "CLRMAC"},
    {kA, 0x0038, "LDTLB"},
    {kA, 0x0048, "CLRS"},
    {kA, 0x0058, "SETS"},
    {kA, 0x0068, "Unknown Instruction"},
    {kA, 0x0108, "Unknown Instruction"},
    {kA, 0x0009, "NOP"},
    {kA, 0x0019, "DIV0U"},
    {kA, 0x0109, "Unknown Instruction"},
    {kA, 0x0000, "Unknown Instruction"},
    {kA, 0x0E29, "MOVT   RE"},
    {kA, 0x010A, "STS   MACH, R1"},
    {kA, 0x021A, "STS   MACL, R2"},
    {kA, 0x0F2A, "STS   PR, RF"},
    {kA, 0x043A, "STC   SGR, R4"},
    {kA, 0x05FA, "STC   DBR, R5"},
    {kA, 0x0F5A, "Unknown Instruction"},  // STS FPUL
    {kA, 0x0F6A, "Unknown Instruction"},  // STS FPSCR
    {kA, 0x000B, "RTS"},
    {kA, 0x001B, "SLEEP"},
    {kA, 0x002B, "RTE"},
    {kA, 0x010B, "Unknown Instruction"},
    {kA, 0x003B, "Unknown Instruction"},
    {kA, 0x012C, "MOV.B   @(R0, R2), R1"},
    {kA, 0x034D, "MOV.W   @(R0, R4), R3"},
    {kA, 0x0FFE, "MOV.L   @(R0, RF), RF"},
    {kA, 0x067F, "MAC.L   @R7+, @R6+"},
};

// In 0x1234 the digits after the group are register 2, register 3 and displacement 4. The store
// prints the displacement as encoded and again times 4 after the semicolon: 4 gives 0x10, 0xF
// gives 0x3C. The matching load, 0x5234, has no such remark. Registers are a single hex digit, RA
// to RF for 10 to 15. The immediate of ADD is printed as an unsigned byte, so 0x7F80 shows 0x80
// although the CPU adds it as a negative number.
const Case kGroups1To3And5To7Cases[] = {
    {kA, 0x1234, "MOV.L   R3, @(0x4, R2)  ;0x10 + Reg"},
    {kA, 0x1F00, "MOV.L   R0, @(0x0, RF)  ;0x0 + Reg"},
    {kA, 0x1FFF, "MOV.L   RF, @(0xF, RF)  ;0x3C + Reg"},
    {kA, 0x2120, "MOV.B   R2, @R1"},
    {kA, 0x2121, "MOV.W   R2, @R1"},
    {kA, 0x2122, "MOV.L   R2, @R1"},
    {kA, 0x2123, "Unknown Instruction"},
    {kA, 0x2124, "MOV.B   R2, @-R1"},
    {kA, 0x2125, "MOV.W   R2, @-R1"},
    {kA, 0x2126, "MOV.L   R2, @-R1"},
    {kA, 0x2127, "DIV0S   R2, R1"},
    {kA, 0x2128, "TST     R2, R1"},
    {kA, 0x2129, "AND     R2, R1"},
    {kA, 0x212A, "XOR     R2, R1"},
    {kA, 0x212B, "OR      R2, R1"},
    {kA, 0x212C, "CMP/STR   R2, R1"},
    {kA, 0x212D, "XTRCT   R2, R1"},
    {kA, 0x212E, "MULU.W   R2, R1"},
    {kA, 0x212F, "MULS.W   R2, R1"},
    {kA, 0x3AB0, "CMP/EQ   RB, RA"},
    {kA, 0x3AB1, "Unknown Instruction"},
    {kA, 0x3AB2, "CMP/HS   RB, RA"},
    {kA, 0x3AB3, "CMP/GE   RB, RA"},
    {kA, 0x3AB4, "DIV1   RB, RA"},
    {kA, 0x3AB5, "DMULU.L   RB, RA"},
    {kA, 0x3AB6, "CMP/HI   RB, RA"},
    {kA, 0x3AB7, "CMP/GT   RB, RA"},
    {kA, 0x3AB8, "SUB   RB, RA"},
    {kA, 0x3AB9, "Unknown Instruction"},
    {kA, 0x3ABA, "SUBC   RB, RA"},
    {kA, 0x3ABB, "SUBV   RB, RA"},
    {kA, 0x3ABC, "ADD   RB, RA"},
    {kA, 0x3ABD, "DMULS.L   RB, RA"},
    {kA, 0x3ABE, "ADDC   RB, RA"},
    {kA, 0x3ABF, "ADDV   RB, RA"},
    {kA, 0x5234, "MOV.L   @(0x4, R3), R2"},
    {kA, 0x5FEF, "MOV.L   @(0xF, RE), RF"},
    {kA, 0x6AF3, "MOV   RF, RA"},
    {kA, 0x6120, "MOV.B   @R2, R1"},
    {kA, 0x6121, "MOV.W   @R2, R1"},
    {kA, 0x6122, "MOV.L   @R2, R1"},
    {kA, 0x6124, "MOV.B   @R2+, R1"},
    {kA, 0x6125, "MOV.W   @R2+, R1"},
    {kA, 0x6126, "MOV.L   @R2+, R1"},
    {kA, 0x6127, "NOT   R2, R1"},
    {kA, 0x6128, "SWAP.B   R2, R1"},
    {kA, 0x6129, "SWAP.W   R2, R1"},
    {kA, 0x612A, "NEGC   R2, R1"},
    {kA, 0x612B, "NEG   R2, R1"},
    {kA, 0x612C, "EXTU.B   R2, R1"},
    {kA, 0x612D, "EXTU.W   R2, R1"},
    {kA, 0x612E, "EXTS.B   R2, R1"},
    {kA, 0x612F, "EXTS.W   R2, R1"},
    {kA, 0x7F80, "ADD   0x80, RF"},
    {kA, 0x7000, "ADD   0x0, R0"},
};

// The second digit is the register and the last two select the operation, except where they carry
// a second field. In 0x4C9E the 9 is binary 1001, whose lower three bits name R1_BANK; in 0x41DF
// the D is the second register. The expected texts keep the output's own spelling, so "(PRIV)"
// stands on some LDC.L rows and not on those for GBR and DBR.
const Case kGroup4Cases[] = {
    {kA, 0x4100, "SHLL   R1"},
    {kA, 0x4110, "DT   R1"},
    {kA, 0x4120, "SHAL   R1"},
    {kA, 0x4101, "SHLR   R1"},
    {kA, 0x4111, "CMP/PZ   R1"},
    {kA, 0x4121, "SHAR   R1"},
    {kA, 0x4102, "STS.L   MACH, @-R1"},
    {kA, 0x4112, "STS.L   MACL, @-R1"},
    {kA, 0x4F22, "STS.L   PR, @-RF"},
    {kA, 0x4132, "STC.L   SGR, @-R1"},
    {kA, 0x41F2, "STC.L   DBR, @-R1"},
    {kA, 0x4F52, "Unknown Instruction"},  // STS.L FPUL
    {kA, 0x4F62, "Unknown Instruction"},  // STS.L FPSCR
    {kA, 0x4F72, "Unknown Instruction"},
    {kA, 0x4103, "STC.L   SR, @-R1"},
    {kA, 0x4113, "STC.L   GBR, @-R1"},
    {kA, 0x4123, "STC.L   VBR, @-R1"},
    {kA, 0x4133, "STC.L   SSR, @-R1"},
    {kA, 0x4143, "STC.L   SPC, @-R1"},
    {kA, 0x4183, "STC.L   R0_BANK, @-R1"},
    {kA, 0x4FF3, "STC.L   R7_BANK, @-RF"},
    {kA, 0x4104, "ROTL   R1"},
    {kA, 0x4124, "ROTCL   R1"},
    {kA, 0x4105, "ROTR   R1"},
    {kA, 0x4115, "CMP/PL   R1"},
    {kA, 0x4125, "ROTCR   R1"},
    {kA, 0x4106, "LDS.L   @R1+, MACH"},
    {kA, 0x4116, "LDS.L   @R1+, MACL"},
    {kA, 0x4126, "LDS.L   @R1+, PR"},
    {kA, 0x41F6, "LDC.L   @R1+, DBR"},
    {kA, 0x4F56, "Unknown Instruction"},  // LDS.L FPUL
    {kA, 0x4F66, "Unknown Instruction"},  // LDS.L FPSCR
    {kA, 0x4107, "LDC.L   @R1+, SR (PRIV)"},
    {kA, 0x4117, "LDC.L   @R1+, GBR"},
    {kA, 0x4127, "LDC.L   @R1+, VBR (PRIV)"},
    {kA, 0x4137, "LDC.L   @R1+, SSR (PRIV)"},
    {kA, 0x4147, "LDC.L   @R1+, SPC (PRIV)"},
    {kA, 0x4FF7, "LDC.L   @RF+, R7_BANK (PRIV)"},
    {kA, 0x4087, "LDC.L   @R0+, R0_BANK (PRIV)"},
    {kA, 0x4108, "SHLL2   R1"},
    {kA, 0x4118, "SHLL8   R1"},
    {kA, 0x4128, "SHLL16   R1"},
    {kA, 0x4109, "SHLR2   R1"},
    {kA, 0x4119, "SHLR8   R1"},
    {kA, 0x4129, "SHLR16   R1"},
    {kA, 0x410A, "LDS   R1, MACH"},
    {kA, 0x411A, "LDS   R1, MACL"},
    {kA, 0x412A, "LDS   R1, PR"},
    {kA, 0x4F5A, "Unknown Instruction"},  // LDS FPUL
    {kA, 0x4F6A, "LDS   RF, FPSCR"},
    {kA, 0x41FA, "LDC   R1, DBR"},
    {kA, 0x410B, "JSR   @R1"},
    {kA, 0x411B, "TAS.B   @R1"},
    {kA, 0x412B, "JMP   @R1"},
    {kA, 0x413B, "Unknown Instruction"},
    {kA, 0x412C, "SHAD   R2, R1"},
    {kA, 0x412D, "SHLD   R2, R1"},
    {kA, 0x410E, "LDC   R1, SR"},
    {kA, 0x411E, "LDC   R1, GBR"},
    {kA, 0x412E, "LDC   R1, VBR"},
    {kA, 0x413E, "LDC   R1, SSR"},
    {kA, 0x414E, "LDC   R1, SPC"},
    {kA, 0x4C9E, "LDC   RC, R1_BANK"},
    {kA, 0x41DF, "MAC.W   @RD+, @R1+"},
};

// A branch target is the address plus 4 plus twice the signed displacement: 0x8BFE at 0x8C010010
// has displacement -2 and points to itself, and 0xA7FF at 0x8C010000 gives 4 + 2 * 0x7FF = 0x1002
// further on. MOV.L from PC first clears the low two bits of the address and scales by 4: 0xD10A
// at 0x8C010002 gives 0x8C010000 + 4 + 0x28 = 0x8C01002C. Sums wrap at 32 bits. MOV.W and MOVA
// from PC print the displacement alone.
const Case kGroup8ToFCases[] = {
    {kA, 0x80F5, "MOV.B   R0, @(0x5, RF)"},
    {kA, 0x81A0, "MOV.W   R0, @(0x0, RA)"},
    {kA, 0x843F, "MOV.B   @(0xF, R3), R0"},
    {kA, 0x8512, "MOV.W   @(0x2, R1), R0"},
    {kA, 0x88FF, "CMP/EQ   0xFF, R0"},
    {kA, 0x8200, "Unknown Instruction"},
    {kA, 0x83FF, "Unknown Instruction"},
    {kA, 0x8612, "Unknown Instruction"},
    {kA, 0x8712, "Unknown Instruction"},
    {kA, 0x8A12, "Unknown Instruction"},
    {kA, 0x8C12, "Unknown Instruction"},
    {kA, 0x8E12, "Unknown Instruction"},
    {0x8C010010, 0x8BFE, "BF   0x8C010010"},
    {0x80000000, 0x897F, "BT   0x80000102"},
    {0x80000000, 0x8980, "BT   0x7FFFFF04"},
    {0x8C010000, 0x8D00, "BT/S   0x8C010004"},
    {0x8C010000, 0x8F01, "BF/S   0x8C010006"},
    {0x00000000, 0x8BFD, "BF   0xFFFFFFFE"},  // wraps below 0
    {0xFFFFFFFE, 0x8900, "BT   0x2"},         // wraps past the top
    {kA, 0x9AFF, "MOV.W   @(0xFF, PC), RA"},
    {kA, 0x9000, "MOV.W   @(0x0, PC), R0"},
    {0x8C010010, 0xAFFE, "BRA   0x8C010010"},
    {0x8C010000, 0xA7FF, "BRA   0x8C011002"},
    {0x8C010002, 0xB800, "BSR   0x8C00F006"},
    {0x00000002, 0xB800, "BSR   0xFFFFF006"},  // wraps below 0
    {0xFFFFFFFC, 0xA000, "BRA   0x0"},         // wraps past the top
    {kA, 0xC0FF, "MOV.B   R0, @(0xFF, GBR)"},
    {kA, 0xC101, "MOV.W   R0, @(0x1, GBR)"},
    {kA, 0xC210, "MOV.L   R0, @(0x10, GBR)"},
    {kA, 0xC320, "TRAPA   0x20"},
    {kA, 0xC400, "MOV.B   @(0x0, GBR), R0"},
    {kA, 0xC5AB, "MOV.W   @(0xAB, GBR), R0"},
    {kA, 0xC67F, "MOV.L   @(0x7F, GBR), R0"},
    {kA, 0xC7FF, "MOVA   @(0xFF, PC), R0"},
    {kA, 0xC801, "TST   0x1, R0"},
    {kA, 0xC9F0, "AND   0xF0, R0"},
    {kA, 0xCA0F, "XOR   0xF, R0"},
    {kA, 0xCB80, "OR   0x80, R0"},
    {kA, 0xCC01, "TST.B   0x1, @(R0, GBR)"},
    {kA, 0xCD02, "AND.B   0x2, @(R0, GBR)"},
    {kA, 0xCE03, "XOR.B   0x3, @(R0, GBR)"},
    {kA, 0xCF04, "OR.B   0x4, @(R0, GBR)"},
    // The one row with a decimal register number; its address ignores bits 1-0 of A.
    {0x8C010002, 0xD10A, "MOV.L   @(0xA, PC), R1   ;0x8C01002C"},
    {0x8C010002, 0xDA0A, "MOV.L   @(0xA, PC), R10   ;0x8C01002C"},
    {0x8C010000, 0xDF00, "MOV.L   @(0x0, PC), R15   ;0x8C010004"},
    {0x8C010003, 0xD000, "MOV.L   @(0x0, PC), R0   ;0x8C010004"},
    {0xFFFFFFFE, 0xDFFF, "MOV.L   @(0xFF, PC), R15   ;0x3FC"},       // wraps past the top
    {0xFFFFF800, 0xDFFF, "MOV.L   @(0xFF, PC), R15   ;0xFFFFFC00"},  // 38 characters
    {kA, 0xE1FF, "MOV   0xFF, R1"},
    {kA, 0xEF80, "MOV   0x80, RF"},
    {kA, 0xF120, "FADD   FR2, FR1"},
    {kA, 0xF126, "FMOV.S @(R0, R2), FR1"},
    {kA, 0xF127, "FMOV.S FR2, @(R0, R1)"},
    {kA, 0xF128, "FMOV.S @R2, FR1"},
    {kA, 0xF129, "FMOV.S @R2+, FR1"},
    {kA, 0xF12A, "FMOV.S FR2, @R1"},
    {kA, 0xF12B, "FMOV.S FR2, @-R1"},
    {kA, 0xFEFC, "FMOV   FRF, FRE"},
    {kA, 0xF38D, "FLD|0   FR3"},
    {kA, 0xFF9D, "FLD|1   FRF"},
    {kA, 0xF00D, "Possible Unhandled FPU Instruction"},  // FSTS
    {kA, 0xF001, "Possible Unhandled FPU Instruction"},  // FSUB
    {kA, 0xFFFF, "Possible Unhandled FPU Instruction"},
    {kA, 0xF1AD, "Possible Unhandled FPU Instruction"},  // FCNVSD
    {kA, 0xF3FD, "Possible Unhandled FPU Instruction"},  // FRCHG
};

// One test per table, so the name of a failing test already tells the opcode group.
TEST(Disassembler, Group0) { ExpectTexts(kGroup0Cases); }
TEST(Disassembler, Groups1To3And5To7) { ExpectTexts(kGroups1To3And5To7Cases); }
TEST(Disassembler, Group4) { ExpectTexts(kGroup4Cases); }
TEST(Disassembler, Groups8ToF) { ExpectTexts(kGroup8ToFCases); }

// Compares contents, not pointers, because the GNU comparison passes in a copy held by a
// std::string.
bool IsFixedText(const char* text) {
  return strcmp(text, UnknownInstructionText) == 0 ||
         strcmp(text, UnhandledFpuInstructionText) == 0;
}

// Every word at addresses that stress the targets: a text of 1 to 38 characters, the
// right fixed text for its group when it matches no form, and no change of the address.
TEST(Disassembler, WholeInstructionSpace) {
  // Backward branches from 0 wrap below zero and forward ones from 0xFFFFFFFE wrap past the top.
  // 0x8C010002 is not a multiple of 4, and 0xFFFFF800 yields eight-digit targets and with them the
  // longest text.
  const uint32_t addresses[] = {0x00000000, 0x8C010002, 0xFFFFF800, 0xFFFFFFFE};
  for (uint32_t address : addresses) {
    // The counter is wider than an instruction word: a 16-bit one would go from 0xFFFF back to 0
    // and the loop would not end.
    for (uint32_t word = 0; word < 0x10000; ++word) {
      DisassemblyAddress = address;
      const char* text = DisassembleOpcode(uint16_t(word));
      // ASSERT, because strlen below must not receive a null pointer.
      ASSERT_NE(text, nullptr);
      const size_t length = strlen(text);
      ASSERT_GE(length, 1u) << std::hex << word;
      ASSERT_LE(length, size_t(DisassemblyTextLength)) << std::hex << word << " " << text;
      ASSERT_EQ(DisassemblyAddress, address);
      if (IsFixedText(text)) {
        // Words of group F that match no form get the FPU text, those of the other groups the
        // general one; a mix-up of the two fails here.
        EXPECT_STREQ(text, word >> 12 == 0xF ? UnhandledFpuInstructionText : UnknownInstructionText)
            << std::hex << word;
      }
    }
  }
}

#ifdef SH4_OBJDUMP

// Register operands of a text in order, in the GNU form ("r10", "fr3", "r2_bank",
// "gbr"); `decimal` for the row that prints register numbers in decimal. PC is left
// out: the GNU disassembler prints the computed address instead.
std::vector<std::string> Registers(const std::string& text, bool ours, bool decimal) {
  // These names are compared as whole tokens and kept as they are, since they carry no number to
  // convert.
  static const char* const control[] = {"sr",  "gbr",  "vbr",  "ssr", "spc",   "sgr",
                                        "dbr", "mach", "macl", "pr",  "fpscr", "fpul"};
  std::vector<std::string> result;
  size_t i = 0;
  while (i < text.size()) {
    // A token starts at a letter, so of "0x10" the zero is skipped and "x10" remains, which has
    // neither prefix and is dropped further down.
    if (!isalpha(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && (isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    std::string token = text.substr(i, j - i);
    // The cast matters: tolower is undefined for negative values, which a plain char may hold.
    for (char& c : token) c = char(tolower(static_cast<unsigned char>(c)));
    i = j;
    bool isControl = false;
    for (const char* name : control) isControl = isControl || token == name;
    if (isControl) {
      result.push_back(token);
      continue;
    }
    // "fr" is tried before the single letter, so FR3 becomes "fr3" and stays distinct from "r3".
    // Tokens without a prefix, or with nothing after it, are no registers.
    std::string prefix = token.rfind("fr", 0) == 0 ? "fr" : token[0] == 'r' ? "r" : "";
    if (prefix.empty() || token.size() == prefix.size()) continue;
    std::string rest = token.substr(prefix.size());
    std::string suffix;
    // The suffix is cut off so that the bare number can be converted, and is put back at the end:
    // "r2_bank" is split into "2" and "_bank".
    if (const size_t bank = rest.find("_bank"); bank != std::string::npos) {
      suffix = "_bank";
      rest.resize(bank);
    }
    // Our text writes RA for register 10, which base 16 turns into 10. The row with decimal
    // numbers writes R10, which base 16 would misread as 16.
    const int base = ours && !decimal ? 16 : 10;
    char* end = nullptr;
    // The conversion must use up the whole rest. "rotr" leaves "otr" and fails at once, and "Reg"
    // from the store's remark leaves "eg", where the conversion stops at the g. The test for an
    // empty rest is needed too, as the end pointer then stands on the terminator.
    const unsigned long number = strtoul(rest.c_str(), &end, base);
    if (rest.empty() || *end != '\0') continue;  // a mnemonic such as ROTR, not a register
    // Both sides end up in the same decimal form: our "RF" and the GNU "r15" both become "r15".
    result.push_back(prefix + std::to_string(number) + suffix);
  }
  return result;
}

// JMP, JSR, BRAF and BSRF are left out: they take their target from a register, so the text has no
// address to compare.
bool IsBranch(const std::string& mnemonic) {
  return mnemonic == "bt" || mnemonic == "bf" || mnemonic == "bt/s" || mnemonic == "bf/s" ||
         mnemonic == "bra" || mnemonic == "bsr";
}

// Every word with a text of its own, against the GNU disassembler's reading of the same
// word at the same address: the mnemonic, the register operands in order, and the
// targets of branches and of MOV.L @(disp,PC).
TEST(Disassembler, AgreesWithGnuDisassembler) {
  // Must stay equal to the --adjust-vma value in the command below, as the index of an output line
  // is computed from it.
  constexpr uint32_t Base = 0x8C010000;
  // mkstemp writes the chosen name into this buffer, so it has to be a writable array, and it
  // holds the path for the command and for removal.
  char binary[] = "/tmp/kestrova-disasm-XXXXXX";
  const int fd = mkstemp(binary);
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor; the fclose below closes both.
  FILE* file = fdopen(fd, "wb");
  for (uint32_t word = 0; word < 0x10000; ++word) {
    // Low byte first, matching -EL. Word w lies at offset 2 * w, so its value can be recovered
    // from its address.
    fputc(int(word & 0xFF), file);
    fputc(int(word >> 8), file);
  }
  // Closing flushes the buffered bytes; objdump must not start on a partly written file.
  fclose(file);
  const std::string command =
      std::string(SH4_OBJDUMP) + " -D -b binary -m sh4 -EL --adjust-vma=0x8C010000 " + binary;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);

  // Indexed by instruction word. An entry that stays empty means that no line of output was found
  // for that word.
  std::vector<std::string> gnu(0x10000);
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    char* colon = strchr(line, ':');
    // Headings and blank lines lack the colon followed by a tab that marks an instruction line.
    if (colon == nullptr || colon[1] != '\t') continue;
    // strtoul skips the leading blanks and stops at the colon.
    const uint32_t address = uint32_t(strtoul(line, nullptr, 16));
    // Unsigned arithmetic makes one bound enough: an address below Base wraps to a huge index and
    // is dropped by the next check as well.
    const uint32_t index = (address - Base) / 2;
    if (index >= 0x10000) continue;
    // "addr:\tbytes\tmnemonic\toperands\t! comment"
    char* mnemonic = strchr(colon + 2, '\t');
    // The search began behind the first tab, so the tab found is the one after the instruction
    // bytes; a line without it has no mnemonic.
    if (mnemonic == nullptr) continue;
    std::string text = mnemonic + 1;
    // The trailing remark goes first, since it may contain numbers that the target comparison
    // would pick up. The loop after it removes the line end that remains when there was no remark.
    if (const size_t comment = text.find("\t!"); comment != std::string::npos) text.resize(comment);
    while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    gnu[index] = text;
  }
  pclose(pipe);
  remove(binary);

  int compared = 0;
  for (uint32_t word = 0; word < 0x10000; ++word) {
    // The address at which objdump saw this word; targets can agree only if both sides start from
    // the same one.
    const uint32_t address = Base + 2 * word;
    DisassemblyAddress = address;
    const std::string ours = DisassembleOpcode(uint16_t(word));
    // Words without a text of their own are passed over, whatever GNU makes of them, so this test
    // does not show which instructions are missing.
    if (IsFixedText(ours.c_str())) continue;
    const std::string& theirs = gnu[word];
    ASSERT_FALSE(theirs.empty()) << std::hex << word << " " << ours;

    // For a text without operands, such as "RTS", find returns npos and substr takes the whole
    // string.
    std::string ourMnemonic = ours.substr(0, ours.find(' '));
    for (char& c : ourMnemonic) c = char(tolower(static_cast<unsigned char>(c)));
    // Spellings that differ from the GNU ones.
    static const char* const renamed[][2] = {{"fld|0", "fldi0"},
                                             {"fld|1", "fldi1"},
                                             {"bt/s", "bt.s"},
                                             {"bf/s", "bf.s"},
                                             {"fmov.s", "fmov"}};
    // No replacement is itself a first entry of the table, so a name is changed at most once and
    // the order of the pairs does not matter.
    for (const auto& pair : renamed)
      if (ourMnemonic == pair[0]) ourMnemonic = pair[1];
    const std::string theirMnemonic = theirs.substr(0, theirs.find('\t'));
    EXPECT_EQ(ourMnemonic, theirMnemonic) << std::hex << word << ": " << ours << " / " << theirs;

    // Group 0xD is MOV.L from PC, the row that prints its register number in decimal.
    const bool decimal = word >> 12 == 0xD;
    EXPECT_EQ(Registers(ours, true, decimal), Registers(theirs, false, false))
        << std::hex << word << ": " << ours << " / " << theirs;

    if (IsBranch(ourMnemonic) || decimal) {
      // The last "0x" is the one wanted: MOV.L prints its displacement first and the computed
      // address after the semicolon. The GNU text, with its remark removed, has the address as its
      // first.
      const uint32_t ourTarget = uint32_t(strtoul(ours.c_str() + ours.rfind("0x"), nullptr, 16));
      const size_t at = theirs.find("0x");
      // ASSERT, because adding npos to the pointer below would lead outside the string.
      ASSERT_NE(at, std::string::npos) << theirs;
      const uint32_t theirTarget = uint32_t(strtoul(theirs.c_str() + at, nullptr, 16));
      EXPECT_EQ(ourTarget, theirTarget) << std::hex << word << ": " << ours << " / " << theirs;
    }
    ++compared;
  }
  // Guards against a comparison that passes because nearly every word was skipped, as would happen
  // if the disassembler returned a fixed text for them.
  EXPECT_GT(compared, 40000);
}

#endif  // SH4_OBJDUMP

}  // namespace
