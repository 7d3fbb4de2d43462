// The breakpoint and watchpoint sets: their limits, the run loop's stop at a set
// address, and watch hits reported after the access with address, size and values.
#include "machine/debug_points.h"

#include <gtest/gtest.h>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/run_loop.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t Base = 0x8C010000;
constexpr uint32_t Data = 0x8C020000;
// MOV #42,R0; MOV.L @(1,PC),R1; JMP @R1; NOP; .long 0xAC00E0B2
const std::initializer_list<uint16_t> ExitWith42 = {0xE02A, 0xD101, 0x412B, 0x0009, 0xE0B2, 0xAC00};
// MOV.L @(2,PC),R2 (R2 = Data); MOV #5,R1; MOV.L R1,@R2; MOV.L @R2,R3; BRA .; NOP; .long Data
const std::initializer_list<uint16_t> WriteThenRead = {0xD202, 0xE105, 0x2212, 0x6322,
                                                       0xAFFE, 0x0009, 0x0000, 0x8C02};
constexpr uint32_t WritePc = Base + 4, ReadPc = Base + 6;

class DebugPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    WriteLongWord(Data, 0x12345678);
  }
  void TearDown() override {
    StopEmulation(false);
    ClearBreakpointSet();
    ClearWatchpointSet();
  }
};

TEST_F(DebugPoints, BreakpointSetKeepsAddressesSortedUpToItsCapacity) {
  for (int i = BreakpointSetCapacity - 1; i >= 0; --i)
    ASSERT_EQ(AddBreakpoint(Base + 2 * uint32_t(i)), 1);
  EXPECT_EQ(AddBreakpoint(Base + 2 * BreakpointSetCapacity), 0);  // full
  EXPECT_EQ(AddBreakpoint(Base), 1);                              // already there
  ASSERT_EQ(BreakpointSetCount, uint32_t(BreakpointSetCapacity));
  for (int i = 1; i < BreakpointSetCapacity; ++i)
    ASSERT_LT(BreakpointSetAddresses()[i - 1], BreakpointSetAddresses()[i]);
  EXPECT_TRUE(BreakpointSetContains(Base + 6));
  EXPECT_FALSE(BreakpointSetContains(Base + 7));
  EXPECT_EQ(RemoveBreakpoint(Base + 6), 1);
  EXPECT_EQ(RemoveBreakpoint(Base + 6), 0);
  EXPECT_FALSE(BreakpointSetContains(Base + 6));
  EXPECT_GE(BreakpointSetCapacity, 64);
}

TEST_F(DebugPoints, RunStopsBeforeASetAddressWhichStaysSet) {
  LoadProgram(Base, ExitWith42);
  AddBreakpoint(Base + 4);
  AddBreakpoint(Base + 0x100);
  EXPECT_FALSE(RunUntilProgramExit(1000));
  EXPECT_EQ(LastStopReason.load(), StopReason::BreakpointSet);
  EXPECT_EQ(CpuState.PC, Base + 4);
  EXPECT_EQ(CpuState.R[CpuState.RB][1], ProgramExitAddress);  // the two before ran
  EXPECT_TRUE(DebugListContains("Breakpoint hit at 0x8C010004"));
  EXPECT_TRUE(BreakpointSetContains(Base + 4));
  // Started at the set address, the thread executes it and goes on.
  EXPECT_TRUE(RunUntilProgramExit(1000));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

TEST_F(DebugPoints, WatchSetHasItsCapacityAndRestoresTheFastBus) {
  for (int i = 0; i < WatchpointSetCapacity; ++i)
    ASSERT_EQ(AddWatchpoint(Data + 4 * uint32_t(i), 4, WatchWrite), 1);
  EXPECT_EQ(AddWatchpoint(Data + 0x1000, 4, WatchWrite), 0);
  EXPECT_EQ(AddWatchpoint(Data, 4, WatchWrite), 1);  // the same one
  EXPECT_EQ(AddWatchpoint(Data, 0, WatchRead), 0);
  EXPECT_GE(WatchpointSetCapacity, 16);
  EXPECT_EQ(BusFastLimit.Long, 0u);
  EXPECT_EQ(RemoveWatchpoint(Data, 4, WatchRead), 0);  // kind differs
  EXPECT_EQ(RemoveWatchpoint(Data, 4, WatchWrite), 1);
  ClearWatchpointSet();
  EXPECT_EQ(BusFastLimit.Byte, SystemRamSize);
  EXPECT_EQ(BusFastLimit.Word, SystemRamSize - 1);
  EXPECT_EQ(BusFastLimit.Long, SystemRamSize - 3);
}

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
      {"write", Data, 4, WatchWrite, true, WritePc, 0x12345678, 5,
       "Watchpoint (write 0x8C020000) hit by 0x8C010004: write of 4 bytes at 0x8C020000, old "
       "0x12345678, new 0x5"},
      {"read skips the write", Data, 4, WatchRead, false, ReadPc, 5, 5,
       "Watchpoint (read 0x8C020000) hit by 0x8C010006: read of 4 bytes at 0x8C020000, old 0x5, "
       "new 0x5"},
      {"access sees the write", Data, 4, WatchAccess, true, WritePc, 0x12345678, 5, nullptr},
      {"a byte inside the long word", Data + 2, 1, WatchWrite, true, WritePc, 0x12345678, 5,
       nullptr},
      {"the uncached view of the same RAM", 0xAC020000, 4, WatchWrite, true, WritePc, 0x12345678, 5,
       nullptr},
  };
  for (const WatchCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUp();
    LoadProgram(Base, WriteThenRead);
    ASSERT_EQ(AddWatchpoint(c.Address, c.Length, c.Kind), 1);
    EXPECT_FALSE(RunUntilProgramExit(1000));
    EXPECT_EQ(LastStopReason.load(), StopReason::Watchpoint);
    EXPECT_EQ(CpuState.PC, c.HitPc + 2);  // after the instruction that made the access
    const WatchHitRecord& hit = LastWatchHit;
    EXPECT_EQ(hit.WatchAddress, c.Address);
    EXPECT_EQ(hit.Write, c.Write);
    EXPECT_EQ(hit.Address, Data);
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
  LoadProgram(Base, WriteThenRead);
  AddWatchpoint(Base, 8, WatchAccess);      // the code: fetched only
  AddWatchpoint(Data + 4, 4, WatchAccess);  // next to the data
  EXPECT_EQ(ReadLongWord(Data + 4), 0u);    // not on an executing thread
  EXPECT_EQ(StepAttention & AttentionWatchpoint, 0u);
  EXPECT_FALSE(RunUntilProgramExit(1000));
  EXPECT_EQ(LastStopReason.load(), StopReason::StepLimit);
  EXPECT_EQ(ReadLongWord(Data), 5u);  // the slow path still reads and writes RAM
}

TEST_F(DebugPoints, DebuggerStepReportsAWatchHit) {
  LoadProgram(Base, WriteThenRead);
  AddWatchpoint(Data, 4, WatchWrite);
  EXPECT_FALSE(PerformCpuStep());
  EXPECT_FALSE(PerformCpuStep());
  EXPECT_TRUE(PerformCpuStep());
  EXPECT_EQ(CpuState.PC, ReadPc);
  EXPECT_EQ(LastWatchHit.NewValue, 5u);
  EXPECT_EQ(StepAttention & AttentionWatchpoint, 0u);
  EXPECT_FALSE(PerformCpuStep());
}

}  // namespace
