/* Timer unit counts after a known number of cycles.

   For each prescaler setting p = 0 ... 4 (Pφ / 4, 16, 64, 256, 1024), channel 0 is
   stopped, given TCR0 = p and TCNT0 = 0xFFFFFFFF, started, and read exactly 10,000
   steps after the step that started it: ProgramResults[p] = TCNT0. Then channel 1
   runs from TCNT1 = 5 with TCOR1 = 100 at Pφ / 4 for the same 10,000 steps, through
   underflows: [5] = TCNT1, [6] = TCR1 (UNF is bit 8). Channel 2 is stopped after
   counting at Pφ / 16 for 5,000 steps, and read 10,000 steps later: [7] = TCNT2,
   unchanged since the stop. main returns 8. */

	.text
	.global	main
main:
	mov.l	tmu, r8			/* TOCR; TSTR at +4 */
	mov.l	tcr2, r9
	bra	start
	mov.l	results, r14

	.balign	4
tmu:		.long	0xFFD80000
tcr2:		.long	0xFFD80028
results:	.long	ProgramResults

start:
	.macro	MEASURE prescaler
	mov	#0, r0
	mov.b	r0, @(4, r8)		/* TSTR = 0 */
	mov	#\prescaler, r0
	mov.w	r0, @(16, r8)		/* TCR0 */
	mov	#-1, r0
	mov.l	r0, @(12, r8)		/* TCNT0 */
	mov	#1, r0
	mov.b	r0, @(4, r8)		/* start: counting begins with this step */
	.rept	9999
	nop
	.endr
	mov.l	@(12, r8), r0		/* 10,000 steps after the start */
	mov.l	r0, @r14
	add	#4, r14
	.endm

	MEASURE	0
	MEASURE	1
	MEASURE	2
	MEASURE	3
	MEASURE	4

	/* Channel 1 through its underflows. */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov	#0, r0
	mov.w	r0, @(28, r8)		/* TCR1: Pφ / 4, UNF clear */
	mov	#100, r0
	mov.l	r0, @(20, r8)		/* TCOR1 */
	mov	#5, r0
	mov.l	r0, @(24, r8)		/* TCNT1 */
	mov	#2, r0
	mov.b	r0, @(4, r8)
	.rept	9999
	nop
	.endr
	mov.l	@(24, r8), r0
	mov.l	r0, @r14
	mov.w	@(28, r8), r0
	mov.l	r0, @(4, r14)
	add	#8, r14

	/* Channel 2 stopped after 5,000 steps keeps its count. */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov	#1, r0
	mov.w	r0, @r9		/* TCR2: Pφ / 16 */
	mov	#-1, r0
	mov.l	r0, @(36, r8)		/* TCNT2 */
	mov	#4, r0
	mov.b	r0, @(4, r8)
	.rept	4999
	nop
	.endr
	mov	#0, r0
	mov.b	r0, @(4, r8)		/* stopped 5,000 steps after the start */
	.rept	9999
	nop
	.endr
	mov.l	@(36, r8), r0
	mov.l	r0, @r14

	rts
	mov	#8, r0

	.section .note.GNU-stack, "", @progbits
