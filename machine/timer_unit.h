// The timer unit of the console model: channels 0-2 count down at Pφ divided by their
// prescaler. Nothing is done per step: a channel's count is worked out from the cycle
// count when the program reaches the block and when an underflow is due.
#pragma once

#include <cstdint>

// Every channel stopped at cycle `now`, counting from there once started.
void ResetTimerUnit(uint64_t now);
// Brings TCNT0-2 and the UNF bits up to `now`.
void SyncTimerUnit(uint64_t now);
// After the program wrote the block at `offset`: a channel just started or given a new
// prescaler counts from `now`.
void TimerUnitWritten(uint32_t offset, uint64_t now);
// The earliest underflow of a running channel whose interrupt is enabled (UNIE).
uint64_t NextTimerInterruptCycle();
// TUNI0-2 requests: bit n set when channel n has UNF and UNIE.
uint32_t TimerInterruptRequests();
// CPU cycles per count of a prescaler setting (TCR bits 2-0), 0 for a clock the
// console model does not provide (the RTC or an external clock).
uint64_t TimerCyclesPerCount(uint32_t prescaler);
