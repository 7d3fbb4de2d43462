#include "cpu/cpu_state.h"

#include "cpu/decode.h"
#include "machine/console.h"
#include "machine/hardware_model.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/message_output.h"
#include "services/settings.h"

CpuStateRecord CpuState;

void LoadStatusRegister(uint32_t value) {
  CpuStateRecord& c = CpuState;
  c.MD = (value >> 30) & 1;
  c.RB = (value >> 29) & 1;
  c.BL = (value >> 28) & 1;
  c.FD = (value >> 15) & 1;
  c.M = (value >> 9) & 1;
  c.Q = (value >> 8) & 1;
  c.IMASK = (value >> 4) & 15;
  c.S = (value >> 1) & 1;
  c.T = value & 1;
  if (ConsoleHardware()) StepAttention |= AttentionEvents;  // IMASK or BL may admit a request
}

void ResetCpuState() {
  CpuStateRecord& c = CpuState;
  c.PC = 0xA0000000;
  c.VBR = 0;
  c.PR = 0;
  c.FPSCR = 0x00040001;
  c.MD = c.RB = c.BL = 1;
  c.FD = c.M = c.Q = c.S = c.T = 0;
  c.IMASK = 15;
  c.SrImage = 0x700000F0;
}

KESTROVA_HANDLER(UnhandledInstruction) {
  CpuState.CurrentOpcode = op->Opcode;
  if (ConsoleHardware()) {
    // In a delay slot PC still holds the branch, whose word is not the one decoded.
    bool slot = ReadWord(CpuState.PC) != uint16_t(op->Opcode);
    RaiseCpuException(slot ? ExceptionSlotIllegal : ExceptionGeneralIllegal);
    return;
  }
  uint32_t pc = CpuState.PC;
  uint16_t word = ReadWord(pc);
  DebugPrint("Unhandled instruction H'%04X at H'%08X", word, pc);
  ShowMessage("CPU (SH-4) Error", MessageBoxIconStop, "Unhandled instruction H'%04X at H'%08X",
              word, pc);
  if (Settings.AdvancePCOnUnhandled) {
    CpuState.PC = pc + 2;
    return;
  }
  LastStopReason = StopReason::Unhandled;
  StopEmulation(true);
}

// The debug line, the message and the stop are UnhandledInstruction's; the word the
// message names is the slot's, at the branch's address + 2.
bool SlotIllegalInstruction(uint32_t branchAddress, uint16_t opcode) {
  if (ConsoleHardware()) {
    // The console raises the exception with SPC on the branch, which ends here.
    CpuState.CurrentOpcode = opcode;
    RaiseCpuException(ExceptionSlotIllegal);
    return false;
  }
  uint32_t slot = branchAddress + 2;
  DebugPrint("Unhandled slot illegal instruction H'%04X at H'%08X (delay slot of H'%08X)", opcode,
             slot, branchAddress);
  ShowMessage("CPU (SH-4) Error", MessageBoxIconStop,
              "Unhandled slot illegal instruction H'%04X at H'%08X (delay slot of H'%08X)", opcode,
              slot, branchAddress);
  if (Settings.AdvancePCOnUnhandled) return true;  // skipped as if it were a NOP
  CpuState.PC = branchAddress;
  LastStopReason = StopReason::Unhandled;
  StopEmulation(true);
  return false;
}
