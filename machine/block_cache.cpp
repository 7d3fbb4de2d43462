#include "machine/block_cache.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>
#include <initializer_list>

#include "cpu/handlers.h"
#include "machine/debug_points.h"
#include "machine/run_loop.h"

uint8_t CodeLineMarks[CodeLineCount];
uint8_t CodeChunkMarks[CodeChunkCount];
uint32_t CodeLineGeneration[CodeLineCount + 1];

namespace {

// The handler of an op in a block: the instruction, then, unless it needs the loop's
// attention, the step is counted and the next op runs (a tail call; without one, a chain
// is at most kMaxBlockLength calls deep).
template <OpcodeHandler kHandler>
void Threaded(const BlockOp* op, uint32_t* r) {
  kHandler(op, r);
  if (StepAttention) [[unlikely]] {
    CpuState.CurrentOpcode = op->Opcode;
    LoopSteps += uint64_t(op - RunningOps);  // the steps before this one
    return;
  }
  return op[1].Handler(op + 1, r);
}

// The last op of a run: the instruction, and back to the loop, which counts its step.
// CurrentOpcode is set as the per-step path sets it: the word, then the slot's when a
// branch runs its slot.
template <OpcodeHandler kHandler>
void ThreadedLast(const BlockOp* op, uint32_t* r) {
  CpuState.CurrentOpcode = op->Opcode;
  kHandler(op, r);
  if (StepAttention) [[unlikely]]
    LoopSteps += uint64_t(op - RunningOps);  // the steps before this one
}

struct ThreadedHandler {
  OpcodeHandler Handler, Threaded, Last;
};
const ThreadedHandler kThreadedHandlers[] = {
#define INSTRUCTION(bits, handler, ...) {handler, Threaded<handler>, ThreadedLast<handler>},
#include "cpu/instruction_list.h"
#undef INSTRUCTION
    {UnhandledInstruction, Threaded<UnhandledInstruction>, ThreadedLast<UnhandledInstruction>},
};

// What the decoder needs of a word: its threaded handlers, whether it ends a block, and
// whether it has a delay slot. Found when the word is first decoded.
struct WordInfo {
  OpcodeHandler Threaded, Last;
  bool EndsBlock, HasDelaySlot, ChangesBank;
};
WordInfo s_wordInfo[65536];

bool AnyOf(OpcodeHandler h, std::initializer_list<OpcodeHandler> list) {
  for (OpcodeHandler e : list)
    if (h == e) return true;
  return false;
}

const WordInfo& InfoOfWord(uint32_t opcode) {
  WordInfo& info = s_wordInfo[opcode];
  if (info.Threaded) return info;
  // The list sorted by handler once, then searched by halves.
  static const std::vector<ThreadedHandler> sorted = [] {
    std::vector<ThreadedHandler> v(std::begin(kThreadedHandlers), std::end(kThreadedHandlers));
    std::sort(v.begin(), v.end(), [](const ThreadedHandler& a, const ThreadedHandler& b) {
      return std::less<OpcodeHandler>()(a.Handler, b.Handler);
    });
    return v;
  }();
  OpcodeHandler h = FlatOpcodeTable[opcode];
  auto e = std::lower_bound(sorted.begin(), sorted.end(), h,
                            [](const ThreadedHandler& a, OpcodeHandler b) {
                              return std::less<OpcodeHandler>()(a.Handler, b);
                            });
  if (e == sorted.end() || e->Handler != h) return info;  // not in the list: no block
  // The words a slot may not hold set PC themselves or change SR (and with it the bank,
  // which the loop syncs between steps); SLEEP and an unhandled word stop the run too.
  info = {e->Threaded, e->Last, !SlotOpcodeTable[opcode] || AnyOf(h, {Sleep, UnhandledInstruction}),
          AnyOf(h, {Bra, Bsr, Braf, Bsrf, Jmp, Jsr, Rts, Rte, BtS, BfS}),
          AnyOf(h, {LdcSr, LdcLSr, Rte, Trapa})};
  return info;
}

// The empty table entry: its line is the spare one whose generation stays 0, so it
// matches no PC and the lookup needs no null test.
DecodedBlock s_noBlock{1, 1, CodeLineCount, 0, 0, nullptr};

constexpr uint32_t kBlockPoolSize = 1u << 16;
constexpr uint32_t kOpPoolSize = 1u << 19;
DecodedBlock s_blockPool[kBlockPoolSize];
BlockOp s_opPool[kOpPoolSize];
uint32_t s_blocksUsed = 0;
uint32_t s_opsUsed = 0;

// Unmarks a code line and its chunks; its blocks no longer match.
void DropLine(uint32_t line) {
  constexpr uint32_t kChunks = 1u << (CodeLineShift - CodeChunkShift);
  CodeLineMarks[line] = 0;
  std::memset(CodeChunkMarks + line * kChunks, 0, kChunks);
  ++CodeLineGeneration[line];
}

// Where a block may not go on: the per-step path checks these addresses first.
bool CheckedStepByStep(uint32_t pc, uint32_t breakpoint, bool breakpointSet) {
  return pc == BiosCallAddress || pc == ProgramExitAddress || pc == breakpoint ||
         (breakpointSet && BreakpointSetContains(pc));
}

}  // namespace

DecodedBlock* BlockTable[kBlockTableSize];
const BlockOp* RunningOps = nullptr;
uint32_t RunningPc = 0;

OpcodeHandler LastHandlerOf(uint32_t opcode) { return InfoOfWord(opcode).Last; }

void FlushDecodedBlocks() {
  for (DecodedBlock*& b : BlockTable) b = &s_noBlock;
  for (uint32_t line = 0; line < CodeLineCount; ++line)
    if (CodeLineMarks[line]) DropLine(line);
  s_blocksUsed = s_opsUsed = 0;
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
  DropLine(line);
  StepAttention |= AttentionCode;  // the running block may hold the old words
}

const DecodedBlock* DecodeBlock(uint32_t pc, bool breakpointSet) {
  uint32_t offset = SystemRamOffset(pc);
  const uint32_t breakpoint = BreakpointAddress.load(std::memory_order_relaxed);
  if (offset >= SystemRamSize || (pc & 1) || CheckedStepByStep(pc, breakpoint, breakpointSet))
    return nullptr;
  if (s_blocksUsed == kBlockPoolSize || s_opsUsed + kMaxBlockLength + 1 > kOpPoolSize)
    FlushDecodedBlocks();
  const uint32_t line = offset >> CodeLineShift;
  BlockOp* ops = s_opPool + s_opsUsed;
  uint32_t count = 0;
  for (;;) {
    uint32_t at = offset + 2 * count;
    uint16_t opcode;
    std::memcpy(&opcode, MachineMemory.SystemRam + at, 2);
    const WordInfo& info = InfoOfWord(opcode);
    if (!info.Threaded) {  // a handler outside the list: the per-step path runs it
      if (count == 0) return nullptr;
      break;
    }
    ops[count] = DecodedOp(info.Threaded, opcode);
    ++count;
    if (info.EndsBlock) {
      // The slot goes with its branch while it lies in the same code line (a store there
      // drops both) and may stand in a slot.
      if (info.HasDelaySlot && ((at + 2) >> CodeLineShift) == line) {
        uint16_t slotWord;
        std::memcpy(&slotWord, MachineMemory.SystemRam + at + 2, 2);
        if (SlotOpcodeTable[slotWord]) {
          ops[count - 1].SlotFollows = 1;
          ops[count] = DecodedOp(SlotOpcodeTable[slotWord], slotWord);
          ++s_opsUsed;  // beyond the count of steps
        }
      }
      break;
    }
    if (count == kMaxBlockLength) break;
    if (((at + 2) >> CodeLineShift) != line ||
        CheckedStepByStep(pc + 2 * count, breakpoint, breakpointSet))
      break;
  }
  const WordInfo& last = InfoOfWord(ops[count - 1].Opcode);
  ops[count - 1].Handler = last.Last;
  s_opsUsed += count;
  DecodedBlock* b = &s_blockPool[s_blocksUsed++];
  *b = {pc, CodeLineGeneration[line], line, uint16_t(count), uint8_t(last.ChangesBank), ops};
  CodeLineMarks[line] = 1;
  uint32_t end = offset + 2 * (count + ops[count - 1].SlotFollows) - 1;
  for (uint32_t chunk = offset >> CodeChunkShift; chunk <= end >> CodeChunkShift; ++chunk)
    CodeChunkMarks[chunk] = 1;
  BlockTable[(pc >> 1) & (kBlockTableSize - 1)] = b;
  return b;
}
