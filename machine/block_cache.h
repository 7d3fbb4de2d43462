// Decoded blocks: straight runs of instructions in system RAM, decoded once, so that the
// run loop fetches nothing and makes its checks once per block instead of once per step.
// A block ends after a branch or an instruction that changes SR, at the end of its code
// line, before the BIOS-call and exit addresses and before a set breakpoint, or at
// kMaxBlockLength. Stores into a code line drop the blocks decoded from it (memory.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "cpu/decode.h"
#include "machine/memory.h"

struct DecodedBlock {
  uint32_t Pc;
  uint32_t Generation;  // of its code line when it was decoded
  uint32_t Line;        // code line (system RAM offset >> CodeLineShift)
  uint16_t Count;       // instructions, 1..kMaxBlockLength
  uint8_t ChangesBank;  // the last instruction may change SR.RB
  // Count instructions (and a branch's decoded slot after them). Each op's handler runs
  // its instruction and, unless it left StepAttention set, goes on to the next op by a
  // tail call; the last op's returns to the loop, which counts the steps. An op that
  // leaves StepAttention set counts the steps before it and returns.
  const BlockOp* Ops;
};

constexpr uint32_t kMaxBlockLength = 64;
constexpr uint32_t kBlockTableSize = 1u << 16;  // by PC / 2

extern DecodedBlock* BlockTable[kBlockTableSize];
// The run of ops the loop is in (null outside one) and the address of its first op.
extern const BlockOp* RunningOps;
extern uint32_t RunningPc;
// Set by SystemRamWritten on another thread while the loop runs: the loop drops every
// block before its next one.
extern std::atomic<bool> BlockFlushRequested;

// The handler that ends a run with the instruction `opcode` (the loop counts its step).
OpcodeHandler LastHandlerOf(uint32_t opcode);

// Drops every decoded block (a thread starts, or memory changed behind the CPU's back).
// The table is empty, not valid, until the first call.
void FlushDecodedBlocks();
// Decodes the block at `pc` and enters it in the table; null when PC is not in system
// RAM, is odd, or is the BIOS-call or the exit address, the breakpoint, or (with
// `breakpointSet`) an address of the breakpoint set: those take the per-step path. A
// block also ends before any of those addresses. A new breakpoint drops every block
// (SetBreakpointAddress).
const DecodedBlock* DecodeBlock(uint32_t pc, bool breakpointSet);

// The block at `pc`: the table's when it is still valid, otherwise decoded afresh.
inline const DecodedBlock* FindBlock(uint32_t pc, bool breakpointSet) {
  const DecodedBlock* b = BlockTable[(pc >> 1) & (kBlockTableSize - 1)];
  if (b->Pc == pc && b->Generation == CodeLineGeneration[b->Line]) [[likely]]
    return b;
  return DecodeBlock(pc, breakpointSet);
}
