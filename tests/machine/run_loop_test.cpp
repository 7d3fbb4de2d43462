// The emulation thread: breakpoint, program exit, stop and start, unhandled
// instructions, frame block, counters, the serial status and the BIOS-call entry.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kBase = 0x8C010000;
// MOV #42,R0; MOV.L @(1,PC),R1; JMP @R1; NOP; .long 0xAC00E0B2
const std::initializer_list<uint16_t> kExitWith42 = {0xE02A, 0xD101, 0x412B,
                                                     0x0009, 0xE0B2, 0xAC00};
// BRA to itself; NOP
const std::initializer_list<uint16_t> kForever = {0xAFFE, 0x0009};

class RunLoop : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTestMachine(); }
  void TearDown() override { StopEmulation(false); }
  static void WaitFor(bool (*condition)()) {
    for (int i = 0; i < 5000 && !condition(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(condition());
  }
};

TEST_F(RunLoop, ProgramExitReportsReturnCodeAndStops) {
  LoadProgram(kBase, kExitWith42);
  EXPECT_TRUE(RunUntilProgramExit(1000));
  EXPECT_TRUE(DebugListContains("program terminated, return code 0x2a"));
  EXPECT_TRUE(DebugListContains("Stopping emulation..."));
  EXPECT_EQ(PlatformStatusText(0), "Status: Emulation Stopped");
  EXPECT_EQ(EmulationRunning.load(), 0u);
  EXPECT_EQ(CpuState.PC, ProgramExitAddress);
}

TEST_F(RunLoop, BreakpointFiresOnceBeforeTheInstruction) {
  LoadProgram(kBase, kExitWith42);
  BreakpointAddress = kBase;
  RunUntilProgramExit(1000);
  EXPECT_EQ(LastStopReason.load(), StopReason::Breakpoint);
  EXPECT_TRUE(DebugListContains("Breakpoint encountered at 0x8C010000"));
  EXPECT_EQ(CpuState.PC, kBase);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 0u);
  EXPECT_EQ(BreakpointAddress, NoBreakpoint);
  EXPECT_TRUE(RunUntilProgramExit(1000));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

TEST_F(RunLoop, StopAndStartManyTimes) {
  LoadProgram(kBase, kForever);
  for (int i = 0; i < 1000; ++i) {
    StartEmulation(false);
    StartEmulation(false);  // no second thread
    EXPECT_EQ(EmulationRunning.load(), 1u);
    StopEmulation(false);
    ASSERT_EQ(EmulationRunning.load(), 0u);
  }
  StopEmulation(true);  // nothing running: only the report
  EXPECT_EQ(PlatformDebugListLines().back(), "Stopping emulation...");
}

TEST_F(RunLoop, UnhandledInstructionStopsWithItsMessage) {
  LoadProgram(kBase, {0xFFFF});
  EXPECT_FALSE(RunUntilProgramExit(100));
  EXPECT_EQ(LastStopReason.load(), StopReason::Unhandled);
  EXPECT_TRUE(DebugListContains("Unhandled instruction H'FFFF at H'8C010000"));
  auto boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Caption, "CPU (SH-4) Error");
  EXPECT_EQ(boxes[0].Text, "Unhandled instruction H'FFFF at H'8C010000");
  EXPECT_EQ(boxes[0].Style, 0x10u);
  EXPECT_EQ(CpuState.PC, kBase);
  EXPECT_EQ(EmulationRunning.load(), 0u);
}

TEST_F(RunLoop, UnhandledInstructionSkippedWhenAsked) {
  Settings.AdvancePCOnUnhandled = 1;
  LoadProgram(kBase, {0xFFFF, 0x0009, 0xE02A, 0xD101, 0x412B, 0x0009, 0xE0B2, 0xAC00});
  EXPECT_TRUE(RunUntilProgramExit(100));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

// BRA in the slot of a BRA would run itself again from the same PC without end; the
// thread stops on it like on an unhandled word and the machine stays usable.
TEST_F(RunLoop, BranchInADelaySlotStopsTheRun) {
  LoadProgram(kBase, {0xA000, 0xA000});  // BRA; BRA
  EXPECT_FALSE(RunUntilProgramExit(100));
  EXPECT_EQ(LastStopReason.load(), StopReason::Unhandled);
  EXPECT_TRUE(DebugListContains(
      "Unhandled slot illegal instruction H'A000 at H'8C010002 (delay slot of H'8C010000)"));
  EXPECT_TRUE(DebugListContains("Stopping emulation..."));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(CpuState.PC, kBase);
  EXPECT_EQ(EmulationRunning.load(), 0u);

  LoadProgram(kBase, kExitWith42);
  EXPECT_TRUE(RunUntilProgramExit(100));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
}

// The emulation thread waits in its message box while the GUI thread stops it.
TEST_F(RunLoop, StopWhileTheMessageBoxWaitsDoesNotDeadlock) {
  HeadlessSetMessageBoxesWait(true);
  LoadProgram(kBase, {0xFFFF});
  StartEmulation(false);
  WaitFor([] { return HeadlessWaitingMessageBoxes() == 1; });
  StopEmulation(true);
  EXPECT_EQ(EmulationRunning.load(), 0u);
  HeadlessSetMessageBoxesWait(false);
}

TEST_F(RunLoop, WrapCounterAdvancesPerStep) {
  // MOV.L @(3,PC),R1; MOV.L @R1,R2; MOV.L @R1,R3; MOV.L @(3,PC),R5; JMP @R5; NOP
  LoadProgram(kBase, {0xD103, 0x6212, 0x6312, 0xD503, 0x452B, 0x0009, 0x0009, 0x0009, 0x810C,
                      0xA05F, 0xE0B2, 0xAC00});
  MachineMemory.WrapCounter = 1022;
  EXPECT_TRUE(RunUntilProgramExit(100));
  EXPECT_EQ(CpuState.R[CpuState.RB][2], 1023u);
  EXPECT_EQ(CpuState.R[CpuState.RB][3], 0u);
  EXPECT_EQ(CurrentWrapCounter(), (1022u + 5) & 1023);  // the slot is part of its step
}

TEST_F(RunLoop, SerialStatusForcedAfterTheWrite) {
  // SCSCR2 = 0x20; SCFSR2 = 0x12; R4 = SCFSR2 (the step after the write); exit.
  LoadProgram(kBase, {0xD104, 0xE220, 0x2121, 0xD204, 0xE312, 0x2231, 0x6421, 0xD503, 0x452B,
                      0x0009, 0x0008, 0xFFE8, 0x0010, 0xFFE8, 0xE0B2, 0xAC00});
  EXPECT_TRUE(RunUntilProgramExit(100));
  EXPECT_EQ(CpuState.R[CpuState.RB][4], 0xFFu);
}

TEST_F(RunLoop, FrameBlockNeedsTheDisplayEnabled) {
  LoadProgram(kBase, kForever);
  RunUntilProgramExit(200010);
  EXPECT_EQ(LastStopReason.load(), StopReason::StepLimit);
  EXPECT_EQ(FrameStepCounter, 200010u);
  for (const auto& s : HeadlessStatusHistory()) EXPECT_NE(s.Pane, 1);
  // 200010 still holds every bit of 200000: the block is taken at the next step.
  DisplayModeConfigCell() = 1;
  RunUntilProgramExit(1);
  EXPECT_EQ(FrameStepCounter, 1u);
  auto history = HeadlessStatusHistory();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back().Pane, 1);
  EXPECT_EQ(history.back().Text.rfind("FPS: ", 0), 0u);
  RunUntilProgramExit(200000);
  EXPECT_EQ(FrameStepCounter, 1u);
}

TEST_F(RunLoop, BiosCallVectorReturnsToTheCaller) {
  // MOV.L @(2,PC),R1 (the vector 0x8C0000BC); MOV.L @R1,R1; JSR @R1; NOP;
  // BRA +2; NOP; .long 0x8C0000BC; then exit with 42.
  LoadProgram(kBase, {0xD102, 0x6112, 0x410B, 0x0009, 0xA002, 0x0009, 0x00BC, 0x8C00, 0xE02A,
                      0xD101, 0x412B, 0x0009, 0xE0B2, 0xAC00});
  EXPECT_TRUE(RunUntilProgramExit(100));
  EXPECT_EQ(CpuState.R[CpuState.RB][0], 42u);
  EXPECT_EQ(CpuState.PR, kBase + 8);
}

}  // namespace
