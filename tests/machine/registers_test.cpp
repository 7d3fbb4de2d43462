// Register cells: reset values, the timer unit, the serial status.
#include <gtest/gtest.h>

#include <cstring>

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
