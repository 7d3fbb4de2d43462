// The decode tree and the dispatch of one instruction.
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"
#include "machine/memory.h"

using OpcodeHandler = void (*)();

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
  CpuState.CurrentOpcode = FetchWord(CpuState.PC);
  FlatOpcodeTable[CpuState.CurrentOpcode]();
}

// Runs the instruction at PC + 2 while PC still holds the branch's address. A branch in
// the slot would run itself again from there, so slot-illegal words go to
// SlotIllegalInstruction instead; its result is returned (true: go on with the branch).
inline bool ExecuteDelaySlot() {
  uint32_t branch = CpuState.PC;
  uint32_t opcode = FetchWord(branch + 2);
  OpcodeHandler handler = SlotOpcodeTable[opcode];
  if (!handler) [[unlikely]]
    return SlotIllegalInstruction(branch, uint16_t(opcode));
  CpuState.CurrentOpcode = opcode;
  handler();
  return true;
}
