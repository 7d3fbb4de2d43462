// The decode tree and the dispatch of one instruction.
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"
#include "machine/memory.h"

struct BlockOp;
// Every handler executes the instruction `op` with `r` the active bank's R0-R15.
using OpcodeHandler = void (*)(const BlockOp* op, uint32_t* r);

// One decoded instruction: the word, its register fields (bits 11-8 and 7-4), and in a
// decoded block the handler that runs it and goes on to the next (machine/block_cache.h).
struct BlockOp {
  OpcodeHandler Handler;
  uint32_t Opcode;
  uint8_t N, M;
  // A delayed branch whose slot is decoded too: the next op, with the slot table's
  // handler, which the branch runs itself.
  uint8_t SlotFollows;
};

inline BlockOp DecodedOp(OpcodeHandler handler, uint32_t opcode) {
  return {handler, opcode, uint8_t((opcode >> 8) & 15), uint8_t((opcode >> 4) & 15), 0};
}

// Declares or defines the handler `name`.
#define KESTROVA_HANDLER(name) \
  void name([[maybe_unused]] const BlockOp* op, [[maybe_unused]] uint32_t* r)

// The active bank's R0-R15, as handlers take them.
inline uint32_t* ActiveBank() { return CpuState.R[CpuState.RB]; }

// The tree: the primary table by bits 15-12, its group tables below.
extern OpcodeHandler PrimaryOpcodeTable[16];
extern OpcodeHandler Group0Table[256];
extern OpcodeHandler Group2Table[16];
extern OpcodeHandler Group3Table[16];
extern OpcodeHandler Group4Table[256];
extern OpcodeHandler Group6Table[16];
extern OpcodeHandler Group8Table[16];
extern OpcodeHandler GroupCTable[16];
extern OpcodeHandler GroupFTable[16];
extern OpcodeHandler FpuGroupDTable[16];
extern OpcodeHandler FpuGroupFDTable[16];

// One entry per instruction word, derived from the tree.
extern OpcodeHandler FlatOpcodeTable[65536];

// The flat table as a delay slot sees it: null for the words the SH-4 does not allow in
// a slot (JMP, JSR, BRA, BRAF, BSR, BSRF, RTS, RTE, BT, BF, BT/S, BF/S, TRAPA, LDC Rm,SR,
// LDC.L @Rm+,SR), the flat table's handler for every other word.
extern OpcodeHandler SlotOpcodeTable[65536];

// Fills the tree from the instruction list (cpu/instruction_list.h) and derives the flat
// tables. Idempotent.
void BuildDecodeTables();
// The handler the tree assigns to `opcode` (walks the tables; for tests and checks).
OpcodeHandler DecodeThroughTree(uint16_t opcode);

inline void ExecuteCurrentInstruction() {
  uint32_t opcode = FetchWord(CpuState.PC);
  CpuState.CurrentOpcode = opcode;
  const BlockOp op = DecodedOp(nullptr, opcode);
  FlatOpcodeTable[opcode](&op, ActiveBank());
}

// The slot of a branch run step by step: fetched, slot-illegal words refused.
[[gnu::noinline]] bool ExecuteFetchedDelaySlot(uint32_t* r);

// Runs the instruction at PC + 2 while PC still holds the branch's address, for the
// branch `op` (r: its bank). A branch in the slot would run itself again from there, so
// slot-illegal words go to SlotIllegalInstruction instead; its result is returned (true:
// go on with the branch).
inline bool ExecuteDelaySlot(const BlockOp* op, uint32_t* r) {
  if (!op->SlotFollows) return ExecuteFetchedDelaySlot(r);
  const BlockOp* slot = op + 1;
  CpuState.CurrentOpcode = slot->Opcode;
  slot->Handler(slot, r);
  return true;
}
