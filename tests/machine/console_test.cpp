// Console model through the real emulation thread: the system ASIC's interrupt levels
// and status registers, the beam's frames, and a program without handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "cpu/cpu_state.h"
#include "display/display.h"
#include "machine/clock.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/display_surface.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint32_t kBase = 0x8C010000;
constexpr uint32_t kVectors = 0x8C020000;
constexpr uint32_t kIstnrm = 0xA05F6900;
// BRA to itself; NOP
const std::initializer_list<uint16_t> kForever = {0xAFFE, 0x0009};
// 20 lines of 858 clocks at 27 MHz: 127,112 cycles a frame; v-blank from line 15 to 2.
constexpr uint32_t kShortFrame = (19u << 16) | 857;
constexpr uint32_t kShortFrameVblank = (2u << 16) | 15;
constexpr uint64_t kFrameCycles = 127112;

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestMachine();
    Settings.HardwareModel = "Console";
    ResetMachine();
    ASSERT_TRUE(ConsoleHardware());
    WriteLongWord(0xA05F80D8, kShortFrame);
    WriteLongWord(0xA05F80CC, kShortFrameVblank);
    CpuState.VBR = kVectors;
    LoadProgram(kBase, kForever);
  }
  void TearDown() override { StopEmulation(false); }
};

TEST_F(Console, AsicLevelsReachTheCpuAsIrlCodes) {
  const struct {
    uint32_t Mask;  // IML6NRM, IML4NRM, IML2NRM
    uint32_t Imask;
    uint32_t Intevt;  // 0 when IMASK holds the request back
  } cases[] = {
      {0xA05F6930, 5, 0x320}, {0xA05F6930, 6, 0},     {0xA05F6920, 3, 0x360},
      {0xA05F6920, 4, 0},     {0xA05F6910, 1, 0x3A0}, {0xA05F6910, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.Mask << " IMASK " << c.Imask);
    SetUp();
    CpuState.IMASK = c.Imask;
    CpuState.R[0][15] = CpuState.R[1][15] = 0x8C00F400;
    WriteLongWord(c.Mask, 1u << 3);  // v-blank in
    BreakpointAddress = kVectors + 0x600;
    RunUntilProgramExit(2 * kFrameCycles);
    if (!c.Intevt) {
      EXPECT_EQ(LastStopReason.load(), StopReason::StepLimit);
      EXPECT_NE(ReadLongWord(kIstnrm) & (1u << 3), 0u) << "the event waits in ISTNRM";
      continue;
    }
    ASSERT_EQ(LastStopReason.load(), StopReason::Breakpoint);
    EXPECT_EQ(INTEVT.Get(), c.Intevt);
    EXPECT_EQ(CpuState.SPC, kBase) << "the branch, never its slot";
    EXPECT_EQ(CpuState.SSR, 0x60000000u | c.Imask << 4) << "MD = RB = 1, BL = 0 as at the start";
    EXPECT_EQ(CpuState.SGR, 0x8C00F400u);
    EXPECT_EQ(CpuState.MD + CpuState.RB + CpuState.BL, 3u);
  }
}

// Each channel's underflow interrupt comes with its own code at the cycle of the
// underflow: TCNT = 10 at Pφ / 4 underflows after 11 counts of 16 cycles.
TEST_F(Console, TimerChannelsInterruptAtTheirUnderflow) {
  for (uint32_t ch = 0; ch < 3; ++ch) {
    SCOPED_TRACE(ch);
    SetUp();
    CpuState.IMASK = 0;
    uint32_t base = 0xFFD80008 + 12 * ch;  // TCORn, TCNTn, TCRn
    WriteLongWord(base, 10);
    WriteLongWord(base + 4, 10);
    WriteWord(base + 8, 0x20);              // UNIE, Pφ / 4
    WriteWord(0xFFD00004, 7u << (12 - 4 * ch));  // IPRA
    WriteByte(0xFFD80004, 1u << ch);        // TSTR
    BreakpointAddress = kVectors + 0x600;
    uint64_t start = ExecutedSteps.load();
    RunUntilProgramExit(1000);
    ASSERT_EQ(LastStopReason.load(), StopReason::Breakpoint);
    EXPECT_EQ(INTEVT.Get(), 0x400u + 0x20 * ch);
    EXPECT_EQ(ExecutedSteps.load() - start, 11u * 16) << "accepted at the underflow's cycle";
    EXPECT_EQ(ReadWord(base + 8) & 0x100, 0x100u) << "UNF";
    EXPECT_EQ(ReadLongWord(base + 4), 10u) << "reloaded from TCOR";
  }
}

// TIE with an empty transmit FIFO (TDFE) requests TXI at the priority IPRC gives the
// serial port; priority 0 keeps it away.
TEST_F(Console, SerialTransmitInterruptFollowsTieAndIprc) {
  for (uint32_t priority : {5u, 0u}) {
    SCOPED_TRACE(priority);
    SetUp();
    CpuState.IMASK = 0;
    WriteWord(0xFFD0000C, priority << 4);  // IPRC
    WriteWord(0xFFE80008, 0x00A0);         // SCSCR2: TIE, TE
    BreakpointAddress = kVectors + 0x600;
    RunUntilProgramExit(1000);
    if (!priority) {
      EXPECT_EQ(LastStopReason.load(), StopReason::StepLimit);
      continue;
    }
    ASSERT_EQ(LastStopReason.load(), StopReason::Breakpoint);
    EXPECT_EQ(INTEVT.Get(), 0x760u);
  }
}

TEST_F(Console, AsicStatusBitsClearWhereOneIsWritten) {
  RunUntilProgramExit(kFrameCycles + 1);  // every line of a frame has passed
  uint32_t events = (1u << 3) | (1u << 4) | (1u << 5);
  EXPECT_EQ(ReadLongWord(kIstnrm) & events, events) << "v-blank in and out, h-blank";
  WriteLongWord(kIstnrm, 1u << 3);
  EXPECT_EQ(ReadLongWord(kIstnrm) & events, events & ~(1u << 3));
  WriteLongWord(kIstnrm, 0);
  EXPECT_EQ(ReadLongWord(kIstnrm) & events, events & ~(1u << 3)) << "writing 0 keeps a bit";
  WriteLongWord(0xA05F6924, 0x1234);
  EXPECT_EQ(ReadLongWord(0xA05F6924), 0x1234u) << "masks read back";
}

TEST_F(Console, SpgStatusFollowsTheBeam) {
  RunUntilProgramExit(3 * 6356 + 100);  // into line 3
  EXPECT_EQ(ReadLongWord(0xA05F810C) & 0x3FF, 3u);
  RunUntilProgramExit(17 * 6356);  // line 20 is line 0 of the next frame
  EXPECT_EQ(ReadLongWord(0xA05F810C) & 0x3FF, 0u);
}

TEST_F(Console, ExceptionWithoutAHandlerIsReportedAndStops) {
  LoadProgram(kBase, {0xFFFD});  // VBR + 0x100 is zeroed RAM: 0x0000 is illegal too
  RunUntilProgramExit(1000);
  EXPECT_EQ(LastStopReason.load(), StopReason::Unhandled);
  EXPECT_TRUE(DebugListContains(
      "@Exception 0x180 (general illegal instruction H'FFFD) at H'8C010000: handler at VBR + "
      "0x100 = H'8C020100"));
  EXPECT_TRUE(DebugListContains(
      "*Exception 0x180 (general illegal instruction) at H'8C020100 while SR.BL = 1: the SH-4 "
      "resets here; emulation stopped"));
  EXPECT_EQ(CpuState.PC, kVectors + 0x100);
  EXPECT_TRUE(HeadlessMessageBoxes().empty()) << "no unhandled-instruction box";
}

// SLEEP with nothing to wake it lets time jump from event to event (three a frame), and
// with the speed limit on each frame waits for the host's clock; the status bar shows
// the frame rate and the speed.
TEST_F(Console, SleepJumpsAheadAndTheSpeedLimitKeepsRealTime) {
  LoadProgram(kBase, {0x001B, 0xAFFD, 0x0009});  // SLEEP; BRA back to it; NOP
  RealTimeLimit = true;
  auto start = std::chrono::steady_clock::now();
  RunUntilProgramExit(3000);
  double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RealTimeLimit = false;
  ASSERT_EQ(LastStopReason.load(), StopReason::StepLimit);
  uint64_t frames = CurrentCycle() / kFrameCycles;
  EXPECT_GT(frames, 900u) << "3,000 steps of SLEEP span about 1,000 frames";
  double emulated = double(CurrentCycle()) / double(kCpuClockHz);
  EXPECT_GE(host, 0.9 * emulated) << "the run kept to real time";
  bool shown = false;
  for (const auto& s : HeadlessStatusHistory())
    shown = shown || (s.Pane == 1 && s.Text.rfind("FPS: ", 0) == 0 &&
                      s.Text.find("  Speed: ") != std::string::npos && s.Text.back() == '%');
  EXPECT_TRUE(shown);
}

// With the VGA timing the machine starts with, the frame appears at the v-blank of line
// 520, not after 200,000 steps as in the simple model.
TEST(ConsoleFrames, FrameIsPresentedAtTheVerticalBlank) {
  SetUpTestMachine();
  Settings.HardwareModel = "Console";
  ResetMachine();
  HeadlessResetSurfaces();
  ASSERT_TRUE(SetUpDisplay(nullptr, 640, 480));
  ScreenLookCell() = LastScreenLook = (479u << 10) | 319;  // 640 x 480, 16-bit
  DisplayModeConfigCell() = 1;
  VideoBaseOffset1Cell() = 0;
  for (uint32_t i = 0; i < 640 * 480; ++i)
    std::memcpy(MachineMemory.VideoRam + 2 * i, "\x1F\xF8", 2);
  LoadProgram(kBase, kForever);
  auto firstPixel = [] {
    PlatformWindowPicture picture;
    return PlatformCopyWindowPicture(&picture) && !picture.Pixels.empty() ? picture.Pixels[0] : 0;
  };
  RunUntilProgramExit(200'001);
  EXPECT_EQ(firstPixel(), 0u) << "no frame before the v-blank";
  uint64_t vblankIn = (520 * 858 * 200 + 26) / 27;
  RunUntilProgramExit(vblankIn - 200'001 + 1);
  EXPECT_NE(firstPixel(), 0u) << "the frame from video RAM";
  ReleaseDisplay();
  HeadlessResetSurfaces();
}

}  // namespace
