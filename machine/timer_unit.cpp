/*
 * Derives three down-counters from elapsed CPU cycles. Each channel pairs its count cell with the
 * cycle in s_origin at which that count was exact; SyncChannel advances both together, and
 * NextTimerInterruptCycle projects the next underflow from the same pair. TimerUnitWritten moves
 * the origin without folding in elapsed counts, so SyncTimerUnit must run before a register write
 * or those counts are lost.
 */
#include "machine/timer_unit.h"

#include <cstring>

#include "machine/clock.h"
#include "machine/registers.h"

namespace {

struct Channel {
  const RegisterCell* Count;
  const RegisterCell* Constant;
  const RegisterCell* Control;
};
const Channel kChannels[3] = {
    {&TCNT0, &TCOR0, &TCR0}, {&TCNT1, &TCOR1, &TCR1}, {&TCNT2, &TCOR2, &TCR2}};

constexpr uint32_t kUnderflow = 0x100;                // TCR.UNF
constexpr uint32_t kUnderflowInterruptEnable = 0x20;  // TCR.UNIE

// The cell values hold at s_origin[ch]; s_started and s_prescaler are what they were
// when the channel was last brought up to date.
uint64_t s_origin[3];
uint32_t s_started;
uint32_t s_prescaler[3];

inline uint32_t Load32(const RegisterCell& c) {
  uint32_t v;
  std::memcpy(&v, c.Bytes, 4);
  return v;
}
inline void Store32(const RegisterCell& c, uint32_t v) { std::memcpy(c.Bytes, &v, 4); }

inline bool Running(int ch) { return (TSTR.Bytes[0] >> ch) & 1; }
inline uint32_t Prescaler(int ch) { return kChannels[ch].Control->Get() & 7; }

void SyncChannel(int ch, uint64_t now) {
  uint64_t period = TimerCyclesPerCount(Prescaler(ch));
  if (!Running(ch) || period == 0 || now <= s_origin[ch]) {
    // A stopped channel drags its origin along, so the time it stood still is not counted once it
    // runs again.
    if (!Running(ch) || period == 0) s_origin[ch] = now;
    return;
  }
  uint64_t counts = (now - s_origin[ch]) / period;
  if (counts == 0) return;
  s_origin[ch] += counts * period;  // keeps the phase of the prescaler
  const Channel& c = kChannels[ch];
  uint64_t value = Load32(*c.Count);
  // Reaching exactly 0 is not yet an underflow; that takes one more count.
  if (counts <= value) {
    Store32(*c.Count, uint32_t(value - counts));
    return;
  }
  // Counting past 0 loads TCOR and sets UNF; after that it runs TCOR + 1 counts a turn.
  uint64_t constant = Load32(*c.Constant);
  // With count 2, TCOR 9 and 5 counts elapsed, the cell goes 1, 0, 9, 8, 7: left is (5 - 2 - 1) %
  // 10 = 2 and 9 - 2 = 7. The 64-bit constant keeps TCOR + 1 from wrapping to a zero divisor at
  // 0xFFFFFFFF.
  uint64_t left = (counts - value - 1) % (constant + 1);
  Store32(*c.Count, uint32_t(constant - left));
  c.Control->Set(c.Control->Get() | kUnderflow);
}

}  // namespace

uint64_t TimerCyclesPerCount(uint32_t prescaler) {
  // Pφ / 4, 16, 64, 256, 1024.
  if (prescaler > 4) return 0;
  return kCpuCyclesPerPeripheralClock << (2 + 2 * prescaler);
}

void ResetTimerUnit(uint64_t now) {
  for (int ch = 0; ch < 3; ++ch) {
    s_origin[ch] = now;
    s_prescaler[ch] = Prescaler(ch);
  }
  s_started = TSTR.Bytes[0] & 7;
}

void SyncTimerUnit(uint64_t now) {
  for (int ch = 0; ch < 3; ++ch) SyncChannel(ch, now);
}

void TimerUnitWritten(uint32_t offset, uint64_t now) {
  (void)offset;
  uint32_t started = TSTR.Bytes[0] & 7;
  for (int ch = 0; ch < 3; ++ch) {
    uint32_t prescaler = Prescaler(ch);
    // Only a 0 to 1 change counts as a start. Rewriting a set bit keeps the origin, and with it
    // the partly elapsed count.
    bool start = (started >> ch & 1) && !(s_started >> ch & 1);
    if (start || prescaler != s_prescaler[ch]) s_origin[ch] = now;
    s_prescaler[ch] = prescaler;
  }
  s_started = started;
}

uint64_t NextTimerInterruptCycle() {
  uint64_t next = kNoCycle;
  for (int ch = 0; ch < 3; ++ch) {
    const Channel& c = kChannels[ch];
    uint64_t period = TimerCyclesPerCount(Prescaler(ch));
    if (!Running(ch) || period == 0 || !(c.Control->Get() & kUnderflowInterruptEnable)) continue;
    // The extra count is the step past 0, so a count of 0 is due one period after the origin.
    uint64_t due = s_origin[ch] + (uint64_t(Load32(*c.Count)) + 1) * period;
    if (due < next) next = due;
  }
  return next;
}

uint32_t TimerInterruptRequests() {
  uint32_t requests = 0;
  for (int ch = 0; ch < 3; ++ch) {
    uint32_t control = kChannels[ch].Control->Get();
    if ((control & kUnderflow) && (control & kUnderflowInterruptEnable)) requests |= 1u << ch;
  }
  return requests;
}
