#include "cpu/decode.h"
#include "cpu/handlers.h"

// The FPU transfer instructions are not implemented yet.
void FmovRegister() { UnhandledInstruction(); }
void FmovLoad() { UnhandledInstruction(); }
void FmovLoadIndexed() { UnhandledInstruction(); }
void FmovLoadPostIncrement() { UnhandledInstruction(); }
void FmovStore() { UnhandledInstruction(); }
void FmovStoreIndexed() { UnhandledInstruction(); }
void FmovStorePreDecrement() { UnhandledInstruction(); }
void Fsts() { UnhandledInstruction(); }
void Flds() { UnhandledInstruction(); }
void Fldi0() { UnhandledInstruction(); }
void Fldi1() { UnhandledInstruction(); }
void Fabs() { UnhandledInstruction(); }
void Fneg() { UnhandledInstruction(); }
void Frchg() { UnhandledInstruction(); }
void Fschg() { UnhandledInstruction(); }
void Ftrv() { UnhandledInstruction(); }
void LdsFpul() { UnhandledInstruction(); }
void LdsFpscr() { UnhandledInstruction(); }
void LdsLFpul() { UnhandledInstruction(); }
void LdsLFpscr() { UnhandledInstruction(); }
void StsFpul() { UnhandledInstruction(); }
void StsFpscr() { UnhandledInstruction(); }
void StsLFpul() { UnhandledInstruction(); }
void StsLFpscr() { UnhandledInstruction(); }
