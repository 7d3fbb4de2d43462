/* Waiting for line 0 of the beam by polling SPG_STATUS (0xA05F810C), with loops of
   every length from 1 to 16 steps (a delayed branch and its slot are one step).

   The first wait runs with the timing the machine starts with (VGA, 525 lines), as a
   small SDK's video set-up does. Then SPG_LOAD is set to frames of 20 lines so the
   rest runs quickly, and for each length n = 1 ... 16 the program waits for a line
   other than 0 and then for line 0 with an n-step loop. After each wait it stores
   SPG_STATUS: ProgramResults[0] for the VGA wait, [n] for length n. main returns the
   number of waits done (17). */

	.text
	.global	main
main:
	mov.l	r8, @-r15
	mov.l	r14, @-r15
	mov.l	spg_status, r1
	mov.l	line_mask, r2
	mov.l	results, r14
	mov	#0, r8

	/* Wait for line 0 to pass: until the line is non-zero, then until it is 0. */
	.macro	WAIT_NONZERO
1:	mov.l	@r1, r0
	tst	r2, r0
	bt	1b
	.endm
	.macro	RECORD
	mov.l	@r1, r0
	mov.l	r0, @r14
	add	#4, r14
	add	#1, r8
	.endm

	/* The VGA wait, with an 8-step loop. */
	WAIT_NONZERO
1:	mov.l	@r1, r0
	nop
	nop
	nop
	nop
	nop
	tst	r2, r0
	bf	1b
	RECORD

	/* Frames of 20 lines of 858 clocks. */
	mov.l	spg_load, r3
	mov.l	short_frame, r0
	mov.l	r0, @r3

	/* n = 1: TST.B in the slot of BF/S reads the low byte of SPG_STATUS through GBR;
	   BF/S tests T as it was before its slot. */
	stc	gbr, r7
	ldc	r1, gbr
	WAIT_NONZERO
	mov	#0, r0
	clrt
1:	bf/s	1b
	tst.b	#0xFF, @(r0, gbr)
	ldc	r7, gbr
	RECORD

	/* n = 2: the read in the slot of the branch. */
	WAIT_NONZERO
	mov.l	@r1, r0
1:	tst	r2, r0
	bf/s	1b
	mov.l	@r1, r0
	RECORD

	/* n = 3 ... 16: a read, n - 3 NOPs, the test and the branch. */
	.irp	pad, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13
	WAIT_NONZERO
1:	mov.l	@r1, r0
	.rept	\pad
	nop
	.endr
	tst	r2, r0
	bf	1b
	RECORD
	.endr

	mov	r8, r0
	mov.l	@r15+, r14
	rts
	mov.l	@r15+, r8

	.balign	4
spg_status:	.long	0xA05F810C
spg_load:	.long	0xA05F80D8
short_frame:	.long	(19 << 16) | 857
results:	.long	ProgramResults
line_mask:	.long	0x3FF

	.section .note.GNU-stack, "", @progbits
