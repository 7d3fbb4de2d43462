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

// Fills the tree from its pattern lists and derives the flat table. Idempotent.
void BuildDecodeTables();
// The handler the tree assigns to `opcode` (walks the tables; for tests and checks).
OpcodeHandler DecodeThroughTree(uint16_t opcode);

inline void ExecuteCurrentInstruction() {
  CpuState.CurrentOpcode = FetchWord(CpuState.PC);
  FlatOpcodeTable[CpuState.CurrentOpcode]();
}

// Runs the instruction at PC + 2 while PC still holds the branch's address.
inline void ExecuteDelaySlot() {
  CpuState.CurrentOpcode = FetchWord(CpuState.PC + 2);
  FlatOpcodeTable[CpuState.CurrentOpcode]();
}

// The handler of every word the tree does not assign.
void UnhandledInstruction();
