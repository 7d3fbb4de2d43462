// Every instruction handler, by family. Each executes CpuState.CurrentOpcode and
// leaves PC at the next instruction.
#pragma once

// Data transfer (data_transfer.cpp)
void MovImmediate();                // MOV #imm,Rn
void MovWordLoadPcRelative();       // MOV.W @(disp,PC),Rn
void MovLongLoadPcRelative();       // MOV.L @(disp,PC),Rn
void MovRegister();                 // MOV Rm,Rn
void MovByteStore();                // MOV.B Rm,@Rn
void MovWordStore();                // MOV.W Rm,@Rn
void MovLongStore();                // MOV.L Rm,@Rn
void MovByteLoad();                 // MOV.B @Rm,Rn
void MovWordLoad();                 // MOV.W @Rm,Rn
void MovLongLoad();                 // MOV.L @Rm,Rn
void MovByteStorePreDecrement();    // MOV.B Rm,@-Rn
void MovWordStorePreDecrement();    // MOV.W Rm,@-Rn
void MovLongStorePreDecrement();    // MOV.L Rm,@-Rn
void MovByteLoadPostIncrement();    // MOV.B @Rm+,Rn
void MovWordLoadPostIncrement();    // MOV.W @Rm+,Rn
void MovLongLoadPostIncrement();    // MOV.L @Rm+,Rn
void MovByteStoreDisplacement();    // MOV.B R0,@(disp,Rn)
void MovWordStoreDisplacement();    // MOV.W R0,@(disp,Rn)
void MovLongStoreDisplacement();    // MOV.L Rm,@(disp,Rn)
void MovByteLoadDisplacement();     // MOV.B @(disp,Rm),R0
void MovWordLoadDisplacement();     // MOV.W @(disp,Rm),R0
void MovLongLoadDisplacement();     // MOV.L @(disp,Rm),Rn
void MovByteStoreIndexed();         // MOV.B Rm,@(R0,Rn)
void MovWordStoreIndexed();         // MOV.W Rm,@(R0,Rn)
void MovLongStoreIndexed();         // MOV.L Rm,@(R0,Rn)
void MovByteLoadIndexed();          // MOV.B @(R0,Rm),Rn
void MovWordLoadIndexed();          // MOV.W @(R0,Rm),Rn
void MovLongLoadIndexed();          // MOV.L @(R0,Rm),Rn
void MovByteStoreGbr();             // MOV.B R0,@(disp,GBR)
void MovWordStoreGbr();             // MOV.W R0,@(disp,GBR)
void MovLongStoreGbr();             // MOV.L R0,@(disp,GBR)
void MovByteLoadGbr();              // MOV.B @(disp,GBR),R0
void MovWordLoadGbr();              // MOV.W @(disp,GBR),R0
void MovLongLoadGbr();              // MOV.L @(disp,GBR),R0
void Mova();                        // MOVA @(disp,PC),R0
void Movt();                        // MOVT Rn
void SwapByte();                    // SWAP.B Rm,Rn
void SwapWord();                    // SWAP.W Rm,Rn
void Xtrct();                       // XTRCT Rm,Rn

// Arithmetic, logic and shifts (arithmetic_logic.cpp)
void Add();
void AddImmediate();
void Addc();
void Addv();
void Sub();
void Subc();
void Subv();
void Neg();
void Negc();
void Dt();
void CmpEqImmediate();
void CmpEq();
void CmpHs();
void CmpGe();
void CmpHi();
void CmpGt();
void CmpPz();
void CmpPl();
void CmpStr();
void ExtsByte();
void ExtsWord();
void ExtuByte();
void ExtuWord();
void MulL();
void MulsW();
void MuluW();
void DmulsL();
void DmuluL();
void MacW();
void MacL();
void Div0u();
void Div0s();
void Div1();
void And();
void AndImmediate();
void AndByteGbr();
void Or();
void OrImmediate();
void OrByteGbr();
void Xor();
void XorImmediate();
void XorByteGbr();
void Not();
void Tst();
void TstImmediate();
void TstByteGbr();
void TasByte();
void Shll();  // SHLL and SHAL
void Shlr();
void Shar();
void Shll2();
void Shll8();
void Shll16();
void Shlr2();
void Shlr8();
void Shlr16();
void Rotl();
void Rotr();
void Rotcl();
void Rotcr();
void Shad();
void Shld();

// Branches, exceptions and system control (branch_system.cpp)
void Bt();
void Bf();
void Bra();
void Bsr();
void Braf();
void Bsrf();
void Jmp();
void Jsr();
void Rts();
void Rte();
void BtS();
void BfS();
void Trapa();
void LdcSr();
void LdcGbr();
void LdcVbr();
void LdcSsr();
void LdcSpc();
void LdcDbr();
void LdcBank();
void LdsMach();
void LdsMacl();
void LdsPr();
void LdcLSr();
void LdcLGbr();
void LdcLVbr();
void LdcLSsr();
void LdcLSpc();
void LdcLDbr();
void LdcLBank();
void LdsLMach();
void LdsLMacl();
void LdsLPr();
void StcSr();
void StcGbr();
void StcVbr();
void StcSsr();
void StcSpc();
void StcSgr();
void StcDbr();
void StcBank();
void StsMach();
void StsMacl();
void StsPr();
void StcLSr();
void StcLGbr();
void StcLVbr();
void StcLSsr();
void StcLSpc();
void StcLSgr();
void StcLDbr();
void StcLBank();
void StsLMach();
void StsLMacl();
void StsLPr();
void Clrt();
void Sett();
void Clrs();
void Sets();
void Clrmac();
void Nop();
void Sleep();
void Ldtlb();
void Pref();
void Ocbi();
void Ocbp();
void Ocbwb();
void MovcaL();

// FPU registers, transfers and control (fpu_transfer.cpp)
void FmovRegister();          // FMOV FRm,FRn (and the pair forms with SZ = 1)
void FmovLoad();              // FMOV.S @Rm,FRn
void FmovLoadIndexed();       // FMOV.S @(R0,Rm),FRn
void FmovLoadPostIncrement(); // FMOV.S @Rm+,FRn
void FmovStore();             // FMOV.S FRm,@Rn
void FmovStoreIndexed();      // FMOV.S FRm,@(R0,Rn)
void FmovStorePreDecrement(); // FMOV.S FRm,@-Rn
void Fsts();
void Flds();
void Fldi0();
void Fldi1();
void Fabs();
void Fneg();
void Frchg();
void Fschg();
void Ftrv();
void LdsFpul();
void LdsFpscr();
void LdsLFpul();
void LdsLFpscr();
void StsFpul();
void StsFpscr();
void StsLFpul();
void StsLFpscr();

// FPU arithmetic, comparison and conversion (fpu_arithmetic.cpp)
void Fadd();
void Fsub();
void Fmul();
void Fdiv();
void Fmac();
void Fsqrt();
void FcmpEq();
void FcmpGt();
void Float();
void Ftrc();
void Fcnvsd();
void Fcnvds();
void Fipr();
void Fsca();   // FSCA FPUL,DRn
void Fsrra();  // FSRRA FRn
