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

// Both halves are always written together, so a handler that calls this leaves no old MACH behind.
// 0x0000000180000000 gives MACH 1 and MACL 0x80000000.
inline void SetMac(uint64_t value) {
  CpuState.MACH = uint32_t(value >> 32);
  CpuState.MACL = uint32_t(value);
}
// MACH is widened before the shift; shifting it as a 32-bit value by 32 would be undefined.
inline uint64_t Mac() { return uint64_t(CpuState.MACH) << 32 | CpuState.MACL; }

// Address of the byte that the @(R0,GBR) forms of AND, OR, XOR and TST work on. The sum wraps at
// 32 bits.
inline uint32_t GbrByteAddress(uint32_t* r) { return CpuState.GBR + R0(r); }

}  // namespace

// ---- Add, subtract, negate -----------------------------------------------------

KESTROVA_HANDLER(Add) {
  Rn(op, r) += Rm(op, r);
  NextInstruction();
}

// The immediate is signed, so the byte 0xFF subtracts 1; there is no separate subtract-immediate
// handler here. T is left alone.
KESTROVA_HANDLER(AddImmediate) {
  Rn(op, r) += OpSImm8(op);
  NextInstruction();
}

// Adds T as carry in and leaves the carry out in T, so that wider numbers can be added one long
// word at a time, lowest first.
KESTROVA_HANDLER(Addc) {
  uint32_t& rn = Rn(op, r);
  uint32_t old = rn, t1 = old + Rm(op, r), result = t1 + CpuState.T;
  // Each of the two additions can wrap, and a wrapped sum is smaller than what it started from.
  // 0xFFFFFFFF + 1 wraps in the first; 0xFFFFFFFF + 0 with T = 1 wraps only in the second.
  CpuState.T = (old > t1) || (t1 > result);
  rn = result;
  NextInstruction();
}

KESTROVA_HANDLER(Addv) {
  uint32_t& rn = Rn(op, r);
  uint32_t a = rn, b = Rm(op, r), result = a + b;
  // Signed overflow needs operands of equal sign and a result of the other sign: 0x7FFFFFFF + 1
  // gives 0x80000000 and T = 1. The wrapped sum is still stored.
  CpuState.T = (SignBit(a) == SignBit(b)) && (SignBit(result) != SignBit(a));
  rn = result;
  NextInstruction();
}

KESTROVA_HANDLER(Sub) {
  Rn(op, r) -= Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(Subc) {
  uint32_t& rn = Rn(op, r);
  uint32_t old = rn, t1 = old - Rm(op, r), result = t1 - CpuState.T;
  // A difference larger than its minuend has borrowed. 0 - 0 with T = 1 borrows only in the second
  // step and gives 0xFFFFFFFF with T = 1.
  CpuState.T = (old < t1) || (t1 < result);
  rn = result;
  NextInstruction();
}

KESTROVA_HANDLER(Subv) {
  uint32_t& rn = Rn(op, r);
  uint32_t a = rn, b = Rm(op, r), result = a - b;
  // A difference can overflow only when the operand signs differ: 0x80000000 - 1 gives 0x7FFFFFFF
  // and T = 1.
  CpuState.T = (SignBit(a) != SignBit(b)) && (SignBit(result) != SignBit(a));
  rn = result;
  NextInstruction();
}

KESTROVA_HANDLER(Neg) {
  Rn(op, r) = 0u - Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(Negc) {
  uint32_t t = 0u - Rm(op, r), result = t - CpuState.T;
  // T is the borrow of 0 - Rm - T. It stays 0 only when Rm and the old T are both 0; Rm = 0 with T
  // = 1 gives 0xFFFFFFFF and a new borrow.
  CpuState.T = (t > 0) || (t < result);
  Rn(op, r) = result;
  NextInstruction();
}

// Loop counter step: T becomes 1 only on reaching zero. A counter that starts at 0 wraps to
// 0xFFFFFFFF and leaves T = 0.
KESTROVA_HANDLER(Dt) {
  uint32_t& rn = Rn(op, r);
  rn -= 1;
  CpuState.T = rn == 0;
  NextInstruction();
}

// ---- Compares --------------------------------------------------------------------

KESTROVA_HANDLER(CmpEqImmediate) {
  CpuState.T = R0(r) == OpSImm8(op);
  NextInstruction();
}

KESTROVA_HANDLER(CmpEq) {
  CpuState.T = Rn(op, r) == Rm(op, r);
  NextInstruction();
}

// Unsigned, unlike CmpGe: for Rn = 0x80000000 and Rm = 1 this sets T to 1, while CmpGe sees a
// negative Rn and sets it to 0.
KESTROVA_HANDLER(CmpHs) {
  CpuState.T = Rn(op, r) >= Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(CmpGe) {
  CpuState.T = Signed(Rn(op, r)) >= Signed(Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(CmpHi) {
  CpuState.T = Rn(op, r) > Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(CmpGt) {
  CpuState.T = Signed(Rn(op, r)) > Signed(Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(CmpPz) {
  CpuState.T = Signed(Rn(op, r)) >= 0;
  NextInstruction();
}

KESTROVA_HANDLER(CmpPl) {
  CpuState.T = Signed(Rn(op, r)) > 0;
  NextInstruction();
}

KESTROVA_HANDLER(CmpStr) {
  // A byte of the XOR is zero exactly where both registers hold the same byte at the same
  // position. 0x11223344 and 0x55226677 give 0x44005533, so the second byte matches and T = 1.
  uint32_t x = Rn(op, r) ^ Rm(op, r);
  CpuState.T = (x & 0xFF000000u) == 0 || (x & 0x00FF0000u) == 0 || (x & 0x0000FF00u) == 0 ||
               (x & 0x000000FFu) == 0;
  NextInstruction();
}

// ---- Extensions ------------------------------------------------------------------

KESTROVA_HANDLER(ExtsByte) {
  Rn(op, r) = SignExtend8(Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(ExtsWord) {
  Rn(op, r) = SignExtend16(Rm(op, r));
  NextInstruction();
}

KESTROVA_HANDLER(ExtuByte) {
  Rn(op, r) = Rm(op, r) & 0xFF;
  NextInstruction();
}

KESTROVA_HANDLER(ExtuWord) {
  Rn(op, r) = Rm(op, r) & 0xFFFF;
  NextInstruction();
}

// ---- Multiplies ------------------------------------------------------------------

KESTROVA_HANDLER(MulL) {
  // The low 32 bits of a product are the same for signed and unsigned operands, so one handler
  // serves both. MACH keeps its value.
  CpuState.MACL = Rn(op, r) * Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(MulsW) {
  // The casts to int16_t drop the upper halves and take bit 15 as the sign. The largest product,
  // 0x8000 * 0x8000, is 0x40000000 and fits.
  CpuState.MACL = uint32_t(int32_t(int16_t(Rn(op, r))) * int32_t(int16_t(Rm(op, r))));
  NextInstruction();
}

KESTROVA_HANDLER(MuluW) {
  CpuState.MACL = (Rn(op, r) & 0xFFFF) * (Rm(op, r) & 0xFFFF);
  NextInstruction();
}

// The exact 64-bit product; also right for 0x80000000 operands.
KESTROVA_HANDLER(DmulsL) {
  SetMac(uint64_t(int64_t(Signed(Rn(op, r))) * int64_t(Signed(Rm(op, r)))));
  NextInstruction();
}

KESTROVA_HANDLER(DmuluL) {
  SetMac(uint64_t(Rn(op, r)) * uint64_t(Rm(op, r)));
  NextInstruction();
}

// Multiplies two signed words from memory and adds the product to the accumulator, moving both
// pointers on. With m = n the references alias, so the second read takes the word after the first;
// each increment must stay between its reads.
KESTROVA_HANDLER(MacW) {
  uint32_t& rn = Rn(op, r);
  uint32_t& rm = Rm(op, r);  // the same word when m = n: it advances twice
  uint32_t a = ReadWord(rn);
  rn += 2;
  uint32_t b = ReadWord(rm);
  rm += 2;
  int32_t product = int32_t(int16_t(a)) * int32_t(int16_t(b));
  if (CpuState.S) {
    // Saturating 32-bit accumulate in MACL; MACH stays as it is.
    uint32_t old = CpuState.MACL;
    uint32_t sum = old + uint32_t(product);
    // Only addends of equal sign can overflow, and the old sign picks the limit: 0x7FFFFFFF + 1
    // would become 0x80000000 and is held at 0x7FFFFFFF.
    if (SignBit(old) == SignBit(uint32_t(product)) && SignBit(sum) != SignBit(old))
      sum = SignBit(old) ? 0x80000000u : 0x7FFFFFFFu;
    CpuState.MACL = sum;
  } else {
    // The product is sign-extended to 64 bits first, so a negative one also borrows from MACH.
    SetMac(Mac() + uint64_t(int64_t(product)));
  }
  NextInstruction();
}

// The long-word counterpart of MacW, with the same read and increment order. S selects a saturated
// 48-bit accumulator instead of the wrapping 64-bit one.
KESTROVA_HANDLER(MacL) {
  uint32_t& rn = Rn(op, r);
  uint32_t& rm = Rm(op, r);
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
    // The clamp must come before the split below, which keeps just 48 bits of the sum and would
    // otherwise lose the overflow.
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

KESTROVA_HANDLER(Div0u) {
  CpuState.M = CpuState.Q = CpuState.T = 0;
  NextInstruction();
}

// Prepares a signed division. Q takes the dividend's sign, M the divisor's, and T is 1 when they
// differ, that is, when the quotient is negative.
KESTROVA_HANDLER(Div0s) {
  CpuState.Q = SignBit(Rn(op, r));
  CpuState.M = SignBit(Rm(op, r));
  CpuState.T = CpuState.M != CpuState.Q;
  NextInstruction();
}

// One step of a non-restoring division, giving one quotient bit in T. T also enters at the bottom
// of Rn, so a ROTCL between steps can feed in dividend bits and collect quotient bits. Q and M
// carry the state from step to step and must not be changed in between.
KESTROVA_HANDLER(Div1) {
  CpuStateRecord& c = CpuState;
  uint32_t& rn = Rn(op, r);
  uint32_t oldQ = c.Q;
  // Saves the bit that the shift pushes out of Rn; it acts as bit 32 of the partial remainder.
  c.Q = SignBit(rn);
  uint32_t d = Rm(op, r);  // before the shift, so m = n divides by the old value
  uint32_t r0 = (rn << 1) | c.T;
  uint32_t carry;
  if (oldQ == c.M) {
    rn = r0 - d;
    carry = rn > r0;
  } else {
    rn = r0 + d;
    carry = rn < r0;
  }
  // Joins the shifted-out bit with the carry or borrow. After Div0u, Rn = 0x80000000, Rm = 1 and T
  // = 0 give r0 = 0, Rn = 0xFFFFFFFF and a borrow; Q becomes 1 ^ 0 ^ 1 = 0 and T = 1.
  c.Q = c.Q ^ c.M ^ carry;
  c.T = c.Q == c.M;
  NextInstruction();
}

// ---- Logic -----------------------------------------------------------------------

KESTROVA_HANDLER(And) {
  Rn(op, r) &= Rm(op, r);
  NextInstruction();
}

// The immediate is zero-extended, so this also clears bits 31-8 of R0; OrImmediate and
// XorImmediate leave those bits as they are.
KESTROVA_HANDLER(AndImmediate) {
  R0(r) &= OpI8(op);
  NextInstruction();
}

KESTROVA_HANDLER(AndByteGbr) {
  uint32_t address = GbrByteAddress(r);
  WriteByte(address, ReadByte(address) & OpI8(op));
  NextInstruction();
}

KESTROVA_HANDLER(Or) {
  Rn(op, r) |= Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(OrImmediate) {
  R0(r) |= OpI8(op);
  NextInstruction();
}

KESTROVA_HANDLER(OrByteGbr) {
  uint32_t address = GbrByteAddress(r);
  WriteByte(address, ReadByte(address) | OpI8(op));
  NextInstruction();
}

KESTROVA_HANDLER(Xor) {
  Rn(op, r) ^= Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(XorImmediate) {
  R0(r) ^= OpI8(op);
  NextInstruction();
}

KESTROVA_HANDLER(XorByteGbr) {
  uint32_t address = GbrByteAddress(r);
  WriteByte(address, ReadByte(address) ^ OpI8(op));
  NextInstruction();
}

KESTROVA_HANDLER(Not) {
  Rn(op, r) = ~Rm(op, r);
  NextInstruction();
}

KESTROVA_HANDLER(Tst) {
  CpuState.T = (Rn(op, r) & Rm(op, r)) == 0;
  NextInstruction();
}

KESTROVA_HANDLER(TstImmediate) {
  CpuState.T = (R0(r) & OpI8(op)) == 0;
  NextInstruction();
}

KESTROVA_HANDLER(TstByteGbr) {
  CpuState.T = (ReadByte(GbrByteAddress(r)) & OpI8(op)) == 0;
  NextInstruction();
}

// Two separate bus accesses: there is no bus lock to model.
KESTROVA_HANDLER(TasByte) {
  DebugPrint("*TAS.B instruction may give incorrect results");
  uint32_t address = Rn(op, r);
  uint32_t value = ReadByte(address);
  // T reports the byte as it was before bit 7 is set.
  CpuState.T = value == 0;
  WriteByte(address, value | 0x80);
  NextInstruction();
}

// ---- Shifts and rotates ----------------------------------------------------------

KESTROVA_HANDLER(Shll) {
  uint32_t& rn = Rn(op, r);
  CpuState.T = SignBit(rn);
  rn <<= 1;
  NextInstruction();
}

KESTROVA_HANDLER(Shlr) {
  uint32_t& rn = Rn(op, r);
  CpuState.T = rn & 1;
  rn >>= 1;
  NextInstruction();
}

KESTROVA_HANDLER(Shar) {
  uint32_t& rn = Rn(op, r);
  CpuState.T = rn & 1;
  // The signed shift copies the sign bit down: 0x80000003 becomes 0xC0000001 with T = 1. Shlr
  // would give 0x40000001.
  rn = uint32_t(Signed(rn) >> 1);
  NextInstruction();
}

// The shifts by 2, 8 and 16 leave T alone, unlike the one-bit shifts.
KESTROVA_HANDLER(Shll2) {
  Rn(op, r) <<= 2;
  NextInstruction();
}

KESTROVA_HANDLER(Shll8) {
  Rn(op, r) <<= 8;
  NextInstruction();
}

KESTROVA_HANDLER(Shll16) {
  Rn(op, r) <<= 16;
  NextInstruction();
}

KESTROVA_HANDLER(Shlr2) {
  Rn(op, r) >>= 2;
  NextInstruction();
}

KESTROVA_HANDLER(Shlr8) {
  Rn(op, r) >>= 8;
  NextInstruction();
}

KESTROVA_HANDLER(Shlr16) {
  Rn(op, r) >>= 16;
  NextInstruction();
}

KESTROVA_HANDLER(Rotl) {
  uint32_t& rn = Rn(op, r);
  uint32_t out = SignBit(rn);
  rn = (rn << 1) | out;
  CpuState.T = out;
  NextInstruction();
}

KESTROVA_HANDLER(Rotr) {
  uint32_t& rn = Rn(op, r);
  uint32_t out = rn & 1;
  rn = (rn >> 1) | (out << 31);
  CpuState.T = out;
  NextInstruction();
}

// Rotates through T as a 33rd bit. The outgoing bit is held in a local because the old T must
// enter Rn before T is replaced.
KESTROVA_HANDLER(Rotcl) {
  uint32_t& rn = Rn(op, r);
  uint32_t out = SignBit(rn);
  rn = (rn << 1) | CpuState.T;
  CpuState.T = out;
  NextInstruction();
}

KESTROVA_HANDLER(Rotcr) {
  uint32_t& rn = Rn(op, r);
  uint32_t out = rn & 1;
  rn = (rn >> 1) | (CpuState.T << 31);
  CpuState.T = out;
  NextInstruction();
}

// Rm >= 0 shifts left by Rm & 31; a negative Rm shifts right by 1..32 places.
KESTROVA_HANDLER(Shad) {
  uint32_t count = Rm(op, r);
  uint32_t& rn = Rn(op, r);
  if (!SignBit(count))
    rn <<= count & 31;
  else if ((count & 31) == 0)
    rn = SignBit(rn) ? 0xFFFFFFFFu : 0;
  else
    rn = uint32_t(Signed(rn) >> ((~count & 31) + 1));
  NextInstruction();
}

// Same count rules as Shad, but zeros come in from the left.
KESTROVA_HANDLER(Shld) {
  uint32_t count = Rm(op, r);
  uint32_t& rn = Rn(op, r);
  if (!SignBit(count))
    rn <<= count & 31;
  else if ((count & 31) == 0)
    rn = 0;
  else
    rn >>= (~count & 31) + 1;
  NextInstruction();
}
