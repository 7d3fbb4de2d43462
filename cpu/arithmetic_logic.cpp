// Integer arithmetic, compares, extensions, multiplies, the division step, logic,
// shifts and rotates.
#include <cstdint>

#include "cpu/cpu_state.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"
#include "machine/memory.h"
#include "services/message_output.h"

namespace {

inline uint32_t SignBit(uint32_t v) { return v >> 31; }
inline int32_t Signed(uint32_t v) { return int32_t(v); }

// MACH holds the upper half of the 64-bit accumulator and MACL the lower; Mac() joins them again.
inline void SetMac(uint64_t value) {
  CpuState.MACH = uint32_t(value >> 32);
  CpuState.MACL = uint32_t(value);
}
inline uint64_t Mac() { return uint64_t(CpuState.MACH) << 32 | CpuState.MACL; }

inline uint32_t GbrByteAddress() { return CpuState.GBR + R0(); }

}  // namespace

// ---- Add, subtract, negate -----------------------------------------------------

void Add() {
  Rn() += Rm();
  NextInstruction();
}

// The immediate is sign-extended, so 0xFF adds -1; this form also serves for subtracting
// constants.
void AddImmediate() {
  Rn() += OpSImm8();
  NextInstruction();
}

// T is both carry in and carry out. The two additions can each wrap, so each is checked:
// 0xFFFFFFFF + 0 with T = 1 wraps only in the second and gives 0 with T = 1.
void Addc() {
  uint32_t& rn = Rn();
  uint32_t old = rn, t1 = old + Rm(), result = t1 + CpuState.T;
  CpuState.T = (old > t1) || (t1 > result);
  rn = result;
  NextInstruction();
}

// Overflow needs operands of equal sign and a result of the other sign: 0x7FFFFFFF + 1 gives
// 0x80000000 and T = 1. The wrapped sum is stored either way.
void Addv() {
  uint32_t& rn = Rn();
  uint32_t a = rn, b = Rm(), result = a + b;
  CpuState.T = (SignBit(a) == SignBit(b)) && (SignBit(result) != SignBit(a));
  rn = result;
  NextInstruction();
}

void Sub() {
  Rn() -= Rm();
  NextInstruction();
}

// The borrow counterpart of Addc: 0 - 0 with T = 1 gives 0xFFFFFFFF and leaves T = 1 for the next
// higher word.
void Subc() {
  uint32_t& rn = Rn();
  uint32_t old = rn, t1 = old - Rm(), result = t1 - CpuState.T;
  CpuState.T = (old < t1) || (t1 < result);
  rn = result;
  NextInstruction();
}

// A difference can overflow only when the operand signs differ: 0x80000000 - 1 gives 0x7FFFFFFF
// and T = 1.
void Subv() {
  uint32_t& rn = Rn();
  uint32_t a = rn, b = Rm(), result = a - b;
  CpuState.T = (SignBit(a) != SignBit(b)) && (SignBit(result) != SignBit(a));
  rn = result;
  NextInstruction();
}

void Neg() {
  Rn() = 0u - Rm();
  NextInstruction();
}

// Computes 0 - Rm - T. Any nonzero Rm borrows, hence t > 0; with Rm = 0 only an incoming T of 1
// does, caught by t < result.
void Negc() {
  uint32_t t = 0u - Rm(), result = t - CpuState.T;
  CpuState.T = (t > 0) || (t < result);
  Rn() = result;
  NextInstruction();
}

// T is set only on reaching zero. A count that starts at 0 wraps to 0xFFFFFFFF and leaves T = 0.
void Dt() {
  uint32_t& rn = Rn();
  rn -= 1;
  CpuState.T = rn == 0;
  NextInstruction();
}

// ---- Compares --------------------------------------------------------------------

void CmpEqImmediate() {
  CpuState.T = R0() == OpSImm8();
  NextInstruction();
}

void CmpEq() {
  CpuState.T = Rn() == Rm();
  NextInstruction();
}

// Unsigned, like CmpHi; CmpGe and CmpGt are the signed forms. With Rn = 0xFFFFFFFF and Rm = 1 this
// sets T, while CmpGe reads Rn as -1 and clears it.
void CmpHs() {
  CpuState.T = Rn() >= Rm();
  NextInstruction();
}

void CmpGe() {
  CpuState.T = Signed(Rn()) >= Signed(Rm());
  NextInstruction();
}

void CmpHi() {
  CpuState.T = Rn() > Rm();
  NextInstruction();
}

void CmpGt() {
  CpuState.T = Signed(Rn()) > Signed(Rm());
  NextInstruction();
}

void CmpPz() {
  CpuState.T = Signed(Rn()) >= 0;
  NextInstruction();
}

void CmpPl() {
  CpuState.T = Signed(Rn()) > 0;
  NextInstruction();
}

// A byte of the XOR is zero exactly where the two registers hold the same byte, so T means at
// least one of four positions matches.
void CmpStr() {
  uint32_t x = Rn() ^ Rm();
  CpuState.T = (x & 0xFF000000u) == 0 || (x & 0x00FF0000u) == 0 || (x & 0x0000FF00u) == 0 ||
               (x & 0x000000FFu) == 0;
  NextInstruction();
}

// ---- Extensions ------------------------------------------------------------------

void ExtsByte() {
  Rn() = SignExtend8(Rm());
  NextInstruction();
}

void ExtsWord() {
  Rn() = SignExtend16(Rm());
  NextInstruction();
}

void ExtuByte() {
  Rn() = Rm() & 0xFF;
  NextInstruction();
}

void ExtuWord() {
  Rn() = Rm() & 0xFFFF;
  NextInstruction();
}

// ---- Multiplies ------------------------------------------------------------------

void MulL() {
  // The low 32 bits are the same for signed and unsigned operands, so one form serves both. MACH
  // is left alone.
  CpuState.MACL = Rn() * Rm();
  NextInstruction();
}

void MulsW() {
  CpuState.MACL = uint32_t(int32_t(int16_t(Rn())) * int32_t(int16_t(Rm())));
  NextInstruction();
}

void MuluW() {
  CpuState.MACL = (Rn() & 0xFFFF) * (Rm() & 0xFFFF);
  NextInstruction();
}

// The exact 64-bit product; also right for 0x80000000 operands.
void DmulsL() {
  SetMac(uint64_t(int64_t(Signed(Rn())) * int64_t(Signed(Rm()))));
  NextInstruction();
}

void DmuluL() {
  SetMac(uint64_t(Rn()) * uint64_t(Rm()));
  NextInstruction();
}

// Both addresses advance by 2 after their reads. When m = n, the second read takes the word after
// the first and the register ends 4 higher.
void MacW() {
  uint32_t& rn = Rn();
  uint32_t& rm = Rm();  // the same word when m = n: it advances twice
  uint32_t a = ReadWord(rn);
  rn += 2;
  uint32_t b = ReadWord(rm);
  rm += 2;
  int32_t product = int32_t(int16_t(a)) * int32_t(int16_t(b));
  if (CpuState.S) {
    // Saturating 32-bit accumulate in MACL; MACH stays as it is.
    uint32_t old = CpuState.MACL;
    uint32_t sum = old + uint32_t(product);
    if (SignBit(old) == SignBit(uint32_t(product)) && SignBit(sum) != SignBit(old))
      sum = SignBit(old) ? 0x80000000u : 0x7FFFFFFFu;
    CpuState.MACL = sum;
  } else {
    // Widening the product while still signed matters: -1 must add 64 one bits, so that MACH is
    // adjusted as well as MACL.
    SetMac(Mac() + uint64_t(int64_t(product)));
  }
  NextInstruction();
}

// The long-word form of MacW: the addresses advance by 4, or by 8 in total when m = n.
void MacL() {
  uint32_t& rn = Rn();
  uint32_t& rm = Rm();
  uint32_t a = ReadLongWord(rn);
  rn += 4;
  uint32_t b = ReadLongWord(rm);
  rm += 4;
  int64_t product = int64_t(Signed(a)) * int64_t(Signed(b));
  if (CpuState.S) {
    // 48-bit accumulator: bits 15-0 of MACH (signed) and MACL, saturated to
    // 0xFFFF8000:00000000 .. 0x00007FFF:FFFFFFFF. Bits 31-16 of MACH are kept.
    int64_t acc = int64_t(uint64_t(SignExtend16(CpuState.MACH)) << 32 | CpuState.MACL);
    int64_t sum = acc + product;  // |sum| < 2^63
    constexpr int64_t kMax = 0x00007FFFFFFFFFFFll, kMin = -0x0000800000000000ll;
    if (sum > kMax) sum = kMax;
    if (sum < kMin) sum = kMin;
    CpuState.MACH = (CpuState.MACH & 0xFFFF0000u) | (uint32_t(uint64_t(sum) >> 32) & 0xFFFF);
    CpuState.MACL = uint32_t(uint64_t(sum));
  } else {
    SetMac(Mac() + uint64_t(product));
  }
  NextInstruction();
}

// ---- Division step ---------------------------------------------------------------

void Div0u() {
  CpuState.M = CpuState.Q = CpuState.T = 0;
  NextInstruction();
}

// Prepares a signed division: Q takes the dividend's sign, M the divisor's, and T tells whether
// they differ. Div0u clears all three for the unsigned case.
void Div0s() {
  CpuState.Q = SignBit(Rn());
  CpuState.M = SignBit(Rm());
  CpuState.T = CpuState.M != CpuState.Q;
  NextInstruction();
}

// One step of a non-restoring division, yielding one quotient bit in T. Q and M carry the state
// between steps, so Div0u or Div0s must come first. With Q = M = T = 0, Rn = 1 and divisor 2, the
// shift gives 2, the subtraction 0, and T becomes 1.
void Div1() {
  CpuStateRecord& c = CpuState;
  uint32_t& rn = Rn();
  uint32_t oldQ = c.Q;
  c.Q = SignBit(rn);
  uint32_t d = Rm();  // before the shift, so m = n divides by the old value
  uint32_t r0 = (rn << 1) | c.T;
  uint32_t carry;
  // A partial remainder that went below zero is not restored; Q then differs from M and the next
  // step adds the divisor instead of subtracting it.
  if (oldQ == c.M) {
    rn = r0 - d;
    carry = rn > r0;
  } else {
    rn = r0 + d;
    carry = rn < r0;
  }
  c.Q = c.Q ^ c.M ^ carry;
  c.T = c.Q == c.M;
  NextInstruction();
}

// ---- Logic -----------------------------------------------------------------------

void And() {
  Rn() &= Rm();
  NextInstruction();
}

// The immediate of the logic instructions is zero-extended: here bits 31-8 of R0 are cleared,
// while OrImmediate and XorImmediate leave them unchanged.
void AndImmediate() {
  R0() &= OpI8();
  NextInstruction();
}

// Reads, changes and writes back one byte at GBR + R0; the sum wraps at 32 bits.
void AndByteGbr() {
  uint32_t address = GbrByteAddress();
  WriteByte(address, ReadByte(address) & OpI8());
  NextInstruction();
}

void Or() {
  Rn() |= Rm();
  NextInstruction();
}

void OrImmediate() {
  R0() |= OpI8();
  NextInstruction();
}

void OrByteGbr() {
  uint32_t address = GbrByteAddress();
  WriteByte(address, ReadByte(address) | OpI8());
  NextInstruction();
}

void Xor() {
  Rn() ^= Rm();
  NextInstruction();
}

void XorImmediate() {
  R0() ^= OpI8();
  NextInstruction();
}

void XorByteGbr() {
  uint32_t address = GbrByteAddress();
  WriteByte(address, ReadByte(address) ^ OpI8());
  NextInstruction();
}

void Not() {
  Rn() = ~Rm();
  NextInstruction();
}

void Tst() {
  CpuState.T = (Rn() & Rm()) == 0;
  NextInstruction();
}

void TstImmediate() {
  CpuState.T = (R0() & OpI8()) == 0;
  NextInstruction();
}

void TstByteGbr() {
  CpuState.T = (ReadByte(GbrByteAddress()) & OpI8()) == 0;
  NextInstruction();
}

// Two separate bus accesses: there is no bus lock to model.
void TasByte() {
  DebugPrint("*TAS.B instruction may give incorrect results");
  uint32_t address = Rn();
  uint32_t value = ReadByte(address);
  // T reports the byte as it was before bit 7 is set; the write happens whether or not it was
  // zero.
  CpuState.T = value == 0;
  WriteByte(address, value | 0x80);
  NextInstruction();
}

// ---- Shifts and rotates ----------------------------------------------------------

void Shll() {
  uint32_t& rn = Rn();
  CpuState.T = SignBit(rn);
  rn <<= 1;
  NextInstruction();
}

void Shlr() {
  uint32_t& rn = Rn();
  CpuState.T = rn & 1;
  rn >>= 1;
  NextInstruction();
}

// The signed shift repeats the sign bit: 0x80000001 becomes 0xC0000000 with T = 1, where Shlr
// would give 0x40000000.
void Shar() {
  uint32_t& rn = Rn();
  CpuState.T = rn & 1;
  rn = uint32_t(Signed(rn) >> 1);
  NextInstruction();
}

// Unlike the one-place shifts, the shifts by 2, 8 and 16 leave T unchanged.
void Shll2() {
  Rn() <<= 2;
  NextInstruction();
}

void Shll8() {
  Rn() <<= 8;
  NextInstruction();
}

void Shll16() {
  Rn() <<= 16;
  NextInstruction();
}

void Shlr2() {
  Rn() >>= 2;
  NextInstruction();
}

void Shlr8() {
  Rn() >>= 8;
  NextInstruction();
}

void Shlr16() {
  Rn() >>= 16;
  NextInstruction();
}

void Rotl() {
  uint32_t& rn = Rn();
  uint32_t out = SignBit(rn);
  rn = (rn << 1) | out;
  CpuState.T = out;
  NextInstruction();
}

void Rotr() {
  uint32_t& rn = Rn();
  uint32_t out = rn & 1;
  rn = (rn >> 1) | (out << 31);
  CpuState.T = out;
  NextInstruction();
}

// Rotates through T as a 33rd bit. The old T must enter bit 0 before the outgoing bit replaces it.
// Rotl instead feeds bit 31 back into bit 0.
void Rotcl() {
  uint32_t& rn = Rn();
  uint32_t out = SignBit(rn);
  rn = (rn << 1) | CpuState.T;
  CpuState.T = out;
  NextInstruction();
}

void Rotcr() {
  uint32_t& rn = Rn();
  uint32_t out = rn & 1;
  rn = (rn >> 1) | (CpuState.T << 31);
  CpuState.T = out;
  NextInstruction();
}

// Rm >= 0 shifts left by Rm & 31; a negative Rm shifts right by 1..32 places.
void Shad() {
  // The count is copied before Rn changes, since m = n makes both names the same register.
  uint32_t count = Rm();
  uint32_t& rn = Rn();
  if (!SignBit(count))
    rn <<= count & 31;
  else if ((count & 31) == 0)
    rn = SignBit(rn) ? 0xFFFFFFFFu : 0;
  else
    rn = uint32_t(Signed(rn) >> ((~count & 31) + 1));
  NextInstruction();
}

// Like Shad, but right shifts bring in zeros. (~count & 31) + 1 is the distance: -1 gives 1 and
// -31 gives 31. A negative count whose low five bits are zero means 32 places, which C++ cannot
// shift in 32 bits, so that case is written out.
void Shld() {
  uint32_t count = Rm();
  uint32_t& rn = Rn();
  if (!SignBit(count))
    rn <<= count & 31;
  else if ((count & 31) == 0)
    rn = 0;
  else
    rn >>= (~count & 31) + 1;
  NextInstruction();
}
