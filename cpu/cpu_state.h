// The SH-4 register file and the operations the emulation step performs on it.
#pragma once

#include <cstdint>

struct CpuStateRecord {
  uint32_t R[2][16];  // R[bank][n]; instructions use R[RB][n]
  uint32_t PC;
  uint32_t CurrentOpcode;
  // SR fields, each 0 or 1 (IMASK 0..15).
  uint32_t MD, RB, BL, FD, M, Q, S, T, IMASK;
  uint32_t SrImage;       // composed SR
  uint32_t PreviousBank;  // RB when the last step began
  uint32_t GBR, VBR, SSR, SPC, SGR, DBR;
  uint32_t MACH, MACL, PR;
  uint32_t FPSCR, FPUL;
  uint32_t FR[2][16];  // raw single bit patterns; bank FPSCR.FR is FR0-FR15
};

extern CpuStateRecord CpuState;

// General register Rn of the current bank.
inline uint32_t& Reg(uint32_t n) { return CpuState.R[CpuState.RB][n]; }

constexpr uint32_t SrDefinedMask = 0x700083F3;

// SrImage = MD<<30 | RB<<29 | BL<<28 | FD<<15 | M<<9 | Q<<8 | IMASK<<4 | S<<1 | T.
inline uint32_t ComposedStatusRegister() {
  const CpuStateRecord& c = CpuState;
  return c.MD << 30 | c.RB << 29 | c.BL << 28 | c.FD << 15 | c.M << 9 | c.Q << 8 |
         c.IMASK << 4 | c.S << 1 | c.T;
}
inline void ComposeStatusRegister() { CpuState.SrImage = ComposedStatusRegister(); }

// Copies R8-R15 of the previous bank into the active one when RB changed.
inline void SyncRegisterBanks() {
  CpuStateRecord& c = CpuState;
  if (c.PreviousBank != c.RB) {
    for (int i = 8; i < 16; ++i) c.R[c.RB][i] = c.R[c.PreviousBank][i];
    c.PreviousBank = c.RB;
  }
}

// Splits a value into the SR fields (bits outside 0x700083F3 are dropped);
// SrImage is left to the next ComposeStatusRegister.
void LoadStatusRegister(uint32_t value);

// The CPU part of a reset (PC 0xA0000000, SR 0x700000F0, FPSCR 0x00040001 ...).
void ResetCpuState();


// A slot-illegal word met in the delay slot of the branch at `branchAddress`; the word is
// not executed. Reported like an unhandled word. Returns true when the branch goes on with
// the word skipped (AdvancePCOnUnhandled), false when the branch must end at once without
// writing PC or PR: the run stops with PC on the branch. Kept out of line, so that the
// branch handlers stay small.
[[gnu::cold, gnu::noinline]] bool SlotIllegalInstruction(uint32_t branchAddress, uint16_t opcode);
