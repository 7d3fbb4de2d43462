#include "cpu/decode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/handlers.h"

OpcodeHandler PrimaryOpcodeTable[16];
OpcodeHandler Group0Table[256];
OpcodeHandler Group2Table[16];
OpcodeHandler Group3Table[16];
OpcodeHandler Group4Table[256];
OpcodeHandler Group6Table[16];
OpcodeHandler Group8Table[16];
OpcodeHandler GroupCTable[16];
OpcodeHandler GroupFTable[16];
OpcodeHandler FpuGroupDTable[16];
OpcodeHandler FpuGroupFDTable[16];
OpcodeHandler FlatOpcodeTable[65536];
OpcodeHandler SlotOpcodeTable[65536];

namespace {

// A pattern over a table's index bits, most significant first: '0', '1' or 'x'.
struct Pattern {
  const char* Bits;
  OpcodeHandler Handler;
};

// Group 0, indexed by bits 7-0.
const Pattern Group0Patterns[] = {
    {"xxxx0100", MovByteStoreIndexed}, {"xxxx0101", MovWordStoreIndexed},
    {"xxxx0110", MovLongStoreIndexed}, {"xxxx0111", MulL},
    {"xxxx1100", MovByteLoadIndexed},  {"xxxx1101", MovWordLoadIndexed},
    {"xxxx1110", MovLongLoadIndexed},  {"xxxx1111", MacL},
    {"00000010", StcSr},   {"00010010", StcGbr},  {"00100010", StcVbr},
    {"00110010", StcSsr},  {"01000010", StcSpc},  {"1xxx0010", StcBank},
    {"00000011", Bsrf},    {"00100011", Braf},
    {"10000011", Pref},    {"10010011", Ocbi},    {"10100011", Ocbp},
    {"10110011", Ocbwb},   {"11000011", MovcaL},
    {"00001000", Clrt},    {"00011000", Sett},    {"00101000", Clrmac},
    {"00111000", Ldtlb},   {"01001000", Clrs},    {"01011000", Sets},
    {"00001001", Nop},     {"00011001", Div0u},   {"00101001", Movt},
    {"00001010", StsMach}, {"00011010", StsMacl}, {"00101010", StsPr},
    {"00111010", StcSgr},  {"01011010", StsFpul}, {"01101010", StsFpscr},
    {"01111010", StsFpscr}, {"11111010", StcDbr},
    {"00001011", Rts},     {"00011011", Sleep},   {"00101011", Rte},
};

// Group 4, indexed by bits 7-0.
const Pattern Group4Patterns[] = {
    {"xxxx1100", Shad},    {"xxxx1101", Shld},    {"xxxx1111", MacW},
    {"00000000", Shll},    {"00100000", Shll},
    {"00010000", Dt},      {"00010001", CmpPz},   {"00010101", CmpPl},
    {"00000001", Shlr},    {"00100001", Shar},
    {"00000100", Rotl},    {"00000101", Rotr},    {"00100100", Rotcl},   {"00100101", Rotcr},
    {"00001000", Shll2},   {"00011000", Shll8},   {"00101000", Shll16},
    {"00001001", Shlr2},   {"00011001", Shlr8},   {"00101001", Shlr16},
    {"00001011", Jsr},     {"00011011", TasByte}, {"00101011", Jmp},
    {"00001010", LdsMach}, {"00011010", LdsMacl}, {"00101010", LdsPr},
    {"01011010", LdsFpul}, {"01101010", LdsFpscr},
    {"00000110", LdsLMach}, {"00010110", LdsLMacl}, {"00100110", LdsLPr},
    {"01010110", LdsLFpul}, {"01100110", LdsLFpscr},
    {"00000010", StsLMach}, {"00010010", StsLMacl}, {"00100010", StsLPr},
    {"01010010", StsLFpul}, {"01100010", StsLFpscr},
    {"00001110", LdcSr},   {"00011110", LdcGbr},  {"00101110", LdcVbr},
    {"00111110", LdcSsr},  {"01001110", LdcSpc},  {"11111010", LdcDbr},
    {"1xxx1110", LdcBank},
    {"00000111", LdcLSr},  {"00010111", LdcLGbr}, {"00100111", LdcLVbr},
    {"00110111", LdcLSsr}, {"01000111", LdcLSpc}, {"11110110", LdcLDbr},
    {"1xxx0111", LdcLBank},
    {"00000011", StcLSr},  {"00010011", StcLGbr}, {"00100011", StcLVbr},
    {"00110011", StcLSsr}, {"01000011", StcLSpc},
    {"00110010", StcLSgr}, {"11110010", StcLDbr},
    {"1xxx0011", StcLBank},
};

// Group 2, by bits 3-0.
const Pattern Group2Patterns[] = {
    {"0000", MovByteStore},  {"0001", MovWordStore},  {"0010", MovLongStore},
    {"0100", MovByteStorePreDecrement}, {"0101", MovWordStorePreDecrement},
    {"0110", MovLongStorePreDecrement}, {"0111", Div0s}, {"1000", Tst},
    {"1001", And},  {"1010", Xor},  {"1011", Or},  {"1100", CmpStr},
    {"1101", Xtrct}, {"1110", MuluW}, {"1111", MulsW},
};

// Group 3, by bits 3-0.
const Pattern Group3Patterns[] = {
    {"0000", CmpEq}, {"0010", CmpHs}, {"0011", CmpGe}, {"0100", Div1},
    {"0101", DmuluL}, {"0110", CmpHi}, {"0111", CmpGt}, {"1000", Sub},
    {"1010", Subc}, {"1011", Subv}, {"1100", Add}, {"1101", DmulsL},
    {"1110", Addc}, {"1111", Addv},
};

// Group 6, by bits 3-0.
const Pattern Group6Patterns[] = {
    {"0000", MovByteLoad}, {"0001", MovWordLoad}, {"0010", MovLongLoad},
    {"0011", MovRegister}, {"0100", MovByteLoadPostIncrement},
    {"0101", MovWordLoadPostIncrement}, {"0110", MovLongLoadPostIncrement},
    {"0111", Not}, {"1000", SwapByte}, {"1001", SwapWord}, {"1010", Negc},
    {"1011", Neg}, {"1100", ExtuByte}, {"1101", ExtuWord}, {"1110", ExtsByte},
    {"1111", ExtsWord},
};

// Group 8, by bits 11-8.
const Pattern Group8Patterns[] = {
    {"0000", MovByteStoreDisplacement}, {"0001", MovWordStoreDisplacement},
    {"0100", MovByteLoadDisplacement},  {"0101", MovWordLoadDisplacement},
    {"1000", CmpEqImmediate}, {"1001", Bt}, {"1011", Bf}, {"1101", BtS}, {"1111", BfS},
};

// Group C, by bits 11-8.
const Pattern GroupCPatterns[] = {
    {"0000", MovByteStoreGbr}, {"0001", MovWordStoreGbr}, {"0010", MovLongStoreGbr},
    {"0011", Trapa}, {"0100", MovByteLoadGbr}, {"0101", MovWordLoadGbr},
    {"0110", MovLongLoadGbr}, {"0111", Mova}, {"1000", TstImmediate},
    {"1001", AndImmediate}, {"1010", XorImmediate}, {"1011", OrImmediate},
    {"1100", TstByteGbr}, {"1101", AndByteGbr}, {"1110", XorByteGbr}, {"1111", OrByteGbr},
};

void DispatchFpuGroupD();

// Group F, by bits 3-0.
const Pattern GroupFPatterns[] = {
    {"0000", Fadd}, {"0001", Fsub}, {"0010", Fmul}, {"0011", Fdiv},
    {"0100", FcmpEq}, {"0101", FcmpGt}, {"0110", FmovLoadIndexed},
    {"0111", FmovStoreIndexed}, {"1000", FmovLoad}, {"1001", FmovLoadPostIncrement},
    {"1010", FmovStore}, {"1011", FmovStorePreDecrement}, {"1100", FmovRegister},
    {"1101", DispatchFpuGroupD}, {"1110", Fmac},
};

void DispatchFpuGroupFD();

// FPU group D (0xFxxD), by bits 7-4.
const Pattern FpuGroupDPatterns[] = {
    {"0000", Fsts}, {"0001", Flds}, {"0010", Float}, {"0011", Ftrc},
    {"0100", Fneg}, {"0101", Fabs}, {"0110", Fsqrt}, {"0111", Fsrra},
    {"1000", Fldi0}, {"1001", Fldi1}, {"1010", Fcnvsd}, {"1011", Fcnvds},
    {"1110", Fipr}, {"1111", DispatchFpuGroupFD},
};

// FPU group FD (0xFxFD), by bits 11-8.
const Pattern FpuGroupFDPatterns[] = {
    {"0001", Ftrv}, {"0101", Ftrv}, {"1001", Ftrv}, {"1101", Ftrv},
    {"0011", Fschg}, {"1011", Frchg},
    {"xxx0", Fsca},
};

// The handlers of the slot-illegal words.
const OpcodeHandler SlotIllegalHandlers[] = {Jmp, Jsr, Bra, Braf, Bsr, Bsrf, Rts, Rte,
                                             Bt,  Bf,  BtS, BfS,  Trapa, LdcSr, LdcLSr};

void DispatchGroup0() { Group0Table[CpuState.CurrentOpcode & 0xFF](); }
void DispatchGroup2() { Group2Table[CpuState.CurrentOpcode & 0xF](); }
void DispatchGroup3() { Group3Table[CpuState.CurrentOpcode & 0xF](); }
void DispatchGroup4() { Group4Table[CpuState.CurrentOpcode & 0xFF](); }
void DispatchGroup6() { Group6Table[CpuState.CurrentOpcode & 0xF](); }
void DispatchGroup8() { Group8Table[(CpuState.CurrentOpcode >> 8) & 0xF](); }
void DispatchGroupC() { GroupCTable[(CpuState.CurrentOpcode >> 8) & 0xF](); }
void DispatchGroupF() { GroupFTable[CpuState.CurrentOpcode & 0xF](); }
void DispatchFpuGroupD() { FpuGroupDTable[(CpuState.CurrentOpcode >> 4) & 0xF](); }
void DispatchFpuGroupFD() { FpuGroupFDTable[(CpuState.CurrentOpcode >> 8) & 0xF](); }

[[noreturn]] void DecodeTableFault(const char* table, unsigned index) {
  std::fprintf(stderr, "decode table %s: slot %u assigned twice\n", table, index);
  std::abort();
}

template <size_t TableSize, size_t PatternCount>
void FillTable(const char* name, OpcodeHandler (&table)[TableSize],
               const Pattern (&patterns)[PatternCount]) {
  for (auto& slot : table) slot = UnhandledInstruction;
  bool assigned[TableSize] = {};
  for (const Pattern& p : patterns) {
    unsigned bits = unsigned(std::strlen(p.Bits));
    for (unsigned index = 0; index < TableSize; ++index) {
      bool match = true;
      for (unsigned b = 0; b < bits; ++b) {
        char c = p.Bits[b];
        unsigned bit = (index >> (bits - 1 - b)) & 1;
        if ((c == '0' && bit) || (c == '1' && !bit)) {
          match = false;
          break;
        }
      }
      if (!match) continue;
      if (assigned[index]) DecodeTableFault(name, index);  // overlapping patterns
      assigned[index] = true;
      table[index] = p.Handler;
    }
  }
}

}  // namespace

void BuildDecodeTables() {
  PrimaryOpcodeTable[0x0] = DispatchGroup0;
  PrimaryOpcodeTable[0x1] = MovLongStoreDisplacement;
  PrimaryOpcodeTable[0x2] = DispatchGroup2;
  PrimaryOpcodeTable[0x3] = DispatchGroup3;
  PrimaryOpcodeTable[0x4] = DispatchGroup4;
  PrimaryOpcodeTable[0x5] = MovLongLoadDisplacement;
  PrimaryOpcodeTable[0x6] = DispatchGroup6;
  PrimaryOpcodeTable[0x7] = AddImmediate;
  PrimaryOpcodeTable[0x8] = DispatchGroup8;
  PrimaryOpcodeTable[0x9] = MovWordLoadPcRelative;
  PrimaryOpcodeTable[0xA] = Bra;
  PrimaryOpcodeTable[0xB] = Bsr;
  PrimaryOpcodeTable[0xC] = DispatchGroupC;
  PrimaryOpcodeTable[0xD] = MovLongLoadPcRelative;
  PrimaryOpcodeTable[0xE] = MovImmediate;
  PrimaryOpcodeTable[0xF] = DispatchGroupF;

  FillTable("Group0", Group0Table, Group0Patterns);
  FillTable("Group2", Group2Table, Group2Patterns);
  FillTable("Group3", Group3Table, Group3Patterns);
  FillTable("Group4", Group4Table, Group4Patterns);
  FillTable("Group6", Group6Table, Group6Patterns);
  FillTable("Group8", Group8Table, Group8Patterns);
  FillTable("GroupC", GroupCTable, GroupCPatterns);
  FillTable("GroupF", GroupFTable, GroupFPatterns);
  FillTable("FpuGroupD", FpuGroupDTable, FpuGroupDPatterns);
  FillTable("FpuGroupFD", FpuGroupFDTable, FpuGroupFDPatterns);

  for (uint32_t opcode = 0; opcode < 65536; ++opcode) {
    OpcodeHandler h = DecodeThroughTree(uint16_t(opcode));
    FlatOpcodeTable[opcode] = h;
    for (OpcodeHandler illegal : SlotIllegalHandlers)
      if (h == illegal) h = nullptr;
    SlotOpcodeTable[opcode] = h;
  }
}

OpcodeHandler DecodeThroughTree(uint16_t opcode) {
  OpcodeHandler h = PrimaryOpcodeTable[opcode >> 12];
  if (h == DispatchGroup0) return Group0Table[opcode & 0xFF];
  if (h == DispatchGroup2) return Group2Table[opcode & 0xF];
  if (h == DispatchGroup3) return Group3Table[opcode & 0xF];
  if (h == DispatchGroup4) return Group4Table[opcode & 0xFF];
  if (h == DispatchGroup6) return Group6Table[opcode & 0xF];
  if (h == DispatchGroup8) return Group8Table[(opcode >> 8) & 0xF];
  if (h == DispatchGroupC) return GroupCTable[(opcode >> 8) & 0xF];
  if (h == DispatchGroupF) {
    h = GroupFTable[opcode & 0xF];
    if (h != DispatchFpuGroupD) return h;
    h = FpuGroupDTable[(opcode >> 4) & 0xF];
    if (h != DispatchFpuGroupFD) return h;
    return FpuGroupFDTable[(opcode >> 8) & 0xF];
  }
  return h;
}
