/* Timer interrupts through VBR + 0x600.

   Channel 0 of the timer unit underflows every 100 counts of Pφ / 4 (1,600 cycles) with
   its interrupt enabled at priority 5 (IPRA). The handler, in bank 1 with BL = 1, counts
   in ProgramResults[0], keeps the last SPC and INTEVT in [12] and [13], logs SPC and
   INTEVT of the first 32 interrupts at [64 + 2k] and [65 + 2k], clears UNF and returns
   with RTE. main runs in bank 0 and records:

     [1]  iterations of its loop while 10 interrupts came    [2]  the count then
     [3]  count with IMASK = 5 (not above the priority)      [4]  ... 6,000 cycles later
     [5]  count right after IMASK = 4
     [6]  count with BL = 1 and IMASK = 0                     [7]  ... 6,000 cycles later
     [8]  count right after BL = 0
     [9]  count before SLEEP    [10] count after SLEEP    [11] the address after SLEEP
     [14] the loop's address    [15] the address of the loop's delay slot

   It returns the count. */

	.text
	.global	main
main:
	sts.l	pr, @-r15
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	r10, @-r15
	mov.l	r11, @-r15
	mov.l	r14, @-r15
	stc	sr, r0
	mov.l	r0, @-r15
	stc	vbr, r0
	mov.l	r0, @-r15

	mov.l	sr_masked, r0		/* MD = 1, bank 0, BL = 0, IMASK = 15 */
	ldc	r0, sr
	mov.l	vector_base, r0
	ldc	r0, vbr
	mov.l	results, r14
	mov	r14, r9			/* the handler's count */
	mov	#0, r0
	mov.l	r0, @r9

	/* Channel 0: TCOR0 = TCNT0 = 99, Pφ / 4, UNIE; priority 5. */
	mov.l	tmu, r8
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov	#99, r0
	mov.l	r0, @(8, r8)
	mov.l	r0, @(12, r8)
	mov	#0x20, r0
	mov.w	r0, @(16, r8)
	mov.l	ipra, r1
	mov.w	priority_5, r0
	mov.w	r0, @r1
	mov	#1, r0
	mov.b	r0, @(4, r8)

	/* Ten interrupts while the loop runs. */
	mov.l	loop_address, r0
	mov.l	r0, @(56, r14)
	add	#6, r0
	mov.l	r0, @(60, r14)
	mov	#10, r10
	mov	#0, r11
	mov.l	sr_open, r0
	ldc	r0, sr
loop:
	mov.l	@r9, r0
	cmp/hs	r10, r0
	bf/s	loop
	add	#1, r11
	mov.l	r11, @(4, r14)
	mov.l	r0, @(8, r14)

	/* IMASK = 5 holds a priority-5 request back; IMASK = 4 lets it in at once. */
	mov.l	sr_imask_5, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	r0, @(12, r14)
	bsr	spin
	nop
	mov.l	@r9, r0
	mov.l	r0, @(16, r14)
	mov.l	sr_imask_4, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	r0, @(20, r14)

	/* BL = 1 blocks every interrupt. */
	mov.l	sr_blocked, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	r0, @(24, r14)
	bsr	spin
	nop
	mov.l	@r9, r0
	mov.l	r0, @(28, r14)
	mov.l	sr_open, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	r0, @(32, r14)

	/* SLEEP until the next underflow. */
	mov.l	after_sleep_address, r0
	mov.l	r0, @(44, r14)
	mov.l	@r9, r0
	mov.l	r0, @(36, r14)
	sleep
after_sleep:
	mov.l	@r9, r0
	mov.l	r0, @(40, r14)

	/* Stop the timer, then back to the caller's VBR and SR. */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov.l	@r15+, r0
	ldc	r0, vbr
	mov.l	@r15+, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	@r15+, r14
	mov.l	@r15+, r11
	mov.l	@r15+, r10
	mov.l	@r15+, r9
	mov.l	@r15+, r8
	lds.l	@r15+, pr
	rts
	nop

/* 3,000 turns of DT and BF: 6,000 cycles, more than three underflows. */
spin:
	mov.w	spin_turns, r3
1:	dt	r3
	bf	1b
	rts
	nop

	.balign	4
vector_base:	.long	irq_handler - 0x600
results:	.long	ProgramResults
tmu:		.long	0xFFD80000
ipra:		.long	0xFFD00004
sr_masked:	.long	0x400000F0
sr_open:	.long	0x40000000
sr_imask_5:	.long	0x40000050
sr_imask_4:	.long	0x40000040
sr_blocked:	.long	0x50000000
loop_address:	.long	loop
after_sleep_address:	.long	after_sleep
priority_5:	.word	0x5000
spin_turns:	.word	3000

/* Bank 1, BL = 1: only R0-R7 of this bank are used. */
	.balign	4
irq_handler:
	mov.l	h_results, r1
	mov.l	@r1, r2
	mov	r2, r3
	add	#1, r3
	mov.l	r3, @r1
	stc	spc, r6
	mov.l	h_intevt, r5
	mov.l	@r5, r7
	mov.l	r6, @(48, r1)
	mov.l	r7, @(52, r1)
	mov	#32, r0
	cmp/hs	r0, r2
	bt	1f
	shll2	r2
	shll	r2
	mov.l	h_log, r4
	add	r2, r4
	mov.l	r6, @r4
	mov.l	r7, @(4, r4)
1:	mov.l	h_tcr0, r4
	mov.w	@r4, r0
	mov.l	h_unf_clear, r5
	and	r5, r0
	mov.w	r0, @r4
	rte
	nop

	.balign	4
h_results:	.long	ProgramResults
h_log:		.long	ProgramResults + 256
h_intevt:	.long	0xFF000028
h_tcr0:		.long	0xFFD80010
h_unf_clear:	.long	0xFFFFFEFF

	.section .note.GNU-stack, "", @progbits
