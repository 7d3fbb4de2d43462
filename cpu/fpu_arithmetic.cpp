#include "cpu/decode.h"
#include "cpu/handlers.h"

// The FPU arithmetic instructions are not implemented yet.
void Fadd() { UnhandledInstruction(); }
void Fsub() { UnhandledInstruction(); }
void Fmul() { UnhandledInstruction(); }
void Fdiv() { UnhandledInstruction(); }
void Fmac() { UnhandledInstruction(); }
void Fsqrt() { UnhandledInstruction(); }
void FcmpEq() { UnhandledInstruction(); }
void FcmpGt() { UnhandledInstruction(); }
void Float() { UnhandledInstruction(); }
void Ftrc() { UnhandledInstruction(); }
void Fcnvsd() { UnhandledInstruction(); }
void Fcnvds() { UnhandledInstruction(); }
void Fipr() { UnhandledInstruction(); }
