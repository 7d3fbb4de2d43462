// Register cells: reset values, the timer unit, the serial status.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "cpu/cpu_state.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/run_loop.h"
#include "tests/support/test_machine.h"

namespace {

// Cell dereferences the lookup's result at once, so it may only be given names that the register
// table holds.
class Registers : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTestMachine(); }
  static uint32_t Cell(const char* name) { return FindRegisterCell(name)->Get(); }
};

TEST_F(Registers, ResetValuesAndKeptCells) {
  // Cells without a reset value keep whatever they held.
  FindRegisterCell("TCPR2")->Set(0x1234);
  FindRegisterCell("SDDR")->Set(0x5678);
  FindRegisterCell("RSECCNT")->Set(0x42);
  MapleEnable.Set(1);
  // The block and the cells with a reset value are filled with the same 0xA5 pattern, so a cell
  // that the reset misses shows up, and so does a reset that writes too many bytes.
  std::memset(MachineMemory.Blocks[BlockCcn], 0xA5, RegisterBlocks[BlockCcn].Size);
  for (int i = 0; i < RegisterCellCount; ++i)
    if (RegisterCellTable[i].HasReset) RegisterCells[i].Set(0xA5A5A5A5);
  ResetMachine();
  struct Expect {
    const char* Name;
    uint32_t Value;
  };
  // SCFSR2 comes up as 0x0060, TEND and TDFE, so a program that polls for room in the FIFO can
  // send at once. The last four entries are the kept cells set above.
  const Expect values[] = {
      {"BCR2", 0x3FFC},      {"WCR1", 0x77777777}, {"WCR2", 0xFFFEEFFF},
      {"WCR3", 0x07777777},  {"TCOR0", 0xFFFFFFFF}, {"TCNT2", 0xFFFFFFFF},
      {"TSTR", 0},           {"SCBRR1", 0xFF},     {"SCTDR1", 0xFF},
      {"SCSSR1", 0x84},      {"SCBRR2", 0xFF},     {"SCFSR2", 0x0060},
      {"SDIR", 0xFFFF},      {"RCR2", 0x09},       {"TRA", 0},
      {"BASRA", 0},          {"TCPR2", 0x1234},    {"SDDR", 0x5678},
      {"RSECCNT", 0x42},     {"Enable", 1},
  };
  for (const Expect& e : values) EXPECT_EQ(Cell(e.Name), e.Value) << e.Name;
  // An 8-bit cell's reset leaves the neighbouring bytes alone.
  EXPECT_EQ(MachineMemory.Blocks[BlockCcn][0x15], 0xA5);
}

// The reset is partial: the general registers and FR bank 0 are cleared, while FR bank 1 and MACH
// keep their values. 0x700000F0 is MD, RB and BL (bits 30 to 28) with IMASK 15, and the stored
// image must agree with the value composed from the separate fields.
TEST_F(Registers, CpuResetValues) {
  CpuState.R[0][3] = CpuState.R[1][9] = 7;
  CpuState.FR[0][2] = CpuState.FR[1][2] = 9;
  CpuState.MACH = 5;
  ResetMachine();
  EXPECT_EQ(CpuState.PC, 0xA0000000u);
  EXPECT_EQ(CpuState.FPSCR, 0x00040001u);
  EXPECT_EQ(CpuState.SrImage, 0x700000F0u);
  EXPECT_EQ(ComposedStatusRegister(), 0x700000F0u);
  EXPECT_EQ(CpuState.R[0][3] | CpuState.R[1][9], 0u);
  EXPECT_EQ(CpuState.FR[0][2], 0u);
  EXPECT_EQ(CpuState.FR[1][2], 9u);
  EXPECT_EQ(CpuState.MACH, 5u);
  // No BIOS: the boot words and the vector for the BIOS calls.
  EXPECT_EQ(CpuState.GBR, 0x8C000000u);
  EXPECT_EQ(CpuState.VBR, 0x8C000000u);
  EXPECT_EQ(ReadWord(0x8C000000), 0x000Bu);
  EXPECT_EQ(ReadLongWord(0x8C0000BC), 0x8C001000u);
  // 0xD002 is MOV.L @(2,PC),R0: from 0x8C003B80 it loads the long word at 0x8C003B84 + 8 =
  // 0x8C003B8C, the one checked next.
  EXPECT_EQ(ReadWord(0x8C003B80), 0xD002u);
  EXPECT_EQ(ReadLongWord(0x8C003B8C), 0xA0100020u);
}

TEST_F(Registers, ResetWithBiosWritesNoBootWords) {
  ClearMachineMemory();
  BindRegisterCells();
  CpuState.GBR = 0x1234;
  BiosLoaded = 1;
  BreakpointAddress = 0x8C010000;
  ResetMachine();
  // BiosLoaded is global, so it goes back to 0 for the tests that expect a reset without a BIOS.
  BiosLoaded = 0;
  EXPECT_EQ(CpuState.VBR, 0u);
  EXPECT_EQ(CpuState.GBR, 0x1234u);
  EXPECT_EQ(BreakpointAddress, NoBreakpoint);
  // Without a BIOS the reset stores 0x000B here, and this first byte would be 0x0B.
  EXPECT_EQ(MachineMemory.SystemRam[0], 0);
}

struct TickCase {
  const char* Name;
  uint32_t Start;  // TSTR
  uint32_t Count, Constant;
  uint32_t CountAfter;
  bool Underflow;
};

// One tick takes 0x100000 from channel 0. A count at or below that step underflows and becomes the
// constant less a full step, 0x5000000 - 0x100000 = 0x4F00000, whatever was left of the count. A
// constant smaller than the step wraps modulo 2^32. TSTR = 6 leaves bit 0 clear, so the channel
// stands still.
TEST_F(Registers, TimerChannelZero) {
  const TickCase cases[] = {
      {"first tick after reset", 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFEFFFFF, false},
      {"just above the step", 1, 0x100001, 0xFFFFFFFF, 1, false},
      {"at the step", 1, 0x100000, 0x5000000, 0x4F00000, true},
      {"below the step", 1, 1, 0x5000000, 0x4F00000, true},
      {"small reload wraps", 1, 0, 0x1000, 0xFFF01000, true},
      {"stopped", 6, 5, 0x1000, 5, false},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSTR.Set(c.Start);
    TCNT0.Set(c.Count);
    TCOR0.Set(c.Constant);
    TCR0.Set(0);
    TimerTick();
    EXPECT_EQ(TCNT0.Get(), c.CountAfter);
    EXPECT_EQ((TCR0.Get() >> 8) & 1, c.Underflow ? 1u : 0u);
  }
}

// Channels 1 and 2 lose 1 a tick and underflow only from 0, unlike channel 0, which already does
// so at its step. TCNT2 goes 2, 1, 0 and then 50 - 1 = 49 with the flag, bit 8, set.
TEST_F(Registers, TimerChannelsOneAndTwo) {
  TSTR.Set(6);
  TCNT1.Set(0);
  TCOR1.Set(100);
  TCNT2.Set(2);
  TCOR2.Set(50);
  TimerTick();
  EXPECT_EQ(TCNT1.Get(), 99u);
  EXPECT_EQ(TCR1.Get(), 0x100u);
  EXPECT_EQ(TCNT2.Get(), 1u);
  EXPECT_EQ(TCR2.Get(), 0u);
  TimerTick();
  TimerTick();
  EXPECT_EQ(TCNT2.Get(), 49u);
  EXPECT_EQ(TCR2.Get(), 0x100u);
  // The flag stays until the program clears it, and comes back at the next underflow.
  TCR2.Set(0);
  TimerTick();
  EXPECT_EQ(TCR2.Get(), 0u);
}

// The timer block's bytes, the channels' cells and their controls.
std::vector<uint8_t> TimerBlock() {
  const uint8_t* block = MachineMemory.Blocks[BlockTmu];
  return std::vector<uint8_t>(block, block + RegisterBlocks[BlockTmu].Size);
}

struct TimerStart {
  uint32_t Started;  // TSTR
  uint32_t Count[3], Constant[3];
  uint16_t Control[3];
};

void SetTimer(const TimerStart& t) {
  const RegisterCell* counts[3] = {&TCNT0, &TCNT1, &TCNT2};
  const RegisterCell* constants[3] = {&TCOR0, &TCOR1, &TCOR2};
  const RegisterCell* controls[3] = {&TCR0, &TCR1, &TCR2};
  TSTR.Set(t.Started);
  for (int ch = 0; ch < 3; ++ch) {
    counts[ch]->Set(t.Count[ch]);
    constants[ch]->Set(t.Constant[ch]);
    controls[ch]->Set(t.Control[ch]);
  }
}

// TimerAdvance(n) against n calls of TimerTick, the whole block compared; once in one
// go and once in two parts.
void ExpectAdvanceLikeTicks(const TimerStart& t, uint64_t steps) {
  SetTimer(t);
  for (uint64_t i = 0; i < steps; ++i) TimerTick();
  const std::vector<uint8_t> ticked = TimerBlock();
  SetTimer(t);
  TimerAdvance(steps);
  EXPECT_EQ(TimerBlock(), ticked) << "in one go, " << steps << " steps";
  SetTimer(t);
  TimerAdvance(steps / 3);
  TimerAdvance(steps - steps / 3);
  EXPECT_EQ(TimerBlock(), ticked) << "in two parts, " << steps << " steps";
}

TEST_F(Registers, TimerAdvanceEqualsTheTicksItStandsFor) {
  // Counts and constants around both channel kinds' reload points, 0 and the top.
  const uint32_t values[] = {0,        1,          2,          3,          7,
                             0xFFFFF,  0x100000,   0x100001,   0x1FFFFF,   0x200000,
                             0x200001, 0x00345678, 0x7FFFFFFF, 0xFFEFFFFF, 0xFFF00000,
                             0xFFFFFFFE, 0xFFFFFFFF};
  // Channel 0 turns in about 4,096 steps at most from a small constant.
  const uint64_t steps[] = {0, 1, 2, 3, 4, 9, 4094, 4095, 4096, 4097, 8193, 12'289};
  for (uint32_t count : values) {
    for (uint32_t constant : values) {
      SCOPED_TRACE(::testing::Message() << std::hex << "count 0x" << count << ", constant 0x"
                                        << constant);
      const TimerStart t = {7, {count, count, count}, {constant, constant, constant}, {}};
      for (uint64_t n : steps) ExpectAdvanceLikeTicks(t, n);
    }
  }
}

TEST_F(Registers, TimerAdvanceEqualsTheTicksForRandomChannelMixes) {
  std::mt19937_64 random(0x7E57'71AE);
  const uint32_t near[] = {0, 1, 2, 0xFFFFF, 0x100000, 0x100001, 0xFFFFFFFF};
  auto value = [&]() -> uint32_t {
    switch (random() % 4) {
      case 0: return near[random() % std::size(near)];
      case 1: return uint32_t(random() % 64);        // turns many times
      case 2: return uint32_t(random() % 0x400000);  // channel 0: a few turns
      default: return uint32_t(random());
    }
  };
  for (int round = 0; round < 400; ++round) {
    TimerStart t{};
    t.Started = uint32_t(random() % 8) | 0xF8 * uint32_t(random() % 2);  // upper bits: no effect
    for (int ch = 0; ch < 3; ++ch) {
      t.Count[ch] = value();
      t.Constant[ch] = value();
      t.Control[ch] = uint16_t(random());  // UNF already set or not, the rest kept
    }
    const uint64_t n = random() % 3 == 0 ? random() % 64 : random() % 20'000;
    SCOPED_TRACE(::testing::Message() << "round " << round);
    ExpectAdvanceLikeTicks(t, n);
  }
}

// Runs too long to tick one by one, the counts worked out by hand: channels 1 and 2 with
// TCOR = 0 turn once in 2^32 steps, channel 0 with TCOR0 = 0xFFFFFFFF in 4,095.
TEST_F(Registers, TimerAdvanceOverLongRuns) {
  struct LongRun {
    uint32_t Started, Count, Constant;
    uint64_t Steps;
    uint32_t CountAfter;
    bool Underflow;
  };
  const LongRun runs[] = {
      {2, 5, 0, 6 + (uint64_t(1) << 32), 0xFFFFFFFF, true},
      {4, 5, 0, 5 + (uint64_t(1) << 32), 0, true},
      {2, 0xFFFFFFFF, 7, 0xFFFFFFFF, 0, false},
      {4, 0xFFFFFFFF, 7, uint64_t(1) << 32, 6, true},
      {1, 0xFFFFFFFF, 0xFFFFFFFF, 1'000'000'000'000, 0xCCBFFFFF, true},
      {1, 0x12345678, 0x00345678, 987'654'321'012, 0x45678, true},
  };
  const RegisterCell* counts[3] = {&TCNT0, &TCNT1, &TCNT2};
  const RegisterCell* controls[3] = {&TCR0, &TCR1, &TCR2};
  for (const LongRun& run : runs) {
    const int ch = run.Started == 1 ? 0 : run.Started == 2 ? 1 : 2;
    SCOPED_TRACE(::testing::Message() << "channel " << ch << ", " << run.Steps << " steps");
    TimerStart t{};
    t.Started = run.Started;
    t.Count[ch] = run.Count;
    t.Constant[ch] = run.Constant;
    SetTimer(t);
    TimerAdvance(run.Steps);
    EXPECT_EQ(counts[ch]->Get(), run.CountAfter);
    EXPECT_EQ(controls[ch]->Get(), run.Underflow ? 0x100u : 0u);
  }
}

// Timer ticks through real steps (a program of NOPs); the serial status rule.
TEST_F(Registers, StepsTickTheTimerAndForceTheSerialStatus) {
  LoadProgram(0x8C010000, {0x0009, 0x0009, 0x0009, 0x0009});
  TSTR.Set(2);
  TCNT1.Set(10);
  StepInstructions(3);
  EXPECT_EQ(TCNT1.Get(), 7u);

  // With TE (0x20) set in SCSCR2 the status is forced to 0xFF; with it clear the status stays as
  // written.
  SCSCR2.Set(0x20);
  SCFSR2.Set(0x60);
  SerialTransmitReady();
  EXPECT_EQ(SCFSR2.Get(), 0xFFu);
  SCSCR2.Set(0);
  SCFSR2.Set(0x12);
  SerialTransmitReady();
  EXPECT_EQ(SCFSR2.Get(), 0x12u);
}

}  // namespace
