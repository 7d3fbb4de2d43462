/*
 * Tests the multiply, multiply-accumulate and divide instructions against hand-worked rows and
 * against independent calculations. The Reference functions recompute MACH and MACL with plain
 * 32-bit arithmetic, and the edge-value test steps the CPU over many operand and accumulator
 * combinations to compare the two. Division is tested as whole programs: builders return the
 * instruction words, RunDivision loads and steps through them, and the quotient is compared with
 * the host's. Registers and flags persist between runs, so the helpers reload the inputs each
 * time, often with junk in places the instructions must initialise themselves.
 */
#include "tests/cpu/cpu_test_fixture.h"

namespace {

using MultiplyDivideTest = CpuTest;

constexpr uint32_t kOperandA = DataAddress;          // at R1 (n)
// The 0x100 gap keeps the two operands apart while both pointers advance.
constexpr uint32_t kOperandB = DataAddress + 0x100;  // at R2 (m)

// Used for both operands, giving 196 pairs; with ten accumulator starts and two S values, that
// makes 3920 runs of each MAC form.
const uint32_t kEdgeValues[] = {0,          1,          2,          0x7FFF,     0x8000,
                                0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0x80000001,
                                0xFFFFFFFF, 0xFFFF8000, 0x12345678, 0xDEADBEEF};

struct MacValue {
  uint32_t Mach, Macl;
};
// Includes the 48-bit limits 0x00007FFF:FFFFFFFF and 0xFFFF8000:00000000, the 32-bit limits in
// MACL, and MACH values whose upper half is not a sign extension, which show whether bits 31-16
// survive saturation.
const MacValue kStartValues[] = {
    {0, 0},          {0, 0xFFFFFFFF},          {0xFFFFFFFF, 0xFFFFFFFF}, {0x00007FFF, 0xFFFFFFFF},
    {0xFFFF8000, 0}, {0x00008000, 0},          {0x12347FFF, 0xFFFFFFF0}, {0x7FFFFFFF, 0x80000000},
    {0, 0x7FFFFFFF}, {0xABCD0000, 0x80000000},
};

// DMULS.L's reference: magnitudes, four 16x16 partial products, explicit carries,
// then the 64-bit negation when exactly one operand is negative.
MacValue ReferenceSignedProduct(uint32_t rn, uint32_t rm) {
  // The top bit of the XOR is set exactly when the signs differ. For 0xFFFFFFFF and 2 the
  // magnitudes are 1 and 2, the product is 0:2, and negation gives 0xFFFFFFFF:FFFFFFFE.
  bool negative = int32_t(rn ^ rm) < 0;
  // Unsigned negation is defined for 0x80000000 too and yields 0x80000000, the correct magnitude
  // 2^31.
  uint32_t a = int32_t(rn) < 0 ? 0u - rn : rn;
  uint32_t b = int32_t(rm) < 0 ? 0u - rm : rm;
  uint32_t p0 = (b & 0xFFFF) * (a & 0xFFFF), p1 = (b >> 16) * (a & 0xFFFF);
  uint32_t p2 = (b & 0xFFFF) * (a >> 16), p3 = (b >> 16) * (a >> 16);
  uint32_t high = 0, middle = p1 + p2;
  // The middle sum carries weight 2^16, so its lost carry is worth 2^48, which is 0x10000 in the
  // high word.
  if (middle < p1) high += 0x10000;
  uint32_t low = p0 + (middle << 16);
  if (low < p0) high++;
  high += (middle >> 16) + p3;
  if (negative) {
    high = ~high;
    // Inverting and adding 1 carries into the high word only when the low word is 0: 1:0 becomes
    // 0xFFFFFFFF:0.
    if (low == 0)
      high++;
    else
      low = ~low + 1;
  }
  return {high, low};
}

MacValue ReferenceMacW(MacValue mac, uint32_t s, uint16_t a, uint16_t b) {
  int32_t p = int32_t(int16_t(a)) * int32_t(int16_t(b));
  // src counts the negative addends: 0 for none, 2 for both, 1 for mixed signs, where the sum
  // cannot overflow.
  uint32_t dest = int32_t(mac.Macl) < 0, src = (p < 0) + dest;
  uint32_t ext = p < 0 ? 0xFFFFFFFF : 0, old = mac.Macl;
  mac.Macl += uint32_t(p);
  // ans is 1 exactly when MACL changed sign. Adding 1 to 0x7FFFFFFF gives dest 0, src 0 and ans 1,
  // so the result is clamped back to 0x7FFFFFFF.
  uint32_t ans = (int32_t(mac.Macl) < 0) + dest;
  if (s) {
    if (ans == 1 && src == 0) mac.Macl = 0x7FFFFFFF;
    if (ans == 1 && src == 2) mac.Macl = 0x80000000;
  } else {
    // Without saturation the product is added as 64 bits: ext is its upper word, and old > MACL
    // detects the carry. From 7:FFFFFFFF, adding 2 gives 8:1. With S = 1, MACH is left as it was.
    mac.Mach += ext + (old > mac.Macl);
  }
  return mac;
}

// With S = 1 the accumulator is the 48-bit value in bits 15-0 of MACH (sign-extended)
// and MACL.
MacValue ReferenceMacL(MacValue mac, uint32_t s, uint32_t a, uint32_t b) {
  MacValue p = ReferenceSignedProduct(a, b);
  uint32_t high = p.Mach, low = mac.Macl + p.Macl;
  // An unsigned sum smaller than one of its addends has wrapped, so a carry goes into the high
  // word.
  if (mac.Macl > low) high++;
  if (!s) return {mac.Mach + high, low};
  // Bit 15 of MACH is the sign of the 48-bit value; the bits above it are replaced by that sign
  // for the addition.
  if (mac.Mach & 0x8000)
    high += mac.Mach | 0xFFFF0000;
  else
    high += mac.Mach & 0x7FFF;
  // The high word must fit in 16 signed bits. From 0x7FFF:FFFFFFFF, adding 1 makes high 0x8000 and
  // low 0, which clamps to the top; from 0xFFFF8000:0, adding -1 makes high 0xFFFF7FFF, which
  // clamps to the bottom.
  if (int32_t(high) < 0 && high < 0xFFFF8000) {
    high = 0xFFFF8000;
    low = 0;
  } else if (int32_t(high) > 0 && high > 0x7FFF) {
    high = 0x7FFF;
    low = 0xFFFFFFFF;
  }
  // Only the low half of MACH takes the result, so 0:0 plus -1 gives 0x0000FFFF:FFFFFFFF.
  return {(mac.Mach & 0xFFFF0000) | (high & 0xFFFF), low};
}

void RunMac(uint16_t word, int size, MacValue mac, uint32_t s, uint32_t a, uint32_t b) {
  WriteSized(kOperandA, size, a);
  WriteSized(kOperandB, size, b);
  // The pointers are reloaded on every call because the instruction advances them.
  Reg(1) = kOperandA;
  Reg(2) = kOperandB;
  CpuState.MACH = mac.Mach;
  CpuState.MACL = mac.Macl;
  CpuState.S = s;
  LoadProgram(CodeAddress, {word});
  StepInstruction();
}

TEST_F(MultiplyDivideTest, RegisterMultiplies) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t Rn, Rm;
    uint32_t Mach, Macl;  // expected; MACH starts as 0xDEADBEEF
  };
  // MUL.L, MULS.W and MULU.W must leave MACH at its starting value. The .W forms use only the low
  // halves: 0x1234FFFF and 0xABCD0002 multiply as -1 and 2.
  const Case cases[] = {
      {"MUL.L low word", 0x0127, 0x10000, 0x10000, 0xDEADBEEF, 0},
      {"MUL.L -1 x 2", 0x0127, 0xFFFFFFFF, 2, 0xDEADBEEF, 0xFFFFFFFE},
      {"MULS.W -1 x 2", 0x212F, 0x1234FFFF, 0xABCD0002, 0xDEADBEEF, 0xFFFFFFFE},
      {"MULS.W min x min", 0x212F, 0x12348000, 0x56788000, 0xDEADBEEF, 0x40000000},
      {"MULU.W", 0x212E, 0x1234FFFF, 0xFFFFFFFF, 0xDEADBEEF, 0xFFFE0001},
      {"DMULS.L -1 x -1", 0x312D, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1},
      {"DMULS.L min x min", 0x312D, 0x80000000, 0x80000000, 0x40000000, 0},
      {"DMULS.L min x 1", 0x312D, 0x80000000, 1, 0xFFFFFFFF, 0x80000000},
      {"DMULS.L min x max", 0x312D, 0x80000000, 0x7FFFFFFF, 0xC0000000, 0x80000000},
      {"DMULS.L max x max", 0x312D, 0x7FFFFFFF, 0x7FFFFFFF, 0x3FFFFFFF, 1},
      {"DMULS.L R1,R1", 0x311D, 0xFFFFFFFE, 0xFFFFFFFE, 0, 4},
      {"DMULU.L -1 x -1", 0x3125, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 1},
      {"DMULU.L min x 2", 0x3125, 0x80000000, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reg(2) = c.Rm;
    Reg(1) = c.Rn;
    CpuState.MACH = 0xDEADBEEF;
    // No row expects 0x5555, so an instruction that fails to write MACL is noticed.
    CpuState.MACL = 0x5555;
    LoadProgram(CodeAddress, {c.Word});
    StepInstruction();
    EXPECT_HEX(CpuState.MACH, c.Mach);
    EXPECT_HEX(CpuState.MACL, c.Macl);
    EXPECT_HEX(Reg(1), c.Rn);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

TEST_F(MultiplyDivideTest, MultiplyAccumulateWithSaturationOnAndOff) {
  struct Case {
    const char* Name;
    uint16_t Word;
    int Size;
    uint32_t S;
    MacValue Before;
    uint32_t A, B;
    MacValue After;
  };
  // The two rows starting from 7:FFFFFFFF differ only in S: -1 + 2 gives MACL 1 in both, but the
  // carry reaches MACH only when S is 0.
  const Case cases[] = {
      {"MAC.W S=0 carries into MACH", 0x412F, 2, 0, {0, 0xFFFFFFFF}, 1, 1, {1, 0}},
      {"MAC.W S=0 negative product", 0x412F, 2, 0, {0, 0}, 0xFFFF, 1, {0xFFFFFFFF, 0xFFFFFFFF}},
      {"MAC.W S=1 saturates up, MACH kept",
       0x412F,
       2,
       1,
       {0x12345678, 0x7FFFFFFF},
       1,
       1,
       {0x12345678, 0x7FFFFFFF}},
      {"MAC.W S=1 saturates down", 0x412F, 2, 1, {0, 0x80000000}, 0xFFFF, 1, {0, 0x80000000}},
      {"MAC.W S=1 crossing zero is no overflow", 0x412F, 2, 1, {7, 0xFFFFFFFF}, 2, 1, {7, 1}},
      {"MAC.W S=0 same inputs", 0x412F, 2, 0, {7, 0xFFFFFFFF}, 2, 1, {8, 1}},
      {"MAC.L S=0", 0x012F, 4, 0, {0, 0xFFFFFFFF}, 0xFFFFFFFF, 0xFFFFFFFF, {1, 0}},
      {"MAC.L S=0 negative", 0x012F, 4, 0, {0, 0}, 0xFFFFFFFF, 1, {0xFFFFFFFF, 0xFFFFFFFF}},
      {"MAC.L S=1 small sum", 0x012F, 4, 1, {0, 0}, 1, 1, {0, 1}},
      {"MAC.L S=1 small negative sum",
       0x012F,
       4,
       1,
       {0, 0},
       0xFFFFFFFF,
       1,
       {0x0000FFFF, 0xFFFFFFFF}},
      {"MAC.L S=1 saturates at the top",
       0x012F,
       4,
       1,
       {0x00007FFF, 0xFFFFFFFF},
       1,
       1,
       {0x00007FFF, 0xFFFFFFFF}},
      {"MAC.L S=1 large product",
       0x012F,
       4,
       1,
       {0, 0},
       0x7FFFFFFF,
       0x7FFFFFFF,
       {0x00007FFF, 0xFFFFFFFF}},
      {"MAC.L S=1 saturates at the bottom",
       0x012F,
       4,
       1,
       {0xFFFF8000, 0},
       0xFFFFFFFF,
       1,
       {0xFFFF8000, 0}},
      {"MAC.L S=1 keeps MACH bits 31-16", 0x012F, 4, 1, {0xABCD0001, 0}, 2, 3, {0xABCD0001, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RunMac(c.Word, c.Size, c.Before, c.S, c.A, c.B);
    EXPECT_HEX(CpuState.MACH, c.After.Mach);
    EXPECT_HEX(CpuState.MACL, c.After.Macl);
    EXPECT_HEX(Reg(1), kOperandA + c.Size);
    EXPECT_HEX(Reg(2), kOperandB + c.Size);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

// m = n: both operands come from the same pointer, which advances twice.
TEST_F(MultiplyDivideTest, MultiplyAccumulateWithOneRegisterReadsConsecutiveOperands) {
  // The operands differ, so reading one address twice would give 9 or 25 instead of 3 * -5 = -15.
  // S is 0 from SetUp, so MACH receives the sign extension.
  WriteWord(kOperandA, 3);
  WriteWord(kOperandA + 2, 0xFFFB);  // -5
  Reg(1) = kOperandA;
  CpuState.MACH = CpuState.MACL = 0;
  LoadProgram(CodeAddress, {0x411F});  // MAC.W @R1+,@R1+
  StepInstruction();
  EXPECT_HEX(CpuState.MACL, uint32_t(-15));
  EXPECT_HEX(CpuState.MACH, 0xFFFFFFFF);
  EXPECT_HEX(Reg(1), kOperandA + 4);

  // 0x10000 * 0x30000 is 3 * 2^32, which puts 3 in MACH and 0 in MACL.
  WriteLongWord(kOperandA, 0x10000);
  WriteLongWord(kOperandA + 4, 0x30000);
  Reg(1) = kOperandA;
  CpuState.MACH = CpuState.MACL = 0;
  LoadProgram(CodeAddress, {0x011F});  // MAC.L @R1+,@R1+
  StepInstruction();
  EXPECT_HEX(CpuState.MACH, 3);
  EXPECT_HEX(CpuState.MACL, 0);
  EXPECT_HEX(Reg(1), kOperandA + 8);
}

TEST_F(MultiplyDivideTest, SixtyFourBitResultsMatchTheReferenceAlgorithms) {
  for (uint32_t a : kEdgeValues) {
    for (uint32_t b : kEdgeValues) {
      SCOPED_TRACE(testing::Message() << std::hex << "a=0x" << a << " b=0x" << b);
      Reg(1) = a;
      Reg(2) = b;
      LoadProgram(CodeAddress, {0x312D});  // DMULS.L R2,R1
      StepInstruction();
      MacValue expected = ReferenceSignedProduct(a, b);
      // ASSERT stops the test at the first difference, so one error does not produce thousands of
      // messages.
      ASSERT_HEX(CpuState.MACH, expected.Mach);
      ASSERT_HEX(CpuState.MACL, expected.Macl);
      for (const MacValue& start : kStartValues) {
        for (uint32_t s = 0; s < 2; ++s) {
          SCOPED_TRACE(testing::Message()
                       << "S=" << s << " MAC=0x" << start.Mach << ":0x" << start.Macl);
          RunMac(0x012F, 4, start, s, a, b);  // MAC.L @R2+,@R1+
          expected = ReferenceMacL(start, s, a, b);
          ASSERT_HEX(CpuState.MACH, expected.Mach);
          ASSERT_HEX(CpuState.MACL, expected.Macl);
          // RunMac restores the accumulator and operands, so the MAC.L result above does not feed
          // into this run.
          RunMac(0x412F, 2, start, s, a, b);  // MAC.W @R2+,@R1+
          expected = ReferenceMacW(start, s, uint16_t(a), uint16_t(b));
          ASSERT_HEX(CpuState.MACH, expected.Mach);
          ASSERT_HEX(CpuState.MACL, expected.Macl);
        }
      }
    }
  }
}

TEST_F(MultiplyDivideTest, DivisionSetUp) {
  struct Case {
    const char* Name;
    uint16_t Word;
    uint32_t Rn, Rm;
    uint32_t Q, M, T;
  };
  // DIV0S copies the sign of Rn to Q and the sign of Rm to M, and sets T when they differ; DIV0U
  // clears all three.
  const Case cases[] = {
      {"DIV0U", 0x0019, 0, 0, 0, 0, 0},
      {"DIV0S negative dividend", 0x2127, 0x80000000, 0, 1, 0, 1},
      {"DIV0S negative divisor", 0x2127, 0, 0x80000000, 0, 1, 1},
      {"DIV0S both negative", 0x2127, 0x80000000, 0xFFFFFFFF, 1, 1, 0},
      {"DIV0S both positive", 0x2127, 1, 0x7FFFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Starting from 1 means an expected 0 must come from the instruction.
    CpuState.Q = CpuState.M = CpuState.T = 1;
    Reg(1) = c.Rn;
    Reg(2) = c.Rm;
    LoadProgram(CodeAddress, {c.Word});
    StepInstruction();
    EXPECT_EQ(CpuState.Q, c.Q);
    EXPECT_EQ(CpuState.M, c.M);
    EXPECT_EQ(CpuState.T, c.T);
    EXPECT_HEX(CpuState.PC, CodeAddress + 2);
  }
}

// The SH-4 manual's division sequences, run through DIV1 and compared with the host.
std::vector<uint16_t> UnsignedDivision32By16() {
  // SHLL16 lines the divisor up with the upper half of R1. The DIV1 steps shift quotient bits in
  // from the right through T; ROTCL collects the last one and EXTU.W discards the remainder above
  // it.
  std::vector<uint16_t> p = {0x4028, 0x0019};        // SHLL16 R0; DIV0U
  for (int i = 0; i < 16; ++i) p.push_back(0x3104);  // DIV1 R0,R1
  p.insert(p.end(), {0x4124, 0x611D});               // ROTCL R1; EXTU.W R1,R1
  return p;
}

std::vector<uint16_t> UnsignedDivision64By32() {                     // R1:R2 / R0 -> R2
  std::vector<uint16_t> p = {0x0019};                                // DIV0U
  // ROTCL passes the next dividend bit to DIV1 through T and, on the same shift, stores the
  // previous quotient bit in R2. The final ROTCL after the loop collects the last bit.
  for (int i = 0; i < 32; ++i) p.insert(p.end(), {0x4224, 0x3104});  // ROTCL R2; DIV1 R0,R1
  p.push_back(0x4224);                                               // ROTCL R2
  return p;
}

std::vector<uint16_t> SignedDivision32By32() {  // R1 / R0 -> R1
  // MOV R1,R2; ROTCL R2; SUBC R2,R2; XOR R3,R3; SUBC R3,R1; DIV0S R0,R2
  std::vector<uint16_t> p = {0x6213, 0x4224, 0x322A, 0x233A, 0x313A, 0x2207};
  for (int i = 0; i < 32; ++i) p.insert(p.end(), {0x4124, 0x3204});  // ROTCL R1; DIV1 R0,R2
  p.insert(p.end(), {0x4124, 0x313E});                               // ROTCL R1; ADDC R3,R1
  return p;
}

// Runs a division program from R0, R1, R2 and returns register `result`.
uint32_t RunDivision(const std::vector<uint16_t>& program, uint32_t r0, uint32_t r1, uint32_t r2,
                     int result) {
  LoadWords(CodeAddress, program);
  Reg(0) = r0;
  Reg(1) = r1;
  Reg(2) = r2;
  // Junk in R3 and ones in the flags check that the programs set up their own starting state.
  Reg(3) = 0x5555;
  CpuState.T = CpuState.Q = CpuState.M = 1;
  // The programs contain no branches, so one step per word reaches the end, which the PC check
  // confirms.
  StepInstructions(int(program.size()));
  EXPECT_HEX(CpuState.PC, CodeAddress + 2 * program.size());
  return Reg(result);
}

std::vector<uint32_t> DivisionValues() {
  std::vector<uint32_t> v = {0,          1,          2,          3,          7,          100,
                             0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF,
                             0xFFFFFFFE, 0xFFFFFFF9, 0xFFFFFF9C, 12345678,   0x87654321};
  uint32_t x = 0x2545F491;
  for (int i = 0; i < 12; ++i) {
    // Unsigned wrap-around from a fixed seed gives the same values on every run.
    x = x * 1664525u + 1013904223u;
    // Odd entries are shifted right by up to 20 bits, which mixes in smaller numbers; the
    // seventh-step shift is 0.
    v.push_back(i % 2 ? x >> (i % 7 * 4) : x);
  }
  return v;
}

TEST_F(MultiplyDivideTest, DivisionLoopsAgreeWithHostDivision) {
  const auto program16 = UnsignedDivision32By16();
  const auto program32 = UnsignedDivision64By32();
  const auto programSigned = SignedDivision32By32();
  const auto values = DivisionValues();
  for (uint32_t divisor : values) {
    // Division by zero is undefined on the host, so there is nothing to compare with.
    if (divisor == 0) continue;
    for (uint32_t dividend : values) {
      SCOPED_TRACE(testing::Message() << std::hex << "0x" << dividend << " / 0x" << divisor);
      EXPECT_HEX(RunDivision(program32, divisor, 0, dividend, 2), dividend / divisor);
      int32_t sd = int32_t(dividend), sv = int32_t(divisor);
      // INT32_MIN / -1 does not fit in int32_t and is undefined in C++.
      if (!(sd == INT32_MIN && sv == -1)) {
        EXPECT_HEX(RunDivision(programSigned, divisor, dividend, 0, 1), uint32_t(sd / sv));
      }
      // The divisor must fit in 16 bits to survive SHLL16, and the quotient must fit in 16 bits as
      // well: for divisor 7 the dividend has to be below 0x70000.
      if (divisor <= 0xFFFF && dividend < (divisor << 16)) {
        EXPECT_HEX(RunDivision(program16, divisor, dividend, 0, 1), dividend / divisor);
      }
    }
  }
  // A real 64-bit dividend: (5 << 32 | 0x89ABCDEF) / 0x10000001.
  const uint64_t wide = uint64_t(5) << 32 | 0x89ABCDEF;
  // The high word 5 is below the divisor, so the quotient fits in R2; it is 88.
  EXPECT_HEX(RunDivision(program32, 0x10000001, 5, 0x89ABCDEF, 2), uint32_t(wide / 0x10000001));
}

// m = n: the divisor is Rn before the shift.
TEST_F(MultiplyDivideTest, Div1WithOneRegister) {
  // If the divisor were read after the shift, the subtraction would leave 0.
  Reg(1) = 0x40000001;
  CpuState.Q = CpuState.M = 0;
  CpuState.T = 1;
  LoadProgram(CodeAddress, {0x3114});  // DIV1 R1,R1
  StepInstruction();
  // r0 = 0x80000003, subtract 0x40000001: 0x40000002, no borrow; Q = 0, T = 1.
  EXPECT_HEX(Reg(1), 0x40000002);
  EXPECT_EQ(CpuState.Q, 0u);
  EXPECT_EQ(CpuState.T, 1u);
}

}  // namespace
