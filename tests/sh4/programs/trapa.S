/* TRAPA through VBR and back with RTE.

   main moves to register bank 0, sets R0-R7 and takes three traps. The handler at
   VBR + 0x100 runs in bank 1; for every trap it records TRA, EXPEVT, SPC, SSR, SGR,
   its own SR and bank 0's R0 and R7 (STC Rn_BANK) at ProgramResults[32 + 8 * i].
   For TRAPA #0x20 it also writes bank 0's R1 (LDC Rm,R1_BANK) and clears T, which
   RTE must restore from SSR; for TRAPA #0xFF it sets T in SSR and moves SPC past
   the next instruction. main records what it sees after each return:

     [0]  traps taken            [1]  T after trap 1       [2-9]  R0-R7 after trap 1
     [10] SPC expected, trap 1   [11] R15 at trap 1        [12]   SR after trap 1
     [13] R8 after trap 2 (0 unless the skipped MOV ran)   [14]   T after trap 2
     [15] SPC expected, trap 2   [16] SPC expected, trap 3

   It returns the number of traps taken. */

	.text
	.global	main
main:
	sts.l	pr, @-r15
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	r14, @-r15
	stc	sr, r0
	mov.l	r0, @-r15
	stc	vbr, r0
	mov.l	r0, @-r15

	mov.l	vector_base, r0
	ldc	r0, vbr
	mov.l	results, r14
	mov	#0, r0
	mov.l	r0, @r14

	/* To bank 0; R8-R15 follow, R0-R7 are bank 0's own. */
	stc	sr, r0
	mov.l	rb_clear, r1
	and	r1, r0
	ldc	r0, sr
	mov	#0x10, r0
	mov	#0x11, r1
	mov	#0x12, r2
	mov	#0x13, r3
	mov	#0x14, r4
	mov	#0x15, r5
	mov	#0x16, r6
	mov	#0x17, r7

	/* Trap 1. */
	mov.l	r15, @(44, r14)
	sett
	trapa	#0x20
after_trap_1:
	movt	r8
	mov.l	r8, @(4, r14)
	mov.l	r0, @(8, r14)
	mov.l	r1, @(12, r14)
	mov.l	r2, @(16, r14)
	mov.l	r3, @(20, r14)
	mov.l	r4, @(24, r14)
	mov.l	r5, @(28, r14)
	mov.l	r6, @(32, r14)
	mov.l	r7, @(36, r14)
	mova	after_trap_1_address, r0
	mov.l	@r0, r0
	mov.l	r0, @(40, r14)
	stc	sr, r0
	mov.l	r0, @(48, r14)

	/* Trap 2: the handler skips the MOV after TRAPA and sets T. */
	mov	#0, r8
	clrt
	trapa	#0xFF
after_trap_2:
	mov	#1, r8
	movt	r9
	mov.l	r8, @(52, r14)
	mov.l	r9, @(56, r14)
	mova	after_trap_2_address, r0
	mov.l	@r0, r0
	mov.l	r0, @(60, r14)

	/* Trap 3. */
	trapa	#0
after_trap_3:
	mova	after_trap_3_address, r0
	mov.l	@r0, r0
	mov	r14, r1
	add	#64, r1
	mov.l	r0, @r1

	/* Back to the caller's VBR and SR (bank 1). */
	mov.l	@r15+, r0
	ldc	r0, vbr
	mov.l	@r15+, r0
	ldc	r0, sr
	mov.l	@r14, r0
	mov.l	@r15+, r14
	mov.l	@r15+, r9
	mov.l	@r15+, r8
	lds.l	@r15+, pr
	rts
	nop

	.balign	4
vector_base:		.long	trap_handler - 0x100
results:		.long	ProgramResults
rb_clear:		.long	0xDFFFFFFF
after_trap_1_address:	.long	after_trap_1
after_trap_2_address:	.long	after_trap_2
after_trap_3_address:	.long	after_trap_3

/* Runs in bank 1 with MD = BL = 1; uses only its own R0-R7. */
	.balign	4
trap_handler:
	mov.l	handler_results, r2
	mov.l	@r2, r3
	mov	r3, r4
	add	#1, r4
	mov.l	r4, @r2
	shll2	r3
	shll2	r3
	shll	r3
	add	#127, r2
	add	#1, r2			/* ProgramResults + 128 bytes */
	add	r3, r2			/* + 32 bytes per trap */
	mov.l	tra_address, r1
	mov.l	@r1, r0
	mov.l	r0, @r2
	mov.l	@(4, r1), r3		/* EXPEVT */
	mov.l	r3, @(4, r2)
	stc	spc, r3
	mov.l	r3, @(8, r2)
	stc	ssr, r3
	mov.l	r3, @(12, r2)
	stc	sgr, r3
	mov.l	r3, @(16, r2)
	stc	sr, r3
	mov.l	r3, @(20, r2)
	stc	r0_bank, r3
	mov.l	r3, @(24, r2)
	stc	r7_bank, r3
	mov.l	r3, @(28, r2)

	shlr2	r0
	cmp/eq	#0x20, r0
	bt	handler_trap_20
	mov.w	trap_ff, r1
	cmp/eq	r1, r0
	bt	handler_trap_ff
	rte
	nop

handler_trap_20:
	mov.l	new_r1, r3
	ldc	r3, r1_bank
	clrt
	rte
	nop

handler_trap_ff:
	stc	ssr, r0
	or	#1, r0
	ldc	r0, ssr
	stc	spc, r0
	add	#2, r0
	ldc	r0, spc
	rte
	nop

	.balign	4
handler_results:	.long	ProgramResults
tra_address:		.long	0xFF000020
new_r1:			.long	0xC0FFEE11
trap_ff:		.word	0xFF

	.section .note.GNU-stack, "", @progbits
