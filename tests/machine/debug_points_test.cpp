// The breakpoint and watchpoint sets: their limits, the run loop's stop at a set
// address, and watch hits reported after the access with address, size and values.
#include "machine/debug_points.h"

#include <gtest/gtest.h>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kBase = 0x8C010000;
constexpr uint32_t kData = 0x8C020000;
// MOV #42,R0; MOV.L @(1,PC),R1; JMP @R1; NOP; .long 0xAC00E0B2
const std::initializer_list<uint16_t> kExitWith42 = {0xE02A, 0xD101, 0x412B,
                                                     0x0009, 0xE0B2, 0xAC00};
// MOV.L @(2,PC),R2 (R2 = kData); MOV #5,R1; MOV.L R1,@R2; MOV.L @R2,R3; BRA .; NOP; .long kData
const std::initializer_list<uint16_t> kWriteThenRead = {0xD202, 0xE105, 0x2212, 0x6322,
                                                        0xAFFE, 0x0009, 0x0000, 0x8C02};
// Each instruction takes two bytes, so the store is the third word, at kBase + 4, and the load the
// fourth, at kBase + 6.
constexpr uint32_t kWritePc = kBase + 4, kReadPc = kBase + 6;

// Both sets are global and outlive a test, so TearDown empties them, after StopEmulation has ended
// a run that could still consult them. The 0x12345678 that SetUp puts at kData is the old value a
// hit on the program's store must report.
class DebugPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    WriteLongWord(kData, 0x12345678);
  }
  void TearDown() override {
    StopEmulation(false);
    ClearBreakpointSet();
    ClearWatchpointSet();
  }
};

// Adding from the highest address down makes each new entry belong in front of the others, so the
// ascending order checked below has to come from the set itself. A duplicate returns 1 even when
// the set is full, and leaves the count alone.
TEST_F(DebugPoints, BreakpointSetKeepsAddressesSortedUpToItsCapacity) {
  for (int i = BreakpointSetCapacity - 1; i >= 0; --i)
    ASSERT_EQ(AddBreakpoint(kBase + 2 * uint32_t(i)), 1);
  EXPECT_EQ(AddBreakpoint(kBase + 2 * BreakpointSetCapacity), 0);  // full
  EXPECT_EQ(AddBreakpoint(kBase), 1);                              // already there
  ASSERT_EQ(BreakpointSetCount, uint32_t(BreakpointSetCapacity));
  for (int i = 1; i < BreakpointSetCapacity; ++i)
    ASSERT_LT(BreakpointSetAddresses()[i - 1], BreakpointSetAddresses()[i]);
  EXPECT_TRUE(BreakpointSetContains(kBase + 6));
  // The odd address falls between the entries kBase + 6 and kBase + 8, so the lookup must match
  // exactly and not settle for a neighbour.
  EXPECT_FALSE(BreakpointSetContains(kBase + 7));
  EXPECT_EQ(RemoveBreakpoint(kBase + 6), 1);
  EXPECT_EQ(RemoveBreakpoint(kBase + 6), 0);
  EXPECT_FALSE(BreakpointSetContains(kBase + 6));
  EXPECT_GE(BreakpointSetCapacity, 64);
}

// The run executes the two moves and stops with PC still on the JMP at kBase + 4. An entry
// survives its own hit, so a run that starts on one must execute that instruction first, or it
// could never get past it.
TEST_F(DebugPoints, RunStopsBeforeASetAddressWhichStaysSet) {
  LoadProgram(kBase, kExitWith42);
  AddBreakpoint(kBase + 4);
  AddBreakpoint(kBase + 0x100);
  EXPECT_FALSE(RunUntilProgramExit(1000));
  EXPECT_EQ(LastStopReason.load(), StopReason::BreakpointSet);
  EXPECT_EQ(CpuState.PC, kBase + 4);
  EXPECT_EQ(CpuState.R[CpuState.RB][1], ProgramExitAddress);  // the two before ran
  EXPECT_TRUE(DebugListContains("Breakpoint hit at 0x8C010004"));
  EXPECT_TRUE(BreakpointSetContains(kBase + 4));
  // Started at the set address, the thread executes it and goes on.
  EXPECT_TRUE(RunUntilProgramExit(1000));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

TEST_F(DebugPoints, WatchSetHasItsCapacityAndRestoresTheFastBus) {
  for (int i = 0; i < WatchpointSetCapacity; ++i)
    ASSERT_EQ(AddWatchpoint(kData + 4 * uint32_t(i), 4, WatchWrite), 1);
  EXPECT_EQ(AddWatchpoint(kData + 0x1000, 4, WatchWrite), 0);
  EXPECT_EQ(AddWatchpoint(kData, 4, WatchWrite), 1);  // the same one
  EXPECT_EQ(AddWatchpoint(kData, 0, WatchRead), 0);
  EXPECT_GE(WatchpointSetCapacity, 16);
  // With a limit of 0 no offset qualifies for the fast path, so long-word accesses go the slow
  // way, where watches are seen.
  EXPECT_EQ(BusFastLimit.Long, 0u);
  EXPECT_EQ(RemoveWatchpoint(kData, 4, WatchRead), 0);  // kind differs
  EXPECT_EQ(RemoveWatchpoint(kData, 4, WatchWrite), 1);
  ClearWatchpointSet();
  // A limit is the first offset at which an access of that size no longer fits: the last long word
  // starts at SystemRamSize - 4, so its limit is SystemRamSize - 3.
  EXPECT_EQ(BusFastLimit.Byte, SystemRamSize);
  EXPECT_EQ(BusFastLimit.Word, SystemRamSize - 1);
  EXPECT_EQ(BusFastLimit.Long, SystemRamSize - 3);
}

// Address, Length and Kind describe the watch to set; the fields from Write on are what the hit
// must report. A null Line skips the check of the debug list.
struct WatchCase {
  const char* Name;
  uint32_t Address, Length;
  WatchKind Kind;
  bool Write;
  uint32_t HitPc, OldValue, NewValue;
  const char* Line;
};

TEST_F(DebugPoints, WatchStopsAfterTheAccessAndReportsIt) {
  const WatchCase cases[] = {
      {"write", kData, 4, WatchWrite, true, kWritePc, 0x12345678, 5,
       "Watchpoint (write 0x8C020000) hit by 0x8C010004: write of 4 bytes at 0x8C020000, old "
       "0x12345678, new 0x5"},
      {"read skips the write", kData, 4, WatchRead, false, kReadPc, 5, 5,
       "Watchpoint (read 0x8C020000) hit by 0x8C010006: read of 4 bytes at 0x8C020000, old 0x5, "
       "new 0x5"},
      {"access sees the write", kData, 4, WatchAccess, true, kWritePc, 0x12345678, 5, nullptr},
      {"a byte inside the long word", kData + 2, 1, WatchWrite, true, kWritePc, 0x12345678, 5,
       nullptr},
      {"the uncached view of the same RAM", 0xAC020000, 4, WatchWrite, true, kWritePc, 0x12345678,
       5, nullptr},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one test, so each needs its own SetUp: the store of the case before left 5
    // at kData, and the old value would be wrong.
    SetUp();
    LoadProgram(kBase, kWriteThenRead);
    ASSERT_EQ(AddWatchpoint(c.Address, c.Length, c.Kind), 1);
    EXPECT_FALSE(RunUntilProgramExit(1000));
    EXPECT_EQ(LastStopReason.load(), StopReason::Watchpoint);
    EXPECT_EQ(CpuState.PC, c.HitPc + 2);  // after the instruction that made the access
    const WatchHitRecord& hit = LastWatchHit;
    EXPECT_EQ(hit.WatchAddress, c.Address);
    EXPECT_EQ(hit.Write, c.Write);
    // The record keeps the watch and the access apart: a one-byte watch at kData + 2 or one at
    // 0xAC020000 still reports the program's own four-byte access at kData.
    EXPECT_EQ(hit.Address, kData);
    EXPECT_EQ(hit.Size, 4u);
    EXPECT_EQ(hit.OldValue, c.OldValue);
    EXPECT_EQ(hit.NewValue, c.NewValue);
    EXPECT_EQ(hit.Pc, c.HitPc);
    if (c.Line) {
      EXPECT_TRUE(DebugListContains(c.Line));
    }
    TearDown();
  }
}

TEST_F(DebugPoints, FetchesOtherAddressesAndOutsideReadsPassUnseen) {
  LoadProgram(kBase, kWriteThenRead);
  // Eight bytes cover the first four instructions but not the literal at kBase + 12, which the
  // first one reads as data and which would count as a hit.
  AddWatchpoint(kBase, 8, WatchAccess);      // the code: fetched only
  AddWatchpoint(kData + 4, 4, WatchAccess);  // next to the data
  EXPECT_EQ(ReadLongWord(kData + 4), 0u);    // not on an executing thread
  EXPECT_EQ(StepAttention & AttentionWatchpoint, 0u);
  EXPECT_FALSE(RunUntilProgramExit(1000));
  // Reaching the step limit in the closing branch loop shows that neither watch stopped the run.
  EXPECT_EQ(LastStopReason.load(), StopReason::StepLimit);
  EXPECT_EQ(ReadLongWord(kData), 5u);  // the slow path still reads and writes RAM
}

// PerformCpuStep returns true for the step whose access hit, here the third, the store. The
// attention flag is clear again afterwards, and the fourth step only reads, which a write watch
// ignores.
TEST_F(DebugPoints, DebuggerStepReportsAWatchHit) {
  LoadProgram(kBase, kWriteThenRead);
  AddWatchpoint(kData, 4, WatchWrite);
  EXPECT_FALSE(PerformCpuStep());
  EXPECT_FALSE(PerformCpuStep());
  EXPECT_TRUE(PerformCpuStep());
  EXPECT_EQ(CpuState.PC, kReadPc);
  EXPECT_EQ(LastWatchHit.NewValue, 5u);
  EXPECT_EQ(StepAttention & AttentionWatchpoint, 0u);
  EXPECT_FALSE(PerformCpuStep());
}

}  // namespace
