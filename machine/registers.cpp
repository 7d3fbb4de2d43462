/*
 * Gives the on-chip registers their names, places in memory and reset values, and runs the three
 * timer channels whose counts live in them. BindRegisterCells has to run first: it turns each
 * table row into a pointer into a register block, and the reset and the timer then work on that
 * memory. The timer moves forward either one step at a time through TimerTick or many steps at
 * once through TimerAdvance, and both must leave the same values. The lazy timer builds on the
 * second: it remembers which loop step the cells stand for and catches up on demand.
 */
#include "machine/registers.h"

#include <cstring>

#include "cpu/cpu_state.h"
#include "machine/run_loop.h"

// Name, block, offset, width, has a reset value, reset value.
const RegisterCellInfo RegisterCellTable[] = {
    // CCN
    {"PTEH", BlockCcn, 0x00, 32, true, 0},
    {"PTEL", BlockCcn, 0x04, 32, true, 0},
    {"TTB", BlockCcn, 0x08, 32, true, 0},
    {"TEA", BlockCcn, 0x0C, 32, true, 0},
    {"MMUCR", BlockCcn, 0x10, 32, true, 0},
    {"BASRA", BlockCcn, 0x14, 8, true, 0},
    {"BASRB", BlockCcn, 0x18, 8, true, 0},
    {"CCR", BlockCcn, 0x1C, 32, true, 0},
    {"TRA", BlockCcn, 0x20, 32, true, 0},
    {"EXPEVT", BlockCcn, 0x24, 32, true, 0},
    {"INTEVT", BlockCcn, 0x28, 32, true, 0},
    {"PTEA", BlockCcn, 0x34, 32, true, 0},
    {"QACR0", BlockCcn, 0x38, 32, true, 0},
    {"QACR1", BlockCcn, 0x3C, 32, true, 0},
    // UBC
    {"BARA", BlockUbc, 0x00, 32, true, 0},
    {"BAMRA", BlockUbc, 0x04, 8, true, 0},
    {"BBRA", BlockUbc, 0x08, 16, true, 0},
    {"BARB", BlockUbc, 0x0C, 32, true, 0},
    {"BAMRB", BlockUbc, 0x10, 8, true, 0},
    {"BBRB", BlockUbc, 0x14, 16, true, 0},
    {"BDRB", BlockUbc, 0x18, 32, true, 0},
    {"BDMRB", BlockUbc, 0x1C, 32, true, 0},
    {"BRCR", BlockUbc, 0x20, 16, true, 0},
    // BSC
    {"BCR1", BlockBsc, 0x00, 32, true, 0},
    {"BCR2", BlockBsc, 0x04, 16, true, 0x3FFC},
    {"WCR1", BlockBsc, 0x08, 32, true, 0x77777777},
    {"WCR2", BlockBsc, 0x0C, 32, true, 0xFFFEEFFF},
    {"WCR3", BlockBsc, 0x10, 32, true, 0x07777777},
    {"MCR", BlockBsc, 0x14, 32, true, 0},
    {"PCR", BlockBsc, 0x18, 16, true, 0},
    {"RTCSR", BlockBsc, 0x1C, 16, true, 0},
    {"RTCNT", BlockBsc, 0x20, 16, true, 0},
    {"RTCOR", BlockBsc, 0x24, 16, true, 0},
    {"RFCR", BlockBsc, 0x28, 16, true, 0},
    {"PCTRA", BlockBsc, 0x2C, 32, true, 0},
    {"PDTRA", BlockBsc, 0x30, 16, true, 0},
    {"PCTRB", BlockBsc, 0x40, 32, true, 0},
    {"PDTRB", BlockBsc, 0x44, 16, true, 0},
    {"GPIOIC", BlockBsc, 0x48, 16, true, 0},
    // DMAC
    {"SAR0", BlockDmac, 0x00, 32, true, 0},
    {"DAR0", BlockDmac, 0x04, 32, true, 0},
    {"DMATCR0", BlockDmac, 0x08, 32, true, 0},
    {"CHCR0", BlockDmac, 0x0C, 32, true, 0},
    {"SAR1", BlockDmac, 0x10, 32, true, 0},
    {"DAR1", BlockDmac, 0x14, 32, true, 0},
    {"DMATCR1", BlockDmac, 0x18, 32, true, 0},
    {"CHCR1", BlockDmac, 0x1C, 32, true, 0},
    {"SAR2", BlockDmac, 0x20, 32, true, 0},
    {"DAR2", BlockDmac, 0x24, 32, true, 0},
    {"DMATCR2", BlockDmac, 0x28, 32, true, 0},
    {"CHCR2", BlockDmac, 0x2C, 32, true, 0},
    {"SAR3", BlockDmac, 0x30, 32, true, 0},
    {"DAR3", BlockDmac, 0x34, 32, true, 0},
    {"DMATCR3", BlockDmac, 0x38, 32, true, 0},
    {"CHCR3", BlockDmac, 0x3C, 32, true, 0},
    {"DMAOR", BlockDmac, 0x40, 32, true, 0},
    // CPG
    {"FRQCR", BlockCpg, 0x00, 16, true, 0},
    {"STBCR", BlockCpg, 0x04, 8, true, 0},
    {"WTCNT", BlockCpg, 0x08, 16, true, 0},
    {"WTCSR", BlockCpg, 0x0C, 16, true, 0},
    {"STBCR2", BlockCpg, 0x10, 8, true, 0},
    // RTC: the counters and alarms keep their values across a reset.
    {"R64CNT", BlockRtc, 0x00, 8, false, 0},
    {"RSECCNT", BlockRtc, 0x04, 8, false, 0},
    {"RMINCNT", BlockRtc, 0x08, 8, false, 0},
    {"RHRCNT", BlockRtc, 0x0C, 8, false, 0},
    {"RWKCNT", BlockRtc, 0x10, 8, false, 0},
    {"RDAYCNT", BlockRtc, 0x14, 8, false, 0},
    {"RMONCNT", BlockRtc, 0x18, 8, false, 0},
    {"RYRCNT", BlockRtc, 0x1C, 16, false, 0},
    {"RSECAR", BlockRtc, 0x20, 8, false, 0},
    {"RMINAR", BlockRtc, 0x24, 8, false, 0},
    {"RHRAR", BlockRtc, 0x28, 8, false, 0},
    {"RWKAR", BlockRtc, 0x2C, 8, false, 0},
    {"RDAYAR", BlockRtc, 0x30, 8, false, 0},
    {"RMONAR", BlockRtc, 0x34, 8, false, 0},
    {"RCR1", BlockRtc, 0x38, 8, true, 0},
    {"RCR2", BlockRtc, 0x3C, 8, true, 0x09},
    // INTC
    {"ICR", BlockIntc, 0x00, 16, true, 0},
    {"IPRA", BlockIntc, 0x04, 16, true, 0},
    {"IPRB", BlockIntc, 0x08, 16, true, 0},
    {"IPRC", BlockIntc, 0x0C, 16, true, 0},
    // TMU
    {"TOCR", BlockTmu, 0x00, 8, true, 0},
    {"TSTR", BlockTmu, 0x04, 8, true, 0},
    {"TCOR0", BlockTmu, 0x08, 32, true, 0xFFFFFFFF},
    {"TCNT0", BlockTmu, 0x0C, 32, true, 0xFFFFFFFF},
    {"TCR0", BlockTmu, 0x10, 16, true, 0},
    {"TCOR1", BlockTmu, 0x14, 32, true, 0xFFFFFFFF},
    {"TCNT1", BlockTmu, 0x18, 32, true, 0xFFFFFFFF},
    {"TCR1", BlockTmu, 0x1C, 16, true, 0},
    {"TCOR2", BlockTmu, 0x20, 32, true, 0xFFFFFFFF},
    {"TCNT2", BlockTmu, 0x24, 32, true, 0xFFFFFFFF},
    {"TCR2", BlockTmu, 0x28, 16, true, 0},
    {"TCPR2", BlockTmu, 0x2C, 32, false, 0},
    // SCI
    {"SCSMR1", BlockSci, 0x00, 8, true, 0},
    {"SCBRR1", BlockSci, 0x04, 8, true, 0xFF},
    {"SCSCR1", BlockSci, 0x08, 8, true, 0},
    {"SCTDR1", BlockSci, 0x0C, 8, true, 0xFF},
    {"SCSSR1", BlockSci, 0x10, 8, true, 0x84},
    {"SCRDR1", BlockSci, 0x14, 8, true, 0},
    {"SCSCMR1", BlockSci, 0x18, 8, true, 0},
    {"SCSPTR1", BlockSci, 0x1C, 8, true, 0},
    // SCIF
    {"SCSMR2", BlockScif, 0x00, 16, true, 0},
    {"SCBRR2", BlockScif, 0x04, 8, true, 0xFF},
    {"SCSCR2", BlockScif, 0x08, 16, true, 0},
    {"SCFTDR2", BlockScif, 0x0C, 8, true, 0},
    {"SCFSR2", BlockScif, 0x10, 16, true, 0x0060},
    {"SCFRDR2", BlockScif, 0x14, 8, true, 0},
    {"SCFCR2", BlockScif, 0x18, 16, true, 0},
    {"SCFDR2", BlockScif, 0x1C, 16, true, 0},
    {"SCSPTR2", BlockScif, 0x20, 16, true, 0},
    {"SCLSR2", BlockScif, 0x24, 16, true, 0},
    // H-UDI
    {"SDIR", BlockHudi, 0x00, 16, true, 0xFFFF},
    {"SDDR", BlockHudi, 0x08, 32, false, 0},
    // Maple: never written by the reset.
    {"DMA Pointer", BlockMaple, 0x04, 32, false, 0},
    {"Enable", BlockMaple, 0x14, 32, false, 0},
    {"Status", BlockMaple, 0x18, 32, false, 0},
    {"Timeout", BlockMaple, 0x80, 32, false, 0},
};
const int RegisterCellCount = int(sizeof(RegisterCellTable) / sizeof(RegisterCellTable[0]));
// Parallel to the table: entry i belongs to row i, so a row's index also finds its bound cell.
RegisterCell RegisterCells[sizeof(RegisterCellTable) / sizeof(RegisterCellTable[0])];

// These are copies of table cells, filled by BindRegisterCells. A copy shares its original's Bytes
// pointer, so a write through either shows in both, but rebinding an entry of RegisterCells alone
// would not move its copy.
RegisterCell TRA, EXPEVT, INTEVT;
RegisterCell IPRA, IPRC;
RegisterCell TSTR, TCOR0, TCNT0, TCR0, TCOR1, TCNT1, TCR1, TCOR2, TCNT2, TCR2;
RegisterCell SCSCR2, SCFSR2;
RegisterCell MapleDmaPointer, MapleEnable, MapleStatus, MapleTimeout;

// Compares exact, case-sensitive names row by row and returns the first match, so a repeated name
// would hide its later row. The cell found has null Bytes until BindRegisterCells has run.
const RegisterCell* FindRegisterCell(const char* name) {
  for (int i = 0; i < RegisterCellCount; ++i)
    if (std::strcmp(RegisterCellTable[i].Name, name) == 0) return &RegisterCells[i];
  return nullptr;
}

void BindRegisterCells() {
  for (int i = 0; i < RegisterCellCount; ++i) {
    const RegisterCellInfo& info = RegisterCellTable[i];
    RegisterCells[i].Bytes = MachineMemory.Blocks[info.Block] + info.Offset;
    RegisterCells[i].Width = info.Width;
  }
  struct Named {
    RegisterCell* Cell;
    const char* Name;
  };
  const Named named[] = {
      {&TRA, "TRA"},       {&EXPEVT, "EXPEVT"}, {&TSTR, "TSTR"},   {&TCOR0, "TCOR0"},
      {&TCNT0, "TCNT0"},   {&TCR0, "TCR0"},     {&TCOR1, "TCOR1"}, {&TCNT1, "TCNT1"},
      {&TCR1, "TCR1"},     {&TCOR2, "TCOR2"},   {&TCNT2, "TCNT2"}, {&TCR2, "TCR2"},
      {&SCSCR2, "SCSCR2"}, {&SCFSR2, "SCFSR2"}, {&MapleDmaPointer, "DMA Pointer"},
      {&MapleEnable, "Enable"}, {&MapleStatus, "Status"}, {&MapleTimeout, "Timeout"},
      {&INTEVT, "INTEVT"}, {&IPRA, "IPRA"}, {&IPRC, "IPRC"},
  };
  // Runs after the loop above, since a copy taken earlier would keep null Bytes. The result is
  // dereferenced unchecked, so every name listed must match a table row exactly.
  for (const Named& n : named) *n.Cell = *FindRegisterCell(n.Name);
}

// Rows without a reset value are skipped and keep their contents. R is cleared as a whole but FR
// only in its first bank. Values a caller wants in R, such as the stack pointer ResetMachine sets,
// must be written after this call.
void ResetHardwareRegisters() {
  ResetCpuState();
  for (int i = 0; i < RegisterCellCount; ++i)
    if (RegisterCellTable[i].HasReset) RegisterCells[i].Set(RegisterCellTable[i].Reset);
  std::memset(CpuState.FR[0], 0, sizeof(CpuState.FR[0]));
  std::memset(CpuState.R, 0, sizeof(CpuState.R));
}

namespace {

// The timer cells have fixed widths: counts and constants 32 bits, controls 16 bits.
inline uint32_t Load32(const RegisterCell& c) {
  uint32_t v;
  std::memcpy(&v, c.Bytes, 4);
  return v;
}
inline void Store32(const RegisterCell& c, uint32_t v) { std::memcpy(c.Bytes, &v, 4); }
// The OR touches one byte, so the other control bits survive. The timer steps never clear the flag
// again.
inline void SetUnderflow(const RegisterCell& control) { control.Bytes[1] |= 1; }  // bit 8

// Channels 1 and 2: reload at zero, then count down by one.
inline void TickChannel(const RegisterCell& count, const RegisterCell& constant,
                        const RegisterCell& control) {
  uint32_t value = Load32(count);
  if (value == 0) {
    SetUnderflow(control);
    value = Load32(constant);
  }
  // Reload and decrement share one step: a constant of 5 is stored as 4 and zero comes round every
  // 5 steps. A constant of 0 wraps to 0xFFFFFFFF.
  Store32(count, value - 1);
}

}  // namespace

void TimerTick() {
  uint32_t start = TSTR.Bytes[0];
  if (start & 1) {
    // Channel 0 counts 0x100000 per step.
    uint32_t value = Load32(TCNT0);
    // Equality reloads too, so this channel never stores a zero by counting down. With a count of
    // 0x100000 and a constant of 0xFFFFFFFF, the step stores 0xFFEFFFFF.
    if (value <= 0x100000) {
      SetUnderflow(TCR0);
      value = Load32(TCOR0);
    }
    Store32(TCNT0, value - 0x100000);
  }
  if (start & 2) TickChannel(TCNT1, TCOR1, TCR1);
  if (start & 4) TickChannel(TCNT2, TCOR2, TCR2);
}

namespace {

// One step of a channel: a count of `threshold` or less sets UNF and reloads TCOR, then
// the count goes down by `decrement` (channel 0: both 0x100000; channels 1 and 2: a
// reload at 0 and one a step).
struct ChannelRate {
  uint32_t Threshold, Decrement;
};
constexpr ChannelRate kChannelZeroRate = {0x100000, 0x100000};
constexpr ChannelRate kChannelRate = {0, 1};

// Steps from `value` that only count down, before the step that reloads.
inline uint64_t StepsBeforeReload(uint32_t value, ChannelRate rate) {
  if (value <= rate.Threshold) return 0;
  // Rounds up, because a partial decrement still takes a whole step. For channel 0 at 0x250000 the
  // distance is 0x150000, giving 2 steps: 0x150000, then 0x50000, which the next step reloads.
  return (uint64_t(value - rate.Threshold) + rate.Decrement - 1) / rate.Decrement;
}

// Computes the result of many steps without looping: a plain countdown, one reload, then a
// position within the repeating cycle.
void AdvanceChannel(const RegisterCell& count, const RegisterCell& constant,
                    const RegisterCell& control, ChannelRate rate, uint64_t steps) {
  uint32_t value = Load32(count);
  uint64_t plain = StepsBeforeReload(value, rate);
  // Reaching the threshold exactly does not underflow yet. A count of 3 after 3 steps on channel 1
  // is 0 with the flag untouched; the fourth step sets it.
  if (steps <= plain) {
    Store32(count, uint32_t(value - steps * rate.Decrement));
    return;
  }
  // Every reload gives the same count, so from the first one on the count repeats.
  SetUnderflow(control);
  uint32_t reloaded = Load32(constant) - rate.Decrement;
  // The added one is the reloading step itself. The sum needs 64 bits: a constant of 0 on channel
  // 1 gives a period of 0x100000000.
  uint64_t period = StepsBeforeReload(reloaded, rate) + 1;
  // The subtracted one is the first reload, which already leaves the reloaded count. On channel 1
  // with count 2, constant 5 and 10 steps: plain is 2, reloaded 4, period 5, so into is 7 % 5 = 2
  // and the count ends at 2.
  uint64_t into = (steps - plain - 1) % period;
  Store32(count, uint32_t(reloaded - into * rate.Decrement));
}

// While the loop runs, the cells hold their values at loop step s_timerOrigin.
thread_local bool s_lazyTimerRunning = false;
// Needs no lock, because SyncLazyTimer touches it only past the thread-local flag, which is set
// just on the thread that called StartLazyTimer.
uint64_t s_timerOrigin = 0;

}  // namespace

// TSTR and the constants are read once for the whole span, so the cells must be synced before a
// program changes either; otherwise the new setting would also apply to steps already past.
void TimerAdvance(uint64_t steps) {
  if (steps == 0) return;
  uint32_t start = TSTR.Bytes[0];
  if (start & 1) AdvanceChannel(TCNT0, TCOR0, TCR0, kChannelZeroRate, steps);
  if (start & 2) AdvanceChannel(TCNT1, TCOR1, TCR1, kChannelRate, steps);
  if (start & 4) AdvanceChannel(TCNT2, TCOR2, TCR2, kChannelRate, steps);
}

void StartLazyTimer() {
  s_timerOrigin = LoopStepsNow();
  s_lazyTimerRunning = true;
}

void SyncLazyTimer() {
  if (!s_lazyTimerRunning) return;
  // Inside a decoded block the count includes the instructions before the current one: with
  // LoopSteps at 100 and PC 6 bytes past the block's start, this is 103.
  uint64_t now = LoopStepsNow();
  TimerAdvance(now - s_timerOrigin);
  // Moving the origin keeps steps from being applied twice; a second sync at the same step
  // advances by 0.
  s_timerOrigin = now;
}

// The sync comes before the flag is cleared, or it would return at once and lose the last steps.
// EndLoop calls this before it zeroes LoopSteps, since a count below the origin would wrap to a
// huge span.
void EndLazyTimer() {
  SyncLazyTimer();
  s_lazyTimerRunning = false;
}

void SerialTransmitReady() {
  // Replaces the whole 16-bit status: the upper byte becomes 0, and low bits the program had
  // cleared are set again.
  if (SCSCR2.Get() & 0x20) SCFSR2.Set(0x00FF);
}
