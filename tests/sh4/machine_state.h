// The whole machine state as the exactness tests compare it: the CPU registers, a hash
// of every RAM (system, video, sound, cache), the on-chip blocks and the register cells,
// and the counters the run loop keeps (frame steps, wrap counter, the console's cycle).
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"

struct MachineState {
  CpuStateRecord Cpu;  // 32-bit fields only: compared as bytes
  uint64_t Memory;
  uint64_t Cycle;
  uint32_t FrameSteps, WrapCounter, SoundReadPhase, Sleeping;
  bool operator==(const MachineState& o) const;
};

MachineState CaptureMachineState();
