// Operand fields of the current instruction word.
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"

inline uint32_t OpN() { return (CpuState.CurrentOpcode >> 8) & 15; }
inline uint32_t OpM() { return (CpuState.CurrentOpcode >> 4) & 15; }
inline uint32_t OpD4() { return CpuState.CurrentOpcode & 15; }
inline uint32_t OpD8() { return CpuState.CurrentOpcode & 0xFF; }
inline uint32_t OpI8() { return CpuState.CurrentOpcode & 0xFF; }
inline uint32_t OpSImm8() { return uint32_t(int32_t(int8_t(CpuState.CurrentOpcode & 0xFF))); }
inline uint32_t OpSDisp8() { return OpSImm8(); }
inline uint32_t OpSDisp12() {
  uint32_t d = CpuState.CurrentOpcode & 0xFFF;
  return (d & 0x800) ? (d | 0xFFFFF000u) : d;
}
// Bank register number of the Rk_BANK forms (bits 6-4).
inline uint32_t OpBank() { return (CpuState.CurrentOpcode >> 4) & 7; }

inline uint32_t& Rn() { return Reg(OpN()); }
inline uint32_t& Rm() { return Reg(OpM()); }
inline uint32_t& R0() { return Reg(0); }

// The end of every handler that is not a branch.
inline void NextInstruction() { CpuState.PC += 2; }

inline uint32_t SignExtend8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
inline uint32_t SignExtend16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }
