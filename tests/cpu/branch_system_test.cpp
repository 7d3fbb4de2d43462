#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "machine/registers.h"
#include "machine/run_loop.h"
#include "platform/platform.h"
#include "services/settings.h"
#include "tests/cpu/cpu_test_fixture.h"

namespace {

using BranchSystemTest = CpuTest;

constexpr uint32_t kA = 0x8C011000;  // address of the branch under test
constexpr uint32_t kOldPr = 0x8C0F0000;

TEST_F(BranchSystemTest, BranchesWithoutDelaySlot) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t T;
    uint32_t Pc;
  };
  const Case cases[] = {
      {"BT -2 taken", 0x89FE, 1, kA},          {"BT -2 not taken", 0x89FE, 0, kA + 2},
      {"BT -128", 0x8980, 1, kA + 4 - 256},    {"BT +127", 0x897F, 1, kA + 4 + 254},
      {"BF +5 taken", 0x8B05, 0, kA + 4 + 10}, {"BF +5 not taken", 0x8B05, 1, kA + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteWord(kA, c.Word);
    CpuState.PC = kA;
    CpuState.T = c.T;
    StepInstruction();
    EXPECT_HEX(CpuState.PC, c.Pc);
    EXPECT_EQ(CpuState.T, c.T);
  }
}

TEST_F(BranchSystemTest, DelayedBranchesRunTheSlotThenBranch) {
  struct Case {
    const char* Name;
    uint16_t Branch, Slot;
    uint32_t R1, T;
    uint32_t Pc, Pr, R1After, R3After;
  };
  // R3 starts as 0x3333, R4 as 0x8C014000, PR as kOldPr.
  const Case cases[] = {
      {"BRA +0x7FF", 0xA7FF, 0x0009, 0, 0, kA + 4 + 0xFFE, kOldPr, 0, 0x3333},
      {"BRA -0x800", 0xA800, 0x0009, 0, 0, kA + 4 - 0x1000, kOldPr, 0, 0x3333},
      {"BRA -2 runs the slot once", 0xAFFE, 0x7301, 0, 0, kA, kOldPr, 0, 0x3334},
      {"BSR links A + 4; the slot sees the old PR", 0xB010, 0x032A, 0, 0, kA + 4 + 0x20, kA + 4, 0,
       kOldPr},
      {"BRAF R1 captured before the slot", 0x0123, 0xE100, 0x100, 0, kA + 4 + 0x100, kOldPr, 0,
       0x3333},
      {"BRAF R1 backwards", 0x0123, 0x0009, 0xFFFFFFE0, 0, kA + 4 - 0x20, kOldPr, 0xFFFFFFE0,
       0x3333},
      {"BSRF R1", 0x0103, 0x032A, 0x40, 0, kA + 4 + 0x40, kA + 4, 0x40, kOldPr},
      {"JMP @R1 captured before the slot", 0x412B, 0xE100, 0x8C012000, 0, 0x8C012000, kOldPr, 0,
       0x3333},
      {"JSR @R1 captured before the slot", 0x410B, 0xE100, 0x8C012000, 0, 0x8C012000, kA + 4, 0,
       0x3333},
      {"JSR @R1, the slot sees the old PR", 0x410B, 0x032A, 0x8C012000, 0, 0x8C012000, kA + 4,
       0x8C012000, kOldPr},
      {"RTS", 0x000B, 0x0009, 0, 0, kOldPr, kOldPr, 0, 0x3333},
      {"RTS reads PR after the slot", 0x000B, 0x442A, 0, 0, 0x8C014000, 0x8C014000, 0, 0x3333},
      {"RTS from 0x0F0B", 0x0F0B, 0x0009, 0, 0, kOldPr, kOldPr, 0, 0x3333},
      // The conditional delayed branches test T before their slot.
      {"BT/S T = 0, slot SETT: not taken", 0x8D10, 0x0018, 0, 0, kA + 4, kOldPr, 0, 0x3333},
      {"BT/S T = 1, slot CLRT: taken", 0x8D10, 0x0008, 0, 1, kA + 4 + 0x20, kOldPr, 0, 0x3333},
      {"BT/S -2", 0x8DFE, 0x0009, 0, 1, kA, kOldPr, 0, 0x3333},
      {"BF/S T = 1, slot CLRT: not taken", 0x8F10, 0x0008, 0, 1, kA + 4, kOldPr, 0, 0x3333},
      {"BF/S T = 0, slot SETT: taken", 0x8F10, 0x0018, 0, 0, kA + 4 + 0x20, kOldPr, 0, 0x3333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteWord(kA, c.Branch);
    WriteWord(kA + 2, c.Slot);
    Reg(1) = c.R1;
    Reg(3) = 0x3333;
    Reg(4) = 0x8C014000;
    CpuState.PR = kOldPr;
    CpuState.T = c.T;
    CpuState.PC = kA;
    StepInstruction();
    EXPECT_HEX(CpuState.PC, c.Pc);
    EXPECT_HEX(CpuState.PR, c.Pr);
    EXPECT_HEX(Reg(1), c.R1After);
    EXPECT_HEX(Reg(3), c.R3After);
  }
}

// A word the SH-4 does not allow in a delay slot is not run there (a branch would run
// itself again): the step ends with PC on the branch and nothing changed, reported like
// an unhandled word. With AdvancePCOnUnhandled the word is skipped as a NOP and the
// branch completes.
TEST_F(BranchSystemTest, SlotIllegalWordsStopTheBranch) {
  struct Branch {
    const char* Name;
    uint16_t Word;
    uint32_t Target, Pr;
  };
  // R1 = 0x40, R2 = 0x8C012000, T = 1, PR = kOldPr, SPC = 0x8C016000, SSR = the SR.
  const Branch branches[] = {
      {"BRA", 0xA010, kA + 4 + 0x20, kOldPr},
      {"BSR", 0xB010, kA + 4 + 0x20, kA + 4},
      {"BRAF R1", 0x0123, kA + 4 + 0x40, kOldPr},
      {"BSRF R1", 0x0103, kA + 4 + 0x40, kA + 4},
      {"JMP @R2", 0x422B, 0x8C012000, kOldPr},
      {"JSR @R2", 0x420B, 0x8C012000, kA + 4},
      {"RTS", 0x000B, kOldPr, kOldPr},
      {"RTE", 0x002B, 0x8C016000, kOldPr},
      {"BT/S taken", 0x8D10, kA + 4 + 0x20, kOldPr},
      {"BF/S not taken", 0x8F10, kA + 4, kOldPr},
  };
  // BRA (and BRA to itself), BSR, BRAF, BSRF, JMP, JSR, RTS (bits 11-8 ignored), RTE, BT,
  // BF, BT/S, BF/S, TRAPA, LDC R1,SR, LDC.L @R1+,SR.
  const uint16_t slots[] = {0xA000, 0xAFFE, 0xB000, 0x0123, 0x0F03, 0x412B, 0x410B, 0x000B, 0x0F0B,
                            0x002B, 0x8900, 0x8B00, 0x8DFE, 0x8F00, 0xC320, 0x410E, 0x4107};
  CpuStateRecord& c = CpuState;
  for (uint32_t advance : {0u, 1u}) {
    Settings.AdvancePCOnUnhandled = advance;
    for (const Branch& b : branches) {
      for (uint16_t slot : slots) {
        SCOPED_TRACE(std::string(b.Name) + (advance ? ", skipped" : ""));
        SCOPED_TRACE(slot);
        WriteWord(kA, b.Word);
        WriteWord(kA + 2, slot);
        WriteLongWord(0x40, 0x12345678);  // what LDC.L @R1+,SR would load
        Reg(1) = 0x40;
        Reg(2) = 0x8C012000;
        c.T = 1;
        c.PR = kOldPr;
        c.SPC = 0x8C016000;
        ComposeStatusRegister();
        c.SSR = c.SrImage;
        uint32_t sr = c.SrImage;
        TRA.Set(0);
        c.PC = kA;
        PlatformDebugListClear();
        HeadlessClearMessageBoxes();
        StepInstruction();
        EXPECT_HEX(c.PC, advance ? b.Target : kA);
        EXPECT_HEX(c.PR, advance ? b.Pr : kOldPr);
        EXPECT_HEX(ComposedStatusRegister(), sr);
        EXPECT_HEX(Reg(1), 0x40);
        EXPECT_HEX(c.SPC, 0x8C016000);
        EXPECT_HEX(TRA.Get(), 0);
        char text[100];
        std::snprintf(text, sizeof text,
                      "Unhandled slot illegal instruction H'%04X at H'%08X (delay slot of H'%08X)",
                      slot, kA + 2, kA);
        EXPECT_TRUE(DebugListContains(text)) << text;
        auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "CPU (SH-4) Error");
        EXPECT_EQ(boxes[0].Text, text);
        EXPECT_EQ(boxes[0].Style, 0x10u);
        if (!advance) {
          EXPECT_EQ(LastStopReason.load(), StopReason::Unhandled);
        }
      }
    }
  }
  Settings.AdvancePCOnUnhandled = 0;
}

// Every other word still runs in a slot: the ones next to the slot-illegal encodings
// (LDC to GBR, LDC.L to GBR, STC SR, BSRF's and RTS's neighbours in group 0).
TEST_F(BranchSystemTest, WordsBesideTheSlotIllegalOnesRunInTheSlot) {
  struct Case {
    const char* Name;
    uint16_t Slot;
  } cases[] = {
      {"LDC R1,GBR", 0x411E},
      {"LDC.L @R1+,GBR", 0x4117},
      {"STC SR,R3", 0x0302},
      {"BSRF's neighbour: PREF @R3", 0x0383},
      {"SLEEP", 0x001B},
      {"CMP/EQ #0,R0", 0x8800},
      {"MOV.B R0,@(0,R3)", 0x8030},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    WriteWord(kA, 0xA010);  // BRA +0x10
    WriteWord(kA + 2, k.Slot);
    Reg(1) = DataAddress;
    Reg(3) = DataAddress + 0x100;
    CpuState.PC = kA;
    HeadlessClearMessageBoxes();
    StepInstruction();
    EXPECT_HEX(CpuState.PC, kA + 4 + 0x20);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  }
}

#ifdef KESTROVA_RUN
// The words that used to overflow the host stack, through the windowless runner: it
// reports the slot and exits with its unhandled-instruction status.
TEST_F(BranchSystemTest, KestrovaRunStopsOnABranchInADelaySlot) {
  std::string program = TestDirectory() + "/bra_bra.bin", log = TestDirectory() + "/bra_bra.log";
  const uint8_t words[] = {0x00, 0xA0, 0x00, 0xA0};  // BRA; BRA
  FILE* f = std::fopen(program.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(words, 1, sizeof words, f);
  std::fclose(f);
  std::string command = std::string(KESTROVA_RUN) + " --settings /dev/null --load " + program +
                        "@0x8C010000 --pc 0x8C010000" + " --max-steps 1000 >" + log + " 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 201) << command;
  std::ifstream in(log);
  std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(output.find("Unhandled slot illegal instruction H'A000 at H'8C010002 (delay slot of "
                        "H'8C010000)"),
            std::string::npos)
      << output;
}
#endif

TEST_F(BranchSystemTest, BraToItselfLoopsThroughItsSlot) {
  LoadProgram(kA, {0xAFFE, 0x7301});  // BRA -2; ADD #1,R3
  Reg(3) = 0;
  for (uint32_t pass = 1; pass <= 3; ++pass) {
    StepInstruction();
    EXPECT_HEX(CpuState.PC, kA);
    EXPECT_HEX(Reg(3), pass);
  }
}

TEST_F(BranchSystemTest, RtsReturnsToTheAddressPoppedInItsSlot) {
  WriteLongWord(DataAddress, 0x8C015000);
  Reg(15) = DataAddress;
  CpuState.PR = kOldPr;
  LoadProgram(kA, {0x000B, 0x4F26});  // RTS; LDS.L @R15+,PR
  StepInstruction();
  EXPECT_HEX(CpuState.PC, 0x8C015000);
  EXPECT_HEX(CpuState.PR, 0x8C015000);
  EXPECT_HEX(Reg(15), DataAddress + 4);
}

// TRAPA from bank 0, a handler in bank 1 that moves R15, RTE back to bank 0.
TEST_F(BranchSystemTest, TrapaEntersTheHandlerAndRteReturns) {
  CpuStateRecord& c = CpuState;
  c.VBR = 0x8C000000;
  c.MD = c.BL = 0;
  c.IMASK = 15;
  c.T = 1;
  UseBank(0);
  c.R[0][1] = 0x11;
  c.R[1][1] = 0x22;
  c.R[0][6] = 0x66;
  c.R[0][15] = 0x8C00FF00;
  c.R[1][15] = 0xDEAD;
  c.SSR = c.SPC = c.SGR = 0;
  TRA.Set(0);
  EXPEVT.Set(0);
  // Handler: MOV R1,R2; MOV R15,R5; ADD #-4,R15; RTE; MOV #7,R6 (slot).
  LoadProgram(0x8C000100, {0x6213, 0x65F3, 0x7FFC, 0x002B, 0xE607});
  // TRAPA #0x20; then MOV R1,R3; MOV R15,R4.
  LoadProgram(0x8C010000, {0xC320, 0x6313, 0x64F3});

  StepInstruction();
  EXPECT_HEX(TRA.Get(), 0x80);
  EXPECT_HEX(EXPEVT.Get(), 0x160);
  EXPECT_HEX(c.SPC, 0x8C010002);
  EXPECT_HEX(c.SSR, 0x000000F1);
  EXPECT_HEX(c.SGR, 0x8C00FF00);
  EXPECT_HEX(c.PC, 0x8C000100);
  EXPECT_EQ(c.MD, 1u);
  EXPECT_EQ(c.BL, 1u);
  EXPECT_EQ(c.RB, 1u);

  StepInstructions(3);
  EXPECT_HEX(c.R[1][2], 0x22);        // bank 1's R0-R7 from the first handler step
  EXPECT_HEX(c.R[1][5], 0x8C00FF00);  // R8-R15 carried over from bank 0
  EXPECT_HEX(c.R[1][15], 0x8C00FEFC);

  StepInstruction();  // RTE
  EXPECT_HEX(c.PC, 0x8C010002);
  EXPECT_EQ(c.MD, 0u);
  EXPECT_EQ(c.RB, 0u);
  EXPECT_EQ(c.BL, 0u);
  EXPECT_EQ(c.IMASK, 15u);
  EXPECT_EQ(c.T, 1u);
  EXPECT_HEX(c.R[1][6], 7);  // the slot ran in the handler's bank
  EXPECT_HEX(c.R[0][6], 0x66);

  StepInstructions(2);
  EXPECT_HEX(c.R[0][3], 0x11);
  EXPECT_HEX(c.R[0][4], 0x8C00FEFC);
}

// RTE reads SSR and SPC as its slot leaves them.
TEST_F(BranchSystemTest, RteReadsSsrAndSpcAfterItsSlot) {
  const struct {
    const char* Name;
    uint16_t Slot;
    uint32_t Pc, Md, Imask;
  } cases[] = {
      {"slot LDC R1,SPC", 0x414E, 0x8C016000, 1, 0},
      {"slot LDC R2,SSR", 0x423E, 0x8C017000, 0, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    UseBank(0);
    Reg(1) = 0x8C016000;
    Reg(2) = 0x00000050;
    CpuState.SPC = 0x8C017000;
    CpuState.SSR = 0x40000000;
    LoadProgram(kA, {0x002B, k.Slot});  // RTE
    StepInstruction();
    EXPECT_HEX(CpuState.PC, k.Pc);
    EXPECT_EQ(CpuState.MD, k.Md);
    EXPECT_EQ(CpuState.IMASK, k.Imask);
  }
}

// The run loop does not compose SR every step: these handlers compose it themselves.
TEST_F(BranchSystemTest, SrReadersSeeTheCurrentFields) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t (*Stored)();
  };
  const Case cases[] = {
      {"STC SR,R2", 0x0202, [] { return CpuState.R[0][2]; }},
      {"STC.L SR,@-R4", 0x4403, [] { return ReadLongWord(DataAddress + 4); }},
      {"TRAPA #1", 0xC301, [] { return CpuState.SSR; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    CpuStateRecord& c = CpuState;
    UseBank(0);
    c.MD = 1;
    c.BL = 0;
    c.IMASK = 3;
    c.M = c.S = c.T = 1;
    c.Q = c.FD = 0;
    c.SrImage = 0;  // stale
    Reg(2) = 0;
    Reg(4) = DataAddress + 8;
    WriteLongWord(DataAddress + 4, 0);
    c.SSR = 0;
    WriteWord(CodeAddress, k.Word);
    c.PC = CodeAddress;
    ExecuteCurrentInstruction();  // without the step's own ComposeStatusRegister
    EXPECT_HEX(k.Stored(), 0x40000233);
  }
}

// On the real emulation thread: SR changes of earlier instructions show in STC SR.
TEST_F(BranchSystemTest, StoredSrReflectsEarlierChangesOnTheEmulationThread) {
  CpuState.IMASK = 15;
  Reg(15) = DataAddress + 0x10;
  LoadProgram(CodeAddress, {
                               0x0018,          // SETT
                               0x0058,          // SETS
                               0x0202,          // STC SR,R2
                               0x4F03,          // STC.L SR,@-R15
                               0xD102,          // MOV.L @(2,PC),R1 (from 0x8C010014)
                               0x412B,          // JMP @R1
                               0x0009,          // NOP
                               0x0009, 0x0009,  // padding
                               0x0009,          // 0x8C010012
                               0xE0B2, 0xAC00,  // ProgramExitAddress
                           });
  ASSERT_TRUE(RunUntilProgramExit(1000));
  EXPECT_HEX(Reg(2), 0x400000F3);
  EXPECT_HEX(ReadLongWord(DataAddress + 0xC), 0x400000F3);
  EXPECT_HEX(Reg(15), DataAddress + 0xC);
}

TEST_F(BranchSystemTest, LdcSrKeepsOnlyTheDefinedBits) {
  CpuStateRecord& c = CpuState;
  Reg(1) = 0xFFFFFFFF;
  LoadProgram(CodeAddress, {0x410E, 0x0202});  // LDC R1,SR; STC SR,R2
  StepInstructions(2);
  EXPECT_HEX(c.R[1][2], 0x700083F3);
  EXPECT_EQ(c.IMASK, 15u);
  EXPECT_EQ(c.FD + c.M + c.Q + c.S + c.T, 5u);
}

// RB 1 -> 0: the next instruction sees bank 0's R0-R7 and bank 1's R8-R15.
TEST_F(BranchSystemTest, LdcSrBankChangeTakesEffectAtTheNextStep) {
  CpuStateRecord& c = CpuState;
  UseBank(1);
  for (int i = 0; i < 16; ++i) {
    c.R[0][i] = 0x100 + i;
    c.R[1][i] = 0x200 + i;
  }
  c.R[1][1] = 0x40000000;                              // MD = 1, RB = 0
  LoadProgram(CodeAddress, {0x410E, 0x6293, 0x6363});  // LDC R1,SR; MOV R9,R2; MOV R6,R3
  StepInstruction();
  EXPECT_EQ(c.RB, 0u);
  StepInstructions(2);
  EXPECT_HEX(c.R[0][2], 0x209);
  EXPECT_HEX(c.R[0][3], 0x106);
  for (uint32_t i = 8; i < 16; ++i) EXPECT_HEX(c.R[0][i], 0x200 + i);
}

// LDC.L @Rm+,SR increments register m of the newly selected bank; for R8-R15 that
// increment survives the next step's bank copy.
// The increment goes to Rm of the bank that supplied the address; R8-R15 carry it into
// the new bank as well, R0-R7 of the new bank keep their values.
TEST_F(BranchSystemTest, LdcLSrIncrementsTheRegisterThatGaveTheAddress) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t M, BankBefore, LoadedSr, BankAfter;
  } cases[] = {
      {"R15, bank 1 to 0", 0x4F07, 15, 1, 0x40000000, 0},
      {"R15, bank 0 to 1", 0x4F07, 15, 0, 0x60000000, 1},
      {"R8, bank 1 to 0", 0x4807, 8, 1, 0x40000000, 0},
      {"R1, bank 1 to 0", 0x4107, 1, 1, 0x40000000, 0},
      {"R1, bank 0 to 1", 0x4107, 1, 0, 0x60000000, 1},
      {"R7, bank 1 to 0", 0x4707, 7, 1, 0x40000000, 0},
      {"R1, no change", 0x4107, 1, 1, 0x60000000, 1},
  };
  CpuStateRecord& c = CpuState;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    UseBank(k.BankBefore);
    WriteLongWord(DataAddress, k.LoadedSr);
    c.R[k.BankBefore ^ 1][k.M] = 0x500;
    c.R[k.BankBefore][k.M] = DataAddress;
    LoadProgram(CodeAddress, {k.Word, 0x0009});  // LDC.L @Rm+,SR; NOP
    StepInstructions(2);                         // the NOP's step syncs the banks
    EXPECT_HEX(c.RB, k.BankAfter);
    EXPECT_HEX(c.R[k.BankBefore][k.M], DataAddress + 4);
    if (k.BankAfter != k.BankBefore) {
      EXPECT_HEX(c.R[k.BankAfter][k.M], k.M >= 8 ? DataAddress + 4 : 0x500);
    }
  }
}

TEST_F(BranchSystemTest, BankedRegisterTransfersReachTheInactiveBank) {
  CpuStateRecord& c = CpuState;
  for (int i = 0; i < 8; ++i) {
    c.R[0][i] = 0x100 + i;
    c.R[1][i] = 0x200 + i;
  }
  UseBank(1);
  LoadProgram(CodeAddress, {0x05A2});  // STC R2_BANK,R5
  StepInstruction();
  EXPECT_HEX(c.R[1][5], 0x102);

  UseBank(0);
  LoadProgram(CodeAddress, {0x05A2});
  StepInstruction();
  EXPECT_HEX(c.R[0][5], 0x202);

  UseBank(1);
  c.R[1][5] = 0xABCD;
  LoadProgram(CodeAddress, {0x45BE});  // LDC R5,R3_BANK
  StepInstruction();
  EXPECT_HEX(c.R[0][3], 0xABCD);
  EXPECT_HEX(c.R[1][3], 0x203);

  UseBank(0);
  WriteLongWord(DataAddress, 0x77777777);
  c.R[0][5] = DataAddress;
  LoadProgram(CodeAddress, {0x45F7});  // LDC.L @R5+,R7_BANK
  StepInstruction();
  EXPECT_HEX(c.R[1][7], 0x77777777);
  EXPECT_HEX(c.R[0][7], 0x107);
  EXPECT_HEX(c.R[0][5], DataAddress + 4);

  UseBank(1);
  c.R[1][5] = DataAddress + 0x10;
  LoadProgram(CodeAddress, {0x4583});  // STC.L R0_BANK,@-R5
  StepInstruction();
  EXPECT_HEX(ReadLongWord(DataAddress + 0xC), 0x100);
  EXPECT_HEX(c.R[1][5], DataAddress + 0xC);
  EXPECT_HEX(c.PC, CodeAddress + 2);
}

TEST_F(BranchSystemTest, ControlAndSystemRegisterTransfers) {
  struct Case {
    const char* Name;
    uint32_t CpuStateRecord::*Field;
    uint16_t Load, Store, LoadPop, StorePush;  // R1 -> X, X -> R2, @R3+ -> X, X -> @-R4
  };
  const Case cases[] = {
      {"GBR", &CpuStateRecord::GBR, 0x411E, 0x0212, 0x4317, 0x4413},
      {"VBR", &CpuStateRecord::VBR, 0x412E, 0x0222, 0x4327, 0x4423},
      {"SSR", &CpuStateRecord::SSR, 0x413E, 0x0232, 0x4337, 0x4433},
      {"SPC", &CpuStateRecord::SPC, 0x414E, 0x0242, 0x4347, 0x4443},
      {"DBR", &CpuStateRecord::DBR, 0x41FA, 0x02FA, 0x43F6, 0x44F2},
      {"MACH", &CpuStateRecord::MACH, 0x410A, 0x020A, 0x4306, 0x4402},
      {"MACL", &CpuStateRecord::MACL, 0x411A, 0x021A, 0x4316, 0x4412},
      {"PR", &CpuStateRecord::PR, 0x412A, 0x022A, 0x4326, 0x4422},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    CpuStateRecord& c = CpuState;
    WriteLongWord(DataAddress, 0x55667788);
    WriteLongWord(DataAddress + 0x1C, 0);
    Reg(1) = 0x11223344;
    Reg(2) = 0;
    Reg(3) = DataAddress;
    Reg(4) = DataAddress + 0x20;
    LoadProgram(CodeAddress, {k.Load, k.Store, k.LoadPop, k.StorePush});
    StepInstruction();
    EXPECT_HEX(c.*k.Field, 0x11223344);
    StepInstruction();
    EXPECT_HEX(Reg(2), 0x11223344);
    StepInstruction();
    EXPECT_HEX(c.*k.Field, 0x55667788);
    EXPECT_HEX(Reg(3), DataAddress + 4);
    StepInstruction();
    EXPECT_HEX(ReadLongWord(DataAddress + 0x1C), 0x55667788);
    EXPECT_HEX(Reg(4), DataAddress + 0x1C);
    EXPECT_HEX(c.PC, CodeAddress + 8);
  }

  CpuState.SGR = 0x13579BDF;
  Reg(4) = DataAddress + 0x20;
  LoadProgram(CodeAddress, {0x023A, 0x4432});  // STC SGR,R2; STC.L SGR,@-R4
  StepInstructions(2);
  EXPECT_HEX(Reg(2), 0x13579BDF);
  EXPECT_HEX(ReadLongWord(DataAddress + 0x1C), 0x13579BDF);
  EXPECT_HEX(Reg(4), DataAddress + 0x1C);
}

TEST_F(BranchSystemTest, FlagInstructions) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t T, S, Mac;  // expected, from T = S = 1 or 0 as given and MAC = 0x12345678
    uint32_t TBefore, SBefore;
  };
  const Case cases[] = {
      {"CLRT", 0x0008, 0, 1, 0x12345678, 1, 1}, {"SETT", 0x0018, 1, 0, 0x12345678, 0, 0},
      {"CLRS", 0x0048, 1, 0, 0x12345678, 1, 1}, {"SETS", 0x0058, 0, 1, 0x12345678, 0, 0},
      {"CLRMAC", 0x0028, 1, 1, 0, 1, 1},        {"NOP", 0x0009, 1, 0, 0x12345678, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    CpuState.T = k.TBefore;
    CpuState.S = k.SBefore;
    CpuState.MACH = CpuState.MACL = 0x12345678;
    LoadProgram(CodeAddress, {k.Word});
    StepInstruction();
    EXPECT_EQ(CpuState.T, k.T);
    EXPECT_EQ(CpuState.S, k.S);
    EXPECT_HEX(CpuState.MACH, k.Mac);
    EXPECT_HEX(CpuState.MACL, k.Mac);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

TEST_F(BranchSystemTest, UnmodelledInstructionsReportAndContinue) {
  struct Case {
    uint16_t Word;
    const char* Line;
  };
  const Case cases[] = {
      {0x001B, "Standby mode not implemented (SLEEP called)"},
      {0x0038, "TLB not implemented"},
      {0x0183, "@Cache instruction PREF called"},
      {0x0193, "@Cache instruction OCBI called"},
      {0x01A3, "@Cache instruction OCBP called"},
      {0x01B3, "@Cache instruction OCBWB called"},
      {0x01C3, "@Cache instruction MOVCA.L called"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Line);
    WriteLongWord(DataAddress, 0xEEEEEEEE);
    Reg(0) = 0x0A0B0C0D;
    Reg(1) = DataAddress;
    LoadProgram(CodeAddress, {k.Word});
    StepInstruction();
    EXPECT_TRUE(DebugListContains(k.Line));
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
    EXPECT_HEX(ReadLongWord(DataAddress), k.Word == 0x01C3 ? 0x0A0B0C0D : 0xEEEEEEEE);
  }
}

}  // namespace
