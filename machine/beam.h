// The video beam of the console model: line and field from the cycle count and the
// timing registers (SPG_LOAD, SPG_VBLANK, SPG_HBLANK, SPG_HBLANK_INT, SPG_VBLANK_INT,
// SPG_CONTROL), and the blank events it raises.
#pragma once

#include <cstdint>

constexpr uint32_t SpgHblankIntAddress = 0xA05F80C8;
constexpr uint32_t SpgVblankIntAddress = 0xA05F80CC;
constexpr uint32_t SpgControlAddress = 0xA05F80D0;
constexpr uint32_t SpgHblankAddress = 0xA05F80D4;
constexpr uint32_t SpgLoadAddress = 0xA05F80D8;
constexpr uint32_t SpgVblankAddress = 0xA05F80DC;
constexpr uint32_t SpgStatusAddress = 0xA05F810C;

// 640 x 480 VGA at 60 Hz: 858 clocks x 525 lines of 27 MHz.
constexpr uint32_t kDefaultSpgLoad = (524u << 16) | 857;
constexpr uint32_t kDefaultSpgHblank = (126u << 16) | 837;
constexpr uint32_t kDefaultSpgVblank = (36u << 16) | 516;
constexpr uint32_t kDefaultSpgVblankInt = (21u << 16) | 520;
constexpr uint32_t kDefaultSpgHblankInt = 837u << 16;
constexpr uint32_t kDefaultSpgControl = 0;

enum BeamEvent { BeamVblankIn, BeamVblankOut, BeamHblank, BeamEventCount };

// Writes the VGA defaults into the timing registers and starts frame 0 at `now`.
void ResetBeam(uint64_t now);
// A timing register changed: a new line length, frame length, clock or scan restarts
// the frame at line 0; new interrupt lines apply from the next line on.
void BeamTimingWritten(uint64_t now);
bool IsBeamTimingRegister(uint32_t address);
// SPG_STATUS at `now`: bits 9-0 line, 10 field, 11 blank, 12 h-blank, 13 v-blank.
uint32_t BeamStatus(uint64_t now);
// The earliest pending beam event.
uint64_t NextBeamEventCycle();
// Fires every beam event due at or before `now`, in time order, through `fire`.
void RunBeamEvents(uint64_t now, void (*fire)(BeamEvent event));
