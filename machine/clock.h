// The console model's one clock. Time is counted in SH-4 cycles of a 200 MHz clock;
// one step of the run loop (an instruction, or a delayed branch together with its
// slot) is one cycle. Every timed part of the console derives its rate from this count,
// so a run is the same whatever the host's speed.
#pragma once

#include <cstdint>

constexpr uint64_t kCpuClockHz = 200'000'000;
constexpr uint64_t kPeripheralClockHz = kCpuClockHz / 4;  // Pφ = 50 MHz
constexpr uint64_t kCpuCyclesPerPeripheralClock = kCpuClockHz / kPeripheralClockHz;
constexpr uint64_t kVideoClockHz = 27'000'000;  // the pixel clock of VGA; NTSC/PAL use half
constexpr uint64_t kNoCycle = ~uint64_t(0);     // an event that never comes

// Cycles since the last reset of the console model (kept by the run loop).
uint64_t CurrentCycle();
// SLEEP: time jumps forward to `cycle` (never backwards).
void SkipToCycle(uint64_t cycle);
// Back to cycle 0 (the console model's reset).
void ResetCycleCount();
