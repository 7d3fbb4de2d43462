// The console model's clocked hardware between the CPU and its peripherals: the event
// service the run loop calls when the next event is due, the SH-4 interrupt controller
// (acceptance, priorities from IPRA and IPRC), the system ASIC's interrupt registers,
// exceptions raised the SH-4 way, SLEEP, and the bus hooks of the timed registers.
#pragma once

#include <cstdint>

// ISTNRM events.
constexpr uint32_t AsicVblankIn = 1u << 3;
constexpr uint32_t AsicVblankOut = 1u << 4;
constexpr uint32_t AsicHblank = 1u << 5;
constexpr uint32_t AsicMapleDmaEnd = 1u << 12;

// Exception codes (EXPEVT).
constexpr uint32_t ExceptionTrapa = 0x160;
constexpr uint32_t ExceptionGeneralIllegal = 0x180;
constexpr uint32_t ExceptionSlotIllegal = 0x1A0;

// Clock, timers, beam and ASIC as after a power-on, at cycle 0.
void ResetConsoleHardware();

// The earliest cycle at which the beam or an interrupt-enabled timer needs the loop.
uint64_t NextConsoleEventCycle();
// Brings the timers and the beam up to `now`, raising their events, then accepts the
// most urgent interrupt request that SR lets through. True when one was accepted.
bool ServiceConsoleEvents(uint64_t now);

// Set by SLEEP until an interrupt is accepted.
extern uint32_t CpuSleeping;
void EnterSleep();

// The current instruction raises `code`; it takes effect at the end of the step (after a
// delayed branch has finished), through ApplyPendingException.
void RaiseCpuException(uint32_t code);
void ApplyPendingException();
// An exception while SR.BL = 1 resets the SH-4: reported, and the emulation stops.
void StopOnBlockedException(uint32_t code, uint32_t pc);

void RaiseAsicEvent(uint32_t events);

// Bus hooks of the console model, called by the slow paths before anything else there:
// a read that returns true is answered with `value`, a write that returns true is done.
bool ConsoleBusRead(uint32_t address, uint32_t width, uint32_t& value);
bool ConsoleBusWrite(uint32_t address, uint32_t width, uint32_t value);

// Defined by the run loop: the vertical blank presents the frame and paces the run.
void ConsoleVerticalBlank();
