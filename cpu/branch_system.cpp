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
inline uint32_t& SourceRegister(const BlockOp* op, uint32_t* r) { return r[op->N]; }

// Rk_BANK: register k of the bank that is not active.
inline uint32_t& OtherBankRegister(const BlockOp* op) { return CpuState.R[CpuState.RB ^ 1][OpBank(op)]; }

inline uint32_t BranchTarget8(uint32_t address, uint32_t disp) { return address + 4 + disp * 2; }

// STC.L / STS.L: Rn -= 4, then the value goes to the new Rn.
inline void PushLong(const BlockOp* op, uint32_t* r, uint32_t value) {
  uint32_t& rn = Rn(op, r);
  rn -= 4;
  WriteLongWord(rn, value);
  NextInstruction();
}

// LDC.L / LDS.L: the long word at Rm, then Rm += 4.
inline uint32_t PopLong(const BlockOp* op, uint32_t* r) {
  uint32_t& rm = SourceRegister(op, r);
  uint32_t value = ReadLongWord(rm);
  rm += 4;
  return value;
}

}  // namespace

// ---- Branches without delay slot -------------------------------------------------

KESTROVA_HANDLER(Bt) {
  CpuStateRecord& c = CpuState;
  c.PC = c.T ? BranchTarget8(c.PC, OpSDisp8(op)) : c.PC + 2;
}

KESTROVA_HANDLER(Bf) {
  CpuStateRecord& c = CpuState;
  c.PC = c.T ? c.PC + 2 : BranchTarget8(c.PC, OpSDisp8(op));
}

// ---- Delayed branches: capture, run the slot, then write PC and PR -------------
// The target is worked out before the slot runs, so that only it lives across the slot.

KESTROVA_HANDLER(Bra) {
  uint32_t target = CpuState.PC + 4 + OpSDisp12(op) * 2;
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Bsr) {
  uint32_t address = CpuState.PC, target = address + 4 + OpSDisp12(op) * 2;
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PR = address + 4;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Braf) {
  uint32_t target = CpuState.PC + 4 + SourceRegister(op, r);
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Bsrf) {
  uint32_t address = CpuState.PC, target = address + 4 + SourceRegister(op, r);
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PR = address + 4;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Jmp) {
  uint32_t target = SourceRegister(op, r);
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Jsr) {
  uint32_t address = CpuState.PC, target = SourceRegister(op, r);
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PR = address + 4;
  CpuState.PC = target;
}

KESTROVA_HANDLER(Rts) {
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = CpuState.PR;
}

// The new SR (bank included) takes effect at the start of the next step.
KESTROVA_HANDLER(Rte) {
  if (!ExecuteDelaySlot(op, r)) return;
  LoadStatusRegister(CpuState.SSR);
  CpuState.PC = CpuState.SPC;
}

// The condition is T as the branch finds it, before its slot runs: compilers put the
// instruction that sets T for the next branch into this slot (CMP; BF/S; DT).
KESTROVA_HANDLER(BtS) {
  uint32_t address = CpuState.PC;
  uint32_t next = CpuState.T ? BranchTarget8(address, OpSDisp8(op)) : address + 4;
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = next;
}

KESTROVA_HANDLER(BfS) {
  uint32_t address = CpuState.PC;
  uint32_t next = CpuState.T ? address + 4 : BranchTarget8(address, OpSDisp8(op));
  if (!ExecuteDelaySlot(op, r)) return;
  CpuState.PC = next;
}

// ---- TRAPA -----------------------------------------------------------------------

KESTROVA_HANDLER(Trapa) {
  CpuStateRecord& c = CpuState;
  if (c.BL && ConsoleHardware()) {
    StopOnBlockedException(ExceptionTrapa, c.PC);
    return;
  }
  TRA.Set(OpI8(op) << 2);
  c.SPC = c.PC + 2;
  ComposeStatusRegister();
  c.SSR = c.SrImage;
  c.SGR = Reg(15);
  c.MD = c.BL = c.RB = 1;  // R8-R15 follow at the next step's bank sync
  EXPEVT.Set(0x160);
  c.PC = c.VBR + 0x100;
}

// ---- LDC / LDS -------------------------------------------------------------------

KESTROVA_HANDLER(LdcSr) {
  LoadStatusRegister(SourceRegister(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(LdcGbr) {
  CpuState.GBR = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcVbr) {
  CpuState.VBR = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcSsr) {
  CpuState.SSR = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcSpc) {
  CpuState.SPC = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcDbr) {
  CpuState.DBR = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcBank) {
  OtherBankRegister(op) = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsMach) {
  CpuState.MACH = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsMacl) {
  CpuState.MACL = SourceRegister(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsPr) {
  CpuState.PR = SourceRegister(op, r);
  NextInstruction();
}

// The increment goes to the register that supplied the address, of the bank active when
// the instruction began. R8-R15 are a single set on the SH-4 and the next step's bank
// sync copies them from that bank, so for m >= 8 the bank the loaded SR selects takes
// the incremented address too: a popped stack pointer survives the bank change.
KESTROVA_HANDLER(LdcLSr) {
  CpuStateRecord& c = CpuState;
  uint32_t m = OpN(op), bank = c.RB;
  uint32_t address = c.R[bank][m];
  LoadStatusRegister(ReadLongWord(address));
  c.R[bank][m] = address + 4;
  if (m >= 8) c.R[c.RB][m] = address + 4;
  NextInstruction();
}

KESTROVA_HANDLER(LdcLGbr) {
  CpuState.GBR = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcLVbr) {
  CpuState.VBR = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcLSsr) {
  CpuState.SSR = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcLSpc) {
  CpuState.SPC = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcLDbr) {
  CpuState.DBR = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdcLBank) {
  uint32_t value = PopLong(op, r);
  OtherBankRegister(op) = value;
  NextInstruction();
}

KESTROVA_HANDLER(LdsLMach) {
  CpuState.MACH = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsLMacl) {
  CpuState.MACL = PopLong(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(LdsLPr) {
  CpuState.PR = PopLong(op, r);
  NextInstruction();
}

// ---- STC / STS -------------------------------------------------------------------

// SrImage is not composed every step; nothing earlier in this step changed SR.
KESTROVA_HANDLER(StcSr) {
  ComposeStatusRegister();
  Rn(op, r) = CpuState.SrImage;
  NextInstruction();
}

KESTROVA_HANDLER(StcGbr) {
  Rn(op, r) = CpuState.GBR;
  NextInstruction();
}

KESTROVA_HANDLER(StcVbr) {
  Rn(op, r) = CpuState.VBR;
  NextInstruction();
}

KESTROVA_HANDLER(StcSsr) {
  Rn(op, r) = CpuState.SSR;
  NextInstruction();
}

KESTROVA_HANDLER(StcSpc) {
  Rn(op, r) = CpuState.SPC;
  NextInstruction();
}

KESTROVA_HANDLER(StcSgr) {
  Rn(op, r) = CpuState.SGR;
  NextInstruction();
}

KESTROVA_HANDLER(StcDbr) {
  Rn(op, r) = CpuState.DBR;
  NextInstruction();
}

KESTROVA_HANDLER(StcBank) {
  Rn(op, r) = OtherBankRegister(op);
  NextInstruction();
}

KESTROVA_HANDLER(StsMach) {
  Rn(op, r) = CpuState.MACH;
  NextInstruction();
}

KESTROVA_HANDLER(StsMacl) {
  Rn(op, r) = CpuState.MACL;
  NextInstruction();
}

KESTROVA_HANDLER(StsPr) {
  Rn(op, r) = CpuState.PR;
  NextInstruction();
}

KESTROVA_HANDLER(StcLSr) {
  ComposeStatusRegister();
  PushLong(op, r, CpuState.SrImage);
}

KESTROVA_HANDLER(StcLGbr) { PushLong(op, r, CpuState.GBR); }
KESTROVA_HANDLER(StcLVbr) { PushLong(op, r, CpuState.VBR); }
KESTROVA_HANDLER(StcLSsr) { PushLong(op, r, CpuState.SSR); }
KESTROVA_HANDLER(StcLSpc) { PushLong(op, r, CpuState.SPC); }
KESTROVA_HANDLER(StcLSgr) { PushLong(op, r, CpuState.SGR); }
KESTROVA_HANDLER(StcLDbr) { PushLong(op, r, CpuState.DBR); }
KESTROVA_HANDLER(StcLBank) { PushLong(op, r, OtherBankRegister(op)); }
KESTROVA_HANDLER(StsLMach) { PushLong(op, r, CpuState.MACH); }
KESTROVA_HANDLER(StsLMacl) { PushLong(op, r, CpuState.MACL); }
KESTROVA_HANDLER(StsLPr) { PushLong(op, r, CpuState.PR); }

// ---- Flags and miscellaneous -----------------------------------------------------

KESTROVA_HANDLER(Clrt) {
  CpuState.T = 0;
  NextInstruction();
}

KESTROVA_HANDLER(Sett) {
  CpuState.T = 1;
  NextInstruction();
}

KESTROVA_HANDLER(Clrs) {
  CpuState.S = 0;
  NextInstruction();
}

KESTROVA_HANDLER(Sets) {
  CpuState.S = 1;
  NextInstruction();
}

KESTROVA_HANDLER(Clrmac) {
  CpuState.MACH = CpuState.MACL = 0;
  NextInstruction();
}

KESTROVA_HANDLER(Nop) { NextInstruction(); }

// The console model waits for the next interrupt; SPC will be the next instruction.
KESTROVA_HANDLER(Sleep) {
  if (ConsoleHardware()) {
    NextInstruction();
    EnterSleep();
    return;
  }
  DebugPrint("Standby mode not implemented (SLEEP called)");
  NextInstruction();
}

KESTROVA_HANDLER(Ldtlb) {
  DebugPrint("TLB not implemented");
  NextInstruction();
}

// ---- Cache instructions: no cache is modelled; the console has store queues ------

KESTROVA_HANDLER(Pref) {
  // On the console PREF to the store-queue area writes a queue out.
  if (ConsoleHardware() && StoreQueueAddress(Rn(op, r)))
    FlushStoreQueue(Rn(op, r));
  else
    DebugPrint("@Cache instruction PREF called");
  NextInstruction();
}

KESTROVA_HANDLER(Ocbi) {
  DebugPrint("@Cache instruction OCBI called");
  NextInstruction();
}

KESTROVA_HANDLER(Ocbp) {
  DebugPrint("@Cache instruction OCBP called");
  NextInstruction();
}

KESTROVA_HANDLER(Ocbwb) {
  DebugPrint("@Cache instruction OCBWB called");
  NextInstruction();
}

KESTROVA_HANDLER(MovcaL) {
  WriteLongWord(Rn(op, r), R0(r));
  DebugPrint("@Cache instruction MOVCA.L called");
  NextInstruction();
}
