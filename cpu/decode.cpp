#include "cpu/decode.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

// One entry of the instruction list, as the decoder reads it.
struct Pattern {
  const char* Bits;
  OpcodeHandler Handler;
};

const Pattern kInstructions[] = {
#define INSTRUCTION(bits, handler, ...) {bits, handler},
#include "cpu/instruction_list.h"
#undef INSTRUCTION
};

// The handlers of the slot-illegal words.
const OpcodeHandler kSlotIllegalHandlers[] = {Jmp, Jsr, Bra, Braf, Bsr,   Bsrf,  Rts,   Rte,
                                              Bt,  Bf,  BtS, BfS,  Trapa, LdcSr, LdcLSr};

KESTROVA_HANDLER(DispatchGroup0) { Group0Table[op->Opcode & 0xFF](op, r); }
KESTROVA_HANDLER(DispatchGroup2) { Group2Table[op->Opcode & 0xF](op, r); }
KESTROVA_HANDLER(DispatchGroup3) { Group3Table[op->Opcode & 0xF](op, r); }
KESTROVA_HANDLER(DispatchGroup4) { Group4Table[op->Opcode & 0xFF](op, r); }
KESTROVA_HANDLER(DispatchGroup6) { Group6Table[op->Opcode & 0xF](op, r); }
KESTROVA_HANDLER(DispatchGroup8) { Group8Table[(op->Opcode >> 8) & 0xF](op, r); }
KESTROVA_HANDLER(DispatchGroupC) { GroupCTable[(op->Opcode >> 8) & 0xF](op, r); }
KESTROVA_HANDLER(DispatchGroupF) { GroupFTable[op->Opcode & 0xF](op, r); }
KESTROVA_HANDLER(DispatchFpuGroupD) { FpuGroupDTable[(op->Opcode >> 4) & 0xF](op, r); }
KESTROVA_HANDLER(DispatchFpuGroupFD) { FpuGroupFDTable[(op->Opcode >> 8) & 0xF](op, r); }

// A table of the tree: the fixed bits of the words that reach it (Route), and the bits
// that index it (IndexMask << IndexShift).
struct TreeTable {
  const char* Name;
  OpcodeHandler* Slots;
  uint16_t RouteMask, RouteValue;
  unsigned IndexShift, IndexMask;
};

const TreeTable kTree[] = {
    {"Primary", PrimaryOpcodeTable, 0x0000, 0x0000, 12, 0xF},
    {"Group0", Group0Table, 0xF000, 0x0000, 0, 0xFF},
    {"Group2", Group2Table, 0xF000, 0x2000, 0, 0xF},
    {"Group3", Group3Table, 0xF000, 0x3000, 0, 0xF},
    {"Group4", Group4Table, 0xF000, 0x4000, 0, 0xFF},
    {"Group6", Group6Table, 0xF000, 0x6000, 0, 0xF},
    {"Group8", Group8Table, 0xF000, 0x8000, 8, 0xF},
    {"GroupC", GroupCTable, 0xF000, 0xC000, 8, 0xF},
    {"GroupF", GroupFTable, 0xF000, 0xF000, 0, 0xF},
    {"FpuGroupD", FpuGroupDTable, 0xF00F, 0xF00D, 4, 0xF},
    {"FpuGroupFD", FpuGroupFDTable, 0xF0FF, 0xF0FD, 8, 0xF},
};

// The links between the tables: the slots that hand a word on to a table below.
struct TreeLink {
  OpcodeHandler* Table;
  unsigned Index;
  OpcodeHandler Dispatch;
};

const TreeLink kLinks[] = {
    {PrimaryOpcodeTable, 0x0, DispatchGroup0}, {PrimaryOpcodeTable, 0x2, DispatchGroup2},
    {PrimaryOpcodeTable, 0x3, DispatchGroup3}, {PrimaryOpcodeTable, 0x4, DispatchGroup4},
    {PrimaryOpcodeTable, 0x6, DispatchGroup6}, {PrimaryOpcodeTable, 0x8, DispatchGroup8},
    {PrimaryOpcodeTable, 0xC, DispatchGroupC}, {PrimaryOpcodeTable, 0xF, DispatchGroupF},
    {GroupFTable, 0xD, DispatchFpuGroupD},     {FpuGroupDTable, 0xF, DispatchFpuGroupFD},
};

[[noreturn]] void DecodeTableFault(const char* table, unsigned index, const char* bits) {
  std::fprintf(stderr, "decode table %s: slot %u: %s\n", table, index, bits);
  std::abort();
}

// The bits of a pattern that must be 1 (value) and that must match at all (mask).
void FixedBits(const char* bits, uint16_t& mask, uint16_t& value) {
  mask = value = 0;
  if (std::strlen(bits) != 16) DecodeTableFault("-", 0, bits);
  for (unsigned b = 0; b < 16; ++b) {
    uint16_t bit = uint16_t(0x8000u >> b);
    if (bits[b] == '0' || bits[b] == '1') mask |= bit;
    if (bits[b] == '1') value |= bit;
  }
}

// Places every entry of the list in the deepest table its fixed bits reach. An entry
// whose fixed bits lie outside that table's route and index, or that shares a slot with
// another entry or a link, stops the program: the list and the tree must agree.
void FillTree() {
  bool assigned[std::size(kTree)][256] = {};
  for (size_t t = 0; t < std::size(kTree); ++t)
    for (unsigned i = 0; i <= kTree[t].IndexMask; ++i) kTree[t].Slots[i] = UnhandledInstruction;
  for (const TreeLink& link : kLinks) {
    link.Table[link.Index] = link.Dispatch;
    for (size_t t = 0; t < std::size(kTree); ++t)
      if (kTree[t].Slots == link.Table) assigned[t][link.Index] = true;
  }
  for (const Pattern& p : kInstructions) {
    uint16_t mask, value;
    FixedBits(p.Bits, mask, value);
    size_t leaf = 0;
    for (size_t t = 1; t < std::size(kTree); ++t)
      if ((mask & kTree[t].RouteMask) == kTree[t].RouteMask &&
          (value & kTree[t].RouteMask) == kTree[t].RouteValue &&
          std::popcount(kTree[t].RouteMask) > std::popcount(kTree[leaf].RouteMask))
        leaf = t;
    const TreeTable& table = kTree[leaf];
    const unsigned indexMask = (mask >> table.IndexShift) & table.IndexMask;
    const unsigned indexValue = (value >> table.IndexShift) & table.IndexMask;
    if (mask & ~(table.RouteMask | table.IndexMask << table.IndexShift))
      DecodeTableFault(table.Name, 0, p.Bits);  // fixed bits the table cannot tell apart
    // The indexes with the fixed bits, in ascending order: the free bits count up.
    const unsigned free = table.IndexMask & ~indexMask;
    for (unsigned sub = 0;;) {
      const unsigned index = indexValue | sub;
      if (assigned[leaf][index]) DecodeTableFault(table.Name, index, p.Bits);  // overlap
      assigned[leaf][index] = true;
      table.Slots[index] = p.Handler;
      sub = (sub - free) & free;
      if (sub == 0) break;
    }
  }
}

// The handler a delay slot runs for a word whose flat handler is `h`.
OpcodeHandler SlotHandler(OpcodeHandler h) {
  for (OpcodeHandler illegal : kSlotIllegalHandlers)
    if (h == illegal) return nullptr;
  return h;
}

bool IsLink(OpcodeHandler h) {
  for (const TreeLink& link : kLinks)
    if (h == link.Dispatch) return true;
  return false;
}

// A group table with every handler but the links passed through `leaf`.
template <size_t N>
void MapTable(const OpcodeHandler (&table)[N], OpcodeHandler (*leaf)(OpcodeHandler),
              OpcodeHandler (&out)[N]) {
  for (size_t i = 0; i < N; ++i) out[i] = IsLink(table[i]) ? table[i] : leaf(table[i]);
}

// Repeats out[0, period) up to out[0, count); both are powers of two.
void Repeat(OpcodeHandler* out, size_t period, size_t count) {
  for (size_t done = period; done < count; done *= 2) std::memcpy(out + done, out, done * sizeof *out);
}

// Fills `flat` with what DecodeThroughTree gives for every word, each handler passed
// through `leaf`, a primary slot (4,096 words) at a time: a group indexed by the low
// bits repeats its table, one indexed by bits 11-8 is sixteen runs of one handler.
void Flatten(OpcodeHandler (*leaf)(OpcodeHandler), OpcodeHandler* flat) {
  constexpr size_t kGroupWords = 4096, kRun = 256;
  for (unsigned top = 0; top < 16; ++top) {
    OpcodeHandler* out = flat + top * kGroupWords;
    OpcodeHandler h = PrimaryOpcodeTable[top];
    if (h == DispatchGroup0 || h == DispatchGroup4) {
      auto& group = h == DispatchGroup0 ? Group0Table : Group4Table;
      for (size_t i = 0; i < 256; ++i) out[i] = leaf(group[i]);
      Repeat(out, 256, kGroupWords);
    } else if (h == DispatchGroup2 || h == DispatchGroup3 || h == DispatchGroup6) {
      auto& group = h == DispatchGroup2 ? Group2Table : h == DispatchGroup3 ? Group3Table : Group6Table;
      for (size_t i = 0; i < 16; ++i) out[i] = leaf(group[i]);
      Repeat(out, 16, kGroupWords);
    } else if (h == DispatchGroup8 || h == DispatchGroupC) {
      auto& group = h == DispatchGroup8 ? Group8Table : GroupCTable;
      for (size_t r = 0; r < 16; ++r) {
        OpcodeHandler* run = out + r * kRun;
        run[0] = leaf(group[r]);
        Repeat(run, 1, kRun);
      }
    } else if (h == DispatchGroupF) {
      // Bits 7-0 choose the handler, but for the words that reach FpuGroupFD by them,
      // where bits 11-8 do.
      OpcodeHandler groupF[16], fpuD[16];
      MapTable(GroupFTable, leaf, groupF);
      MapTable(FpuGroupDTable, leaf, fpuD);
      bool toFD[256];
      for (size_t b = 0; b < 256; ++b) {
        OpcodeHandler f = groupF[b & 0xF];
        if (f == DispatchFpuGroupD) f = fpuD[b >> 4];
        toFD[b] = f == DispatchFpuGroupFD;
        out[b] = f;
      }
      Repeat(out, 256, kGroupWords);
      for (size_t b = 0; b < 256; ++b)
        if (toFD[b])
          for (size_t r = 0; r < 16; ++r) out[r * kRun + b] = leaf(FpuGroupFDTable[r]);
    } else {
      out[0] = leaf(h);
      Repeat(out, 1, kGroupWords);
    }
  }
}

OpcodeHandler SameHandler(OpcodeHandler h) { return h; }

}  // namespace

void BuildDecodeTables() {
  FillTree();
  Flatten(SameHandler, FlatOpcodeTable);
  Flatten(SlotHandler, SlotOpcodeTable);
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

bool ExecuteFetchedDelaySlot(uint32_t* r) {
  uint32_t branch = CpuState.PC;
  uint32_t opcode = FetchWord(branch + 2);
  OpcodeHandler handler = SlotOpcodeTable[opcode];
  if (!handler) [[unlikely]]
    return SlotIllegalInstruction(branch, uint16_t(opcode));
  CpuState.CurrentOpcode = opcode;
  const BlockOp slot = DecodedOp(nullptr, opcode);
  handler(&slot, r);
  return true;
}
