// Operand fields of the decoded instruction `op`; `r` is the active bank's R0-R15.
#pragma once

#include <cstdint>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"

inline uint32_t OpN(const BlockOp* op) { return op->N; }
inline uint32_t OpM(const BlockOp* op) { return op->M; }
inline uint32_t OpD4(const BlockOp* op) { return op->Opcode & 15; }
inline uint32_t OpD8(const BlockOp* op) { return op->Opcode & 0xFF; }
inline uint32_t OpI8(const BlockOp* op) { return op->Opcode & 0xFF; }
inline uint32_t OpSImm8(const BlockOp* op) { return uint32_t(int32_t(int8_t(op->Opcode & 0xFF))); }
inline uint32_t OpSDisp8(const BlockOp* op) { return OpSImm8(op); }
inline uint32_t OpSDisp12(const BlockOp* op) {
  uint32_t d = op->Opcode & 0xFFF;
  return (d & 0x800) ? (d | 0xFFFFF000u) : d;
}
// Bank register number of the Rk_BANK forms (bits 6-4).
inline uint32_t OpBank(const BlockOp* op) { return (op->Opcode >> 4) & 7; }

inline uint32_t& Rn(const BlockOp* op, uint32_t* r) { return r[op->N]; }
inline uint32_t& Rm(const BlockOp* op, uint32_t* r) { return r[op->M]; }
inline uint32_t& R0(uint32_t* r) { return r[0]; }

// The end of every handler that is not a branch.
inline void NextInstruction() { CpuState.PC += 2; }

inline uint32_t SignExtend8(uint32_t v) { return uint32_t(int32_t(int8_t(v))); }
inline uint32_t SignExtend16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }
