/*
 * Runs load, store, register-move and PC-relative instructions through the emulated CPU and
 * compares the outcome with tables of worked values. A test sets memory and registers, points PC
 * at the instruction word, calls StepInstruction once and then reads back the target register and
 * PC, plus memory where stores are covered. The machine state is global and carries over between
 * table rows, so the loops rewrite whatever a row depends on before stepping. Most of the tables
 * exist to pin down address arithmetic: scaling of displacements, wrap-around, and the base used
 * in a delay slot.
 */
#include "tests/cpu/cpu_test_fixture.h"

namespace {

using DataTransferTest = CpuTest;

// CpuTest::SetUp points GBR at this same address, so the GBR rows can give their operands as kD
// plus the scaled displacement.
constexpr uint32_t kD = DataAddress;
// Guard value around the operand. No stored value in the table contains this byte, so an access
// that is too wide shows up in a neighbour.
constexpr uint8_t kFiller = 0xEE;

// One memory operand; R1 is n and R2 is m in the words unless the form says otherwise.
struct MemoryCase {
  const char* Name;
  uint16_t Word;
  // Register contents before the step; all three are loaded for every row, including those the
  // word does not use.
  uint32_t R0, R1, R2;
  uint32_t Address;
  // Must be 1, 2 or 4; WriteSized writes nothing for other sizes.
  int Size;
  // Load rows give both the same value, which checks that a load leaves its operand alone.
  uint32_t Before, After;  // memory at Address
  int Reg;                 // a register checked afterwards
  uint32_t RegValue;
  // -1 means there is no second register to check; the @R2+ rows use it for the advanced pointer.
  int Reg2 = -1;
  uint32_t Reg2Value = 0;
};

// Displacements in the words are scaled by operand size: 0xC6FF holds 255, so the long is at GBR +
// 255 * 4 = kD + 1020. Index sums wrap modulo 2^32, as in 0xFFFFFFFC + (kD + 8) = kD + 4. When one
// register is both pointer and data, a load keeps the loaded value rather than the increment, and
// a pre-decrement store writes the value from before the decrement.
TEST_F(DataTransferTest, LoadsAndStoresInEveryAddressingMode) {
  const MemoryCase cases[] = {
      // Loads: .B and .W sign-extend, .L is taken as it is.
      {"MOV.B @R2,R1 0x80", 0x6120, 0, 0, kD, kD, 1, 0x80, 0x80, 1, 0xFFFFFF80},
      {"MOV.B @R2,R1 0x7F", 0x6120, 0, 0, kD, kD, 1, 0x7F, 0x7F, 1, 0x7F},
      {"MOV.W @R2,R1 0x8001", 0x6121, 0, 0, kD, kD, 2, 0x8001, 0x8001, 1, 0xFFFF8001},
      {"MOV.W @R2,R1 0x7FFF", 0x6121, 0, 0, kD, kD, 2, 0x7FFF, 0x7FFF, 1, 0x7FFF},
      {"MOV.L @R2,R1", 0x6122, 0, 0, kD, kD, 4, 0x89ABCDEF, 0x89ABCDEF, 1, 0x89ABCDEF},
      {"MOV.B @R2+,R1", 0x6124, 0, 0, kD, kD, 1, 0xFF, 0xFF, 1, 0xFFFFFFFF, 2, kD + 1},
      {"MOV.W @R2+,R1", 0x6125, 0, 0, kD, kD, 2, 0x8000, 0x8000, 1, 0xFFFF8000, 2, kD + 2},
      {"MOV.L @R2+,R1", 0x6126, 0, 0, kD, kD, 4, 0x01020304, 0x01020304, 1, 0x01020304, 2, kD + 4},
      {"MOV.B @R1+,R1 keeps the loaded byte", 0x6114, 0, kD, 0, kD, 1, 0x80, 0x80, 1, 0xFFFFFF80},
      {"MOV.W @R1+,R1 keeps the loaded word", 0x6115, 0, kD, 0, kD, 2, 0x1234, 0x1234, 1, 0x1234},
      {"MOV.L @R1+,R1 keeps the loaded long", 0x6116, 0, kD, 0, kD, 4, 0xCAFE, 0xCAFE, 1, 0xCAFE},
      // Bits 11-8 of 0x84xx/0x85xx select the form; the base is bits 7-4 (R2).
      {"MOV.B @(15,R2),R0", 0x842F, 0, 0, kD, kD + 15, 1, 0x90, 0x90, 0, 0xFFFFFF90},
      {"MOV.W @(30,R2),R0", 0x852F, 0, 0, kD, kD + 30, 2, 0x9000, 0x9000, 0, 0xFFFF9000},
      {"MOV.L @(60,R2),R1", 0x512F, 0, 0, kD, kD + 60, 4, 0x80000001, 0x80000001, 1, 0x80000001},
      {"MOV.B @(R0,R2),R1", 0x012C, 5, 0, kD, kD + 5, 1, 0xF0, 0xF0, 1, 0xFFFFFFF0},
      {"MOV.W @(R0,R2),R1", 0x012D, 6, 0, kD, kD + 6, 2, 0xF00D, 0xF00D, 1, 0xFFFFF00D},
      {"MOV.L @(R0,R2),R1 wraps", 0x012E, 0xFFFFFFFC, 0, kD + 8, kD + 4, 4, 0x55AA, 0x55AA, 1,
       0x55AA},
      {"MOV.B @(255,GBR),R0", 0xC4FF, 0, 0, 0, kD + 255, 1, 0x81, 0x81, 0, 0xFFFFFF81},
      {"MOV.W @(255,GBR),R0", 0xC5FF, 0, 0, 0, kD + 510, 2, 0x8123, 0x8123, 0, 0xFFFF8123},
      {"MOV.L @(255,GBR),R0", 0xC6FF, 0, 0, 0, kD + 1020, 4, 0xFEDCBA98, 0xFEDCBA98, 0, 0xFEDCBA98},
      // Stores pass the low bits of the source.
      {"MOV.B R2,@R1", 0x2120, 0, kD, 0x123456AB, kD, 1, 0, 0xAB, 1, kD},
      {"MOV.W R2,@R1", 0x2121, 0, kD, 0x123456AB, kD, 2, 0, 0x56AB, 1, kD},
      {"MOV.L R2,@R1", 0x2122, 0, kD, 0x123456AB, kD, 4, 0, 0x123456AB, 1, kD},
      {"MOV.B R2,@-R1", 0x2124, 0, kD + 1, 0x99, kD, 1, 0, 0x99, 1, kD},
      {"MOV.W R2,@-R1", 0x2125, 0, kD + 2, 0x9988, kD, 2, 0, 0x9988, 1, kD},
      {"MOV.L R2,@-R1", 0x2126, 0, kD + 4, 0x99887766, kD, 4, 0, 0x99887766, 1, kD},
      {"MOV.B R1,@-R1 stores the old R1", 0x2114, 0, kD + 1, 0, kD, 1, 0, 0x01, 1, kD},
      {"MOV.L R1,@-R1 stores the old R1", 0x2116, 0, kD + 4, 0, kD, 4, 0, kD + 4, 1, kD},
      {"MOV.B R0,@(15,R2)", 0x802F, 0x1277, 0, kD, kD + 15, 1, 0, 0x77, 0, 0x1277},
      {"MOV.W R0,@(30,R2)", 0x812F, 0x127788, 0, kD, kD + 30, 2, 0, 0x7788, 0, 0x127788},
      {"MOV.L R2,@(60,R1)", 0x112F, 0, kD, 0xA1B2C3D4, kD + 60, 4, 0, 0xA1B2C3D4, 2, 0xA1B2C3D4},
      {"MOV.B R2,@(R0,R1)", 0x0124, 3, kD, 0x1234, kD + 3, 1, 0, 0x34, 0, 3},
      {"MOV.W R2,@(R0,R1)", 0x0125, 6, kD, 0x1234, kD + 6, 2, 0, 0x1234, 0, 6},
      {"MOV.L R2,@(R0,R1)", 0x0126, 8, kD, 0x87654321, kD + 8, 4, 0, 0x87654321, 0, 8},
      {"MOV.B R0,@(255,GBR)", 0xC0FF, 0x4321, 0, 0, kD + 255, 1, 0, 0x21, 0, 0x4321},
      {"MOV.W R0,@(255,GBR)", 0xC1FF, 0x4321, 0, 0, kD + 510, 2, 0, 0x4321, 0, 0x4321},
      {"MOV.L R0,@(255,GBR)", 0xC2FF, 0x87654321, 0, 0, kD + 1020, 4, 0, 0x87654321, 0, 0x87654321},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Covers kD - 16 up to kD + 1083, enough for the guard after the farthest long at kD + 1020.
    // It has to come before the operand is written, or it would overwrite it.
    FillBytes(kD - 16, 1100, kFiller);
    WriteSized(c.Address, c.Size, c.Before);
    Reg(0) = c.R0;
    Reg(1) = c.R1;
    Reg(2) = c.R2;
    // None of these instructions may touch T, so it starts at 1 and is expected to stay there.
    CpuState.T = 1;
    LoadProgram(CodeAddress, {c.Word});
    StepInstruction();
    EXPECT_HEX(ReadSized(c.Address, c.Size), c.After);
    // The bytes directly below and above the operand must still be filler, which catches wrong
    // widths and neighbouring addresses.
    EXPECT_HEX(ReadByte(c.Address - 1), kFiller);
    EXPECT_HEX(ReadByte(c.Address + c.Size), kFiller);
    EXPECT_HEX(Reg(c.Reg), c.RegValue);
    if (c.Reg2 >= 0) {
      EXPECT_HEX(Reg(c.Reg2), c.Reg2Value);
    }
    EXPECT_EQ(CpuState.T, 1u);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

TEST_F(DataTransferTest, RegisterMovesSwapsAndExtract) {
  // XTRCT joins the low half of Rm to the high half of Rn: 0x11112222 and 0x33334444 give
  // 0x22223333. The last two rows set N and M to 1, so their RmBefore of 0 is overwritten by
  // RnBefore before the step.
  RunRegisterCases({
      {"MOV #0x80,R1", 0xE180, 0, 0, 0, 0xFFFFFF80, 0},
      {"MOV #0x7F,R1", 0xE17F, 0, 0, 1, 0x7F, 1},
      {"MOV R2,R1", 0x6123, 0, 0x80000001, 0, 0x80000001, 0},
      {"MOVT R1 with T = 1", 0x0129, 0xFFFF, 0, 1, 1, 1},
      {"MOVT R1 with T = 0", 0x0129, 0xFFFF, 0, 0, 0, 0},
      {"SWAP.B R2,R1", 0x6128, 0, 0x12345678, 0, 0x12347856, 0},
      {"SWAP.W R2,R1", 0x6129, 0, 0x12345678, 0, 0x56781234, 0},
      {"XTRCT R2,R1", 0x212D, 0x33334444, 0x11112222, 0, 0x22223333, 0},
      {"SWAP.B R1,R1", 0x6118, 0x12345678, 0, 0, 0x12347856, 0, 1, 1},
      {"XTRCT R1,R1", 0x211D, 0x12345678, 0, 1, 0x56781234, 1, 1, 1},
  });
}

struct PcRelativeCase {
  const char* Name;
  uint16_t Word;
  uint32_t Pc;
  uint32_t Address;  // where the operand is read
  // 0 marks the MOVA rows, which compute an address and read no memory, so no operand is written
  // for them.
  int Size;
  uint32_t Value;
  int Reg;
  uint32_t Expected;
};

// Word operands are at PC + 4 + 2 * disp: 0x8C010002 + 4 + 4 = 0x8C01000A. Long operands and MOVA
// first clear the low two bits of PC, so disp 1 gives 0x8C010008 from both 0x8C010000 and
// 0x8C010002.
TEST_F(DataTransferTest, PcRelativeFormsCountFromTheInstruction) {
  const PcRelativeCase cases[] = {
      {"MOV.W @(2,PC),R1", 0x9102, 0x8C010002, 0x8C01000A, 2, 0x8765, 1, 0xFFFF8765},
      {"MOV.W @(255,PC),R1", 0x91FF, 0x8C010000, 0x8C010202, 2, 0x1234, 1, 0x1234},
      {"MOV.L @(1,PC),R1 unaligned PC", 0xD101, 0x8C010002, 0x8C010008, 4, 0xA5A5A5A5, 1,
       0xA5A5A5A5},
      {"MOV.L @(1,PC),R1 aligned PC", 0xD101, 0x8C010000, 0x8C010008, 4, 0x5A5A5A5A, 1, 0x5A5A5A5A},
      {"MOVA @(0,PC),R0", 0xC700, 0x8C010006, 0, 0, 0, 0, 0x8C010008},
      {"MOVA @(255,PC),R0", 0xC7FF, 0x8C010000, 0, 0, 0, 0, 0x8C010400},
  };
  for (const PcRelativeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removes the previous row's instruction and operand, which could otherwise satisfy a read
    // from the wrong address.
    FillBytes(CodeAddress, 0x400, 0);
    WriteWord(c.Pc, c.Word);
    if (c.Size) WriteSized(c.Address, c.Size, c.Value);
    // Set by hand because some rows start at an address other than CodeAddress.
    CpuState.PC = c.Pc;
    StepInstruction();
    EXPECT_HEX(Reg(c.Reg), c.Expected);
    EXPECT_HEX(CpuState.PC, c.Pc + 2);
  }
}

// In a delay slot PC still holds the branch's address, 2 below the slot's own.
TEST_F(DataTransferTest, PcRelativeFormsInADelaySlotCountFromTheBranch) {
  struct SlotCase {
    const char* Name;
    uint32_t Branch;
    uint16_t Slot;
    int Reg;
    uint32_t Expected;
  };
  const SlotCase cases[] = {
      {"MOV.L @(1,PC),R1", 0x8C010002, 0xD101, 1, 0x11111111},  // from 0x8C010008
      {"MOV.W @(1,PC),R2", 0x8C010000, 0x9201, 2, 0x2222},      // from 0x8C010006
      {"MOVA @(0,PC),R0", 0x8C010002, 0xC700, 0, 0x8C010004},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FillBytes(CodeAddress, 0x40, 0);
    WriteLongWord(0x8C010008, 0x11111111);  // slot-relative would read 0x8C01000C
    // A decoy: using the slot's own address as the base would load this value instead of
    // 0x11111111.
    WriteLongWord(0x8C01000C, 0x33333333);
    if (c.Reg == 2) {
      WriteWord(0x8C010006, 0x2222);  // slot-relative would read 0x8C010008
    }
    // The displacement field is 0x10 and counts words, so the target is the branch address + 4 +
    // 0x20.
    WriteWord(c.Branch, 0xA010);  // BRA +0x20
    WriteWord(c.Branch + 2, c.Slot);
    CpuState.PC = c.Branch;
    // A single step runs the branch together with its slot, so both results can be checked
    // straight after it.
    StepInstruction();
    EXPECT_HEX(Reg(c.Reg), c.Expected);
    EXPECT_HEX(CpuState.PC, c.Branch + 4 + 0x20);
  }
}

}  // namespace
