// Branches, TRAPA and RTE, control and system register transfers, flag and cache
// instructions.
#include <cstdint>

#include "cpu/cpu_state.h"
#include "cpu/decode.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"
#include "machine/console.h"
#include "machine/hardware_model.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "services/message_output.h"

namespace {

// LDC, LDS, JMP, JSR, BRAF and BSRF name their source register in bits 11-8.
inline uint32_t& SourceRegister() { return Reg(OpN()); }

// Rk_BANK: register k of the bank that is not active.
inline uint32_t& OtherBankRegister() { return CpuState.R[CpuState.RB ^ 1][OpBank()]; }

inline uint32_t BranchTarget8(uint32_t address, uint32_t disp) { return address + 4 + disp * 2; }

// STC.L / STS.L: Rn -= 4, then the value goes to the new Rn.
inline void PushLong(uint32_t value) {
  uint32_t& rn = Rn();
  rn -= 4;
  WriteLongWord(rn, value);
  NextInstruction();
}

// LDC.L / LDS.L: the long word at Rm, then Rm += 4.
inline uint32_t PopLong() {
  uint32_t& rm = SourceRegister();
  uint32_t value = ReadLongWord(rm);
  rm += 4;
  return value;
}

}  // namespace

// ---- Branches without delay slot -------------------------------------------------

void Bt() {
  CpuStateRecord& c = CpuState;
  c.PC = c.T ? BranchTarget8(c.PC, OpSDisp8()) : c.PC + 2;
}

void Bf() {
  CpuStateRecord& c = CpuState;
  c.PC = c.T ? c.PC + 2 : BranchTarget8(c.PC, OpSDisp8());
}

// ---- Delayed branches: capture, run the slot, then write PC and PR -------------

void Bra() {
  uint32_t address = CpuState.PC, disp = OpSDisp12();
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = address + 4 + disp * 2;
}

void Bsr() {
  uint32_t address = CpuState.PC, disp = OpSDisp12();
  if (!ExecuteDelaySlot()) return;
  CpuState.PR = address + 4;
  CpuState.PC = address + 4 + disp * 2;
}

void Braf() {
  uint32_t address = CpuState.PC, offset = SourceRegister();
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = address + 4 + offset;
}

void Bsrf() {
  uint32_t address = CpuState.PC, offset = SourceRegister();
  if (!ExecuteDelaySlot()) return;
  CpuState.PR = address + 4;
  CpuState.PC = address + 4 + offset;
}

void Jmp() {
  uint32_t target = SourceRegister();
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = target;
}

void Jsr() {
  uint32_t address = CpuState.PC, target = SourceRegister();
  if (!ExecuteDelaySlot()) return;
  CpuState.PR = address + 4;
  CpuState.PC = target;
}

void Rts() {
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = CpuState.PR;
}

// The new SR (bank included) takes effect at the start of the next step.
void Rte() {
  if (!ExecuteDelaySlot()) return;
  LoadStatusRegister(CpuState.SSR);
  CpuState.PC = CpuState.SPC;
}

// The condition is T as the branch finds it, before its slot runs: compilers put the
// instruction that sets T for the next branch into this slot (CMP; BF/S; DT).
void BtS() {
  uint32_t address = CpuState.PC, disp = OpSDisp8(), taken = CpuState.T;
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = taken ? BranchTarget8(address, disp) : address + 4;
}

void BfS() {
  uint32_t address = CpuState.PC, disp = OpSDisp8(), taken = !CpuState.T;
  if (!ExecuteDelaySlot()) return;
  CpuState.PC = taken ? BranchTarget8(address, disp) : address + 4;
}

// ---- TRAPA -----------------------------------------------------------------------

void Trapa() {
  CpuStateRecord& c = CpuState;
  if (c.BL && ConsoleHardware()) {
    StopOnBlockedException(ExceptionTrapa, c.PC);
    return;
  }
  TRA.Set(OpI8() << 2);
  c.SPC = c.PC + 2;
  ComposeStatusRegister();
  c.SSR = c.SrImage;
  c.SGR = Reg(15);
  c.MD = c.BL = c.RB = 1;  // R8-R15 follow at the next step's bank sync
  EXPEVT.Set(0x160);
  c.PC = c.VBR + 0x100;
}

// ---- LDC / LDS -------------------------------------------------------------------

void LdcSr() {
  LoadStatusRegister(SourceRegister());
  NextInstruction();
}

void LdcGbr() {
  CpuState.GBR = SourceRegister();
  NextInstruction();
}

void LdcVbr() {
  CpuState.VBR = SourceRegister();
  NextInstruction();
}

void LdcSsr() {
  CpuState.SSR = SourceRegister();
  NextInstruction();
}

void LdcSpc() {
  CpuState.SPC = SourceRegister();
  NextInstruction();
}

void LdcDbr() {
  CpuState.DBR = SourceRegister();
  NextInstruction();
}

void LdcBank() {
  OtherBankRegister() = SourceRegister();
  NextInstruction();
}

void LdsMach() {
  CpuState.MACH = SourceRegister();
  NextInstruction();
}

void LdsMacl() {
  CpuState.MACL = SourceRegister();
  NextInstruction();
}

void LdsPr() {
  CpuState.PR = SourceRegister();
  NextInstruction();
}

// The increment goes to the register that supplied the address, of the bank active when
// the instruction began. R8-R15 are a single set on the SH-4 and the next step's bank
// sync copies them from that bank, so for m >= 8 the bank the loaded SR selects takes
// the incremented address too: a popped stack pointer survives the bank change.
void LdcLSr() {
  CpuStateRecord& c = CpuState;
  uint32_t m = OpN(), bank = c.RB;
  uint32_t address = c.R[bank][m];
  LoadStatusRegister(ReadLongWord(address));
  c.R[bank][m] = address + 4;
  if (m >= 8) c.R[c.RB][m] = address + 4;
  NextInstruction();
}

void LdcLGbr() {
  CpuState.GBR = PopLong();
  NextInstruction();
}

void LdcLVbr() {
  CpuState.VBR = PopLong();
  NextInstruction();
}

void LdcLSsr() {
  CpuState.SSR = PopLong();
  NextInstruction();
}

void LdcLSpc() {
  CpuState.SPC = PopLong();
  NextInstruction();
}

void LdcLDbr() {
  CpuState.DBR = PopLong();
  NextInstruction();
}

void LdcLBank() {
  uint32_t value = PopLong();
  OtherBankRegister() = value;
  NextInstruction();
}

void LdsLMach() {
  CpuState.MACH = PopLong();
  NextInstruction();
}

void LdsLMacl() {
  CpuState.MACL = PopLong();
  NextInstruction();
}

void LdsLPr() {
  CpuState.PR = PopLong();
  NextInstruction();
}

// ---- STC / STS -------------------------------------------------------------------

// SrImage is not composed every step; nothing earlier in this step changed SR.
void StcSr() {
  ComposeStatusRegister();
  Rn() = CpuState.SrImage;
  NextInstruction();
}

void StcGbr() {
  Rn() = CpuState.GBR;
  NextInstruction();
}

void StcVbr() {
  Rn() = CpuState.VBR;
  NextInstruction();
}

void StcSsr() {
  Rn() = CpuState.SSR;
  NextInstruction();
}

void StcSpc() {
  Rn() = CpuState.SPC;
  NextInstruction();
}

void StcSgr() {
  Rn() = CpuState.SGR;
  NextInstruction();
}

void StcDbr() {
  Rn() = CpuState.DBR;
  NextInstruction();
}

void StcBank() {
  Rn() = OtherBankRegister();
  NextInstruction();
}

void StsMach() {
  Rn() = CpuState.MACH;
  NextInstruction();
}

void StsMacl() {
  Rn() = CpuState.MACL;
  NextInstruction();
}

void StsPr() {
  Rn() = CpuState.PR;
  NextInstruction();
}

void StcLSr() {
  ComposeStatusRegister();
  PushLong(CpuState.SrImage);
}

void StcLGbr() { PushLong(CpuState.GBR); }
void StcLVbr() { PushLong(CpuState.VBR); }
void StcLSsr() { PushLong(CpuState.SSR); }
void StcLSpc() { PushLong(CpuState.SPC); }
void StcLSgr() { PushLong(CpuState.SGR); }
void StcLDbr() { PushLong(CpuState.DBR); }
void StcLBank() { PushLong(OtherBankRegister()); }
void StsLMach() { PushLong(CpuState.MACH); }
void StsLMacl() { PushLong(CpuState.MACL); }
void StsLPr() { PushLong(CpuState.PR); }

// ---- Flags and miscellaneous -----------------------------------------------------

void Clrt() {
  CpuState.T = 0;
  NextInstruction();
}

void Sett() {
  CpuState.T = 1;
  NextInstruction();
}

void Clrs() {
  CpuState.S = 0;
  NextInstruction();
}

void Sets() {
  CpuState.S = 1;
  NextInstruction();
}

void Clrmac() {
  CpuState.MACH = CpuState.MACL = 0;
  NextInstruction();
}

void Nop() { NextInstruction(); }

// The console model waits for the next interrupt; SPC will be the next instruction.
void Sleep() {
  if (ConsoleHardware()) {
    NextInstruction();
    EnterSleep();
    return;
  }
  DebugPrint("Standby mode not implemented (SLEEP called)");
  NextInstruction();
}

void Ldtlb() {
  DebugPrint("TLB not implemented");
  NextInstruction();
}

// ---- Cache instructions: no cache is modelled; the console has store queues ------

void Pref() {
  // On the console PREF to the store-queue area writes a queue out.
  if (ConsoleHardware() && StoreQueueAddress(Rn()))
    FlushStoreQueue(Rn());
  else
    DebugPrint("@Cache instruction PREF called");
  NextInstruction();
}

void Ocbi() {
  DebugPrint("@Cache instruction OCBI called");
  NextInstruction();
}

void Ocbp() {
  DebugPrint("@Cache instruction OCBP called");
  NextInstruction();
}

void Ocbwb() {
  DebugPrint("@Cache instruction OCBWB called");
  NextInstruction();
}

void MovcaL() {
  WriteLongWord(Rn(), R0());
  DebugPrint("@Cache instruction MOVCA.L called");
  NextInstruction();
}
