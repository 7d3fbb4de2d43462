// On-chip register cells: fixed-width views into the register blocks, their reset
// values, the timer unit and the serial status.
#pragma once

#include <cstdint>
#include <cstring>

#include "machine/memory.h"

struct RegisterCell {
  uint8_t* Bytes = nullptr;  // into its block, set by BindRegisterCells
  uint8_t Width = 32;        // 8, 16 or 32
  uint32_t Get() const {
    switch (Width) {
      case 8: return Bytes[0];
      case 16: { uint16_t v; std::memcpy(&v, Bytes, 2); return v; }
      default: { uint32_t v; std::memcpy(&v, Bytes, 4); return v; }
    }
  }
  void Set(uint32_t value) const {
    switch (Width) {
      case 8: Bytes[0] = uint8_t(value); break;
      case 16: { uint16_t v = uint16_t(value); std::memcpy(Bytes, &v, 2); break; }
      default: std::memcpy(Bytes, &value, 4); break;
    }
  }
};

struct RegisterCellInfo {
  const char* Name;
  RegisterBlockId Block;
  uint32_t Offset;
  uint8_t Width;
  bool HasReset;
  uint32_t Reset;
};
// Every named cell, block by block, in address order.
extern const RegisterCellInfo RegisterCellTable[];
extern const int RegisterCellCount;
// The bound cell of RegisterCellTable[i].
extern RegisterCell RegisterCells[];
// By name ("TCNT0"); null when unknown.
const RegisterCell* FindRegisterCell(const char* name);

// Cells the emulator uses by name.
extern RegisterCell TRA, EXPEVT, INTEVT;
extern RegisterCell IPRA, IPRC;
extern RegisterCell TSTR, TCOR0, TCNT0, TCR0, TCOR1, TCNT1, TCR1, TCOR2, TCNT2, TCR2;
extern RegisterCell SCSCR2, SCFSR2;
extern RegisterCell MapleDmaPointer, MapleEnable, MapleStatus, MapleTimeout;

// CPU reset values, then every cell's reset value, then R and FR cleared.
void ResetHardwareRegisters();
// One timer step: channels 0, 1, 2 as TSTR starts them.
void TimerTick();
// The cells as `steps` calls of TimerTick leave them, worked out at once.
void TimerAdvance(uint64_t steps);
// SCFSR2 = 0x00FF while SCSCR2 bit 5 (transmit enable) is set.
void SerialTransmitReady();

// The simple model's timer while its run loop runs: nothing is done per step. The cells
// hold their values at a loop step and are brought up to the loop's count
// (LoopStepsNow) when the program or the debugger reaches the block, and at the loop's
// end. Start and end are the emulation thread's; on any other thread SyncLazyTimer does
// nothing.
void StartLazyTimer();
void SyncLazyTimer();
void EndLazyTimer();
