#include "machine/block_cache.h"

#include <cstring>

#include "cpu/handlers.h"
#include "machine/debug_points.h"
#include "machine/run_loop.h"

uint8_t CodeLineMarks[CodeLineCount];
uint32_t CodeLineGeneration[CodeLineCount + 1];

namespace {

// The empty table entry: its line is the spare one whose generation stays 0, so it
// matches no PC and the lookup needs no null test.
DecodedBlock s_noBlock{1, 1, CodeLineCount, 0, nullptr};

constexpr uint32_t kBlockPoolSize = 1u << 16;
constexpr uint32_t kOpPoolSize = 1u << 19;
DecodedBlock s_blockPool[kBlockPoolSize];
BlockOp s_opPool[kOpPoolSize];
uint32_t s_blocksUsed = 0;
uint32_t s_opsUsed = 0;
bool s_tableReady = false;

// The handlers after which a block ends: they set PC themselves, or change SR (and with
// it the register bank, which the loop syncs between steps).
bool EndsBlock(OpcodeHandler h) {
  static const OpcodeHandler kEnders[] = {Bt,  Bf,  Bra, Bsr,   Braf,  Bsrf,  Jmp,    Jsr,
                                          Rts, Rte, BtS, BfS,   Trapa, LdcSr, LdcLSr, Sleep,
                                          UnhandledInstruction};
  for (OpcodeHandler e : kEnders)
    if (h == e) return true;
  return false;
}

}  // namespace

DecodedBlock* BlockTable[kBlockTableSize];

void FlushDecodedBlocks() {
  for (DecodedBlock*& b : BlockTable) b = &s_noBlock;
  for (uint32_t line = 0; line < CodeLineCount; ++line) {
    if (CodeLineMarks[line]) ++CodeLineGeneration[line];
    CodeLineMarks[line] = 0;
  }
  s_blocksUsed = s_opsUsed = 0;
  s_tableReady = true;
}

std::atomic<bool> BlockFlushRequested{false};

void SystemRamWritten(uint32_t offset, uint32_t size) {
  if (size == 0 || offset >= SystemRamSize) return;
  if (!OnEmulationThread() && EmulationRunning.load(std::memory_order_acquire)) {
    BlockFlushRequested.store(true, std::memory_order_release);
    return;
  }
  uint32_t last = (offset + (size > SystemRamSize - offset ? SystemRamSize - offset : size) - 1) >>
                  CodeLineShift;
  for (uint32_t line = offset >> CodeLineShift; line <= last; ++line)
    if (CodeLineMarks[line]) CodeLineWritten(line);
}

void CodeLineWritten(uint32_t line) {
  CodeLineMarks[line] = 0;
  ++CodeLineGeneration[line];
  StepAttention |= AttentionCode;  // the running block may hold the old words
}

const DecodedBlock* DecodeBlock(uint32_t pc, bool breakpointSet) {
  uint32_t offset = SystemRamOffset(pc);
  // Those addresses and the set's are checked by the per-step path.
  if (offset >= SystemRamSize || (pc & 1) || pc == BiosCallAddress || pc == ProgramExitAddress ||
      (breakpointSet && BreakpointSetContains(pc)))
    return nullptr;
  if (!s_tableReady || s_blocksUsed == kBlockPoolSize || s_opsUsed + kMaxBlockLength > kOpPoolSize)
    FlushDecodedBlocks();
  const uint32_t line = offset >> CodeLineShift;
  BlockOp* ops = s_opPool + s_opsUsed;
  uint32_t count = 0;
  for (;;) {
    uint32_t at = offset + 2 * count;
    uint16_t opcode;
    std::memcpy(&opcode, MachineMemory.SystemRam + at, 2);
    OpcodeHandler handler = FlatOpcodeTable[opcode];
    ops[count] = {handler, opcode};
    ++count;
    if (EndsBlock(handler) || count == kMaxBlockLength) break;
    uint32_t next = pc + 2 * count;
    if (((at + 2) >> CodeLineShift) != line || next == BiosCallAddress ||
        next == ProgramExitAddress || (breakpointSet && BreakpointSetContains(next)))
      break;
  }
  s_opsUsed += count;
  DecodedBlock* b = &s_blockPool[s_blocksUsed++];
  *b = {pc, CodeLineGeneration[line], line, count, ops};
  CodeLineMarks[line] = 1;
  BlockTable[(pc >> 1) & (kBlockTableSize - 1)] = b;
  return b;
}
