/* The simple model's timer unit as a program sees it: each step channel 0 counts down
   by 0x100000 and channels 1 and 2 by one; a count at the reload point (0x100000 or
   less, 0) sets UNF and takes TCOR first. The program starts, polls, clears, stops,
   restarts and rewrites channels, reading them with every access width. Results from
   ProgramResults[0] on, in this order:

     A  40 x (TCNT0 long, TCR0 word): channel 0 from 0x250000, TCOR0 = 0x1000000,
        UNF cleared after each pair
     B  30 x (TCNT1 low byte, TCR1 byte 1): channel 1 from 10, TCOR1 = 20, UNF
        cleared by a byte write after each pair
     C  channel 0 polled until UNF, for TCOR0 = 0x100000, 0, 0x100001 and 0xFFFFF:
        4 x (polls, TCNT0, TCR0 just after the clear, TCNT0)
     D  the same for channel 2 with TCOR2 = 1, 0 and 2: 3 x 4 words
     E  all three from 0x12345678, TCOR = 0xFFFFFFFF; channel 1 stopped for 100 steps:
        TCNT1, TCNT0; channel 1 started again and TCNT2 = 0x100 written while it runs:
        TCNT0, TCNT1, TCNT2, TCR2, TSTR, TOCR, TCNT0 bits 31-16 (a word read)
     F  about 20,000 steps with TCOR0 = 0, TCOR1 = 1000, TCOR2 = 0xFFFFFFFF:
        TCNT0-2, TCR0-2; then stopped: TCNT0-2 100 steps later

   main returns the number of result words. */

	.macro	LOAD value, reg		/* a 32-bit constant; three steps */
	mov.l	9f, \reg
	bra	8f
	nop
	.balign	4
9:	.long	\value
8:
	.endm

	/* Channel 0 from r3 with TCOR0 = r2, polled until UNF. */
	.macro	POLL0
	mov	#0, r0
	mov.b	r0, @(4, r8)		/* TSTR = 0 */
	mov.l	r2, @(8, r8)		/* TCOR0 */
	mov.l	r3, @(12, r8)		/* TCNT0 */
	mov.w	r0, @(16, r8)		/* TCR0 */
	mov	#1, r0
	mov.b	r0, @(4, r8)
	mov	#0, r1
1:	add	#1, r1
	mov.w	@(16, r8), r0
	shlr8	r0
	tst	#1, r0
	bt	1b
	mov.l	r1, @r14
	mov.l	@(12, r8), r0
	mov.l	r0, @(4, r14)
	mov	#0, r0
	mov.w	r0, @(16, r8)		/* UNF cleared */
	mov.w	@(16, r8), r0
	mov.l	r0, @(8, r14)
	mov.l	@(12, r8), r0
	mov.l	r0, @(12, r14)
	add	#16, r14
	.endm

	/* Channel 2 from r3 with TCOR2 = r2, polled until UNF. */
	.macro	POLL2
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov.l	r2, @(32, r8)		/* TCOR2 */
	mov.l	r3, @r12		/* TCNT2 */
	mov.w	r0, @(4, r12)		/* TCR2 */
	mov	#4, r0
	mov.b	r0, @(4, r8)
	mov	#0, r1
1:	add	#1, r1
	mov.w	@(4, r12), r0
	shlr8	r0
	tst	#1, r0
	bt	1b
	mov.l	r1, @r14
	mov.l	@r12, r0
	mov.l	r0, @(4, r14)
	mov	#0, r0
	mov.w	r0, @(4, r12)
	mov.w	@(4, r12), r0
	mov.l	r0, @(8, r14)
	mov.l	@r12, r0
	mov.l	r0, @(12, r14)
	add	#16, r14
	.endm

	.text
	.global	main
main:
	LOAD	0xFFD80000, r8		/* TOCR; TSTR +4, TCOR0 +8, TCNT0 +12, TCR0 +16 */
	LOAD	0xFFD80018, r11		/* TCNT1; TCR1 +4 */
	LOAD	0xFFD80024, r12		/* TCNT2; TCR2 +4 */
	LOAD	ProgramResults, r14
	mov	r14, r13

	/* A */
	LOAD	0x1000000, r1
	mov.l	r1, @(8, r8)
	LOAD	0x250000, r1
	mov.l	r1, @(12, r8)
	mov	#0, r0
	mov.w	r0, @(16, r8)
	mov	#1, r0
	mov.b	r0, @(4, r8)		/* channel 0: counts from this step on */
	mov	#40, r1
2:	mov.l	@(12, r8), r0
	mov.l	r0, @r14
	mov.w	@(16, r8), r0
	mov.l	r0, @(4, r14)
	mov	#0, r0
	mov.w	r0, @(16, r8)
	add	#8, r14
	dt	r1
	bf	2b

	/* B */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov	#20, r1
	mov.l	r1, @(20, r8)		/* TCOR1 */
	mov	#10, r1
	mov.l	r1, @r11
	mov.w	r0, @(4, r11)		/* TCR1 */
	mov	#2, r0
	mov.b	r0, @(4, r8)
	mov	#30, r1
3:	mov.b	@(0, r11), r0
	extu.b	r0, r0
	mov.l	r0, @r14
	mov.b	@(5, r11), r0
	extu.b	r0, r0
	mov.l	r0, @(4, r14)
	mov	#0, r0
	mov.b	r0, @(5, r11)
	add	#8, r14
	dt	r1
	bf	3b

	/* C */
	LOAD	0x100000, r2
	LOAD	0x550000, r3
	POLL0
	mov	#0, r2
	POLL0
	LOAD	0x100001, r2
	POLL0
	LOAD	0xFFFFF, r2
	mov	#0, r3
	POLL0

	/* D */
	mov	#1, r2
	mov	#4, r3
	POLL2
	mov	#0, r2
	mov	#3, r3
	POLL2
	mov	#2, r2
	mov	#0, r3
	POLL2

	/* E */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov	#-1, r1
	mov.l	r1, @(8, r8)
	mov.l	r1, @(20, r8)
	mov.l	r1, @(32, r8)
	LOAD	0x12345678, r1
	mov.l	r1, @(12, r8)
	mov.l	r1, @r11
	mov.l	r1, @r12
	mov	#0, r0
	mov.w	r0, @(16, r8)
	mov.w	r0, @(4, r11)
	mov.w	r0, @(4, r12)
	mov	#7, r0
	mov.b	r0, @(4, r8)
	.rept	50
	nop
	.endr
	mov	#5, r0
	mov.b	r0, @(4, r8)		/* channel 1 stops */
	.rept	100
	nop
	.endr
	mov.l	@r11, r0
	mov.l	r0, @r14
	mov.l	@(12, r8), r0
	mov.l	r0, @(4, r14)
	add	#8, r14
	mov	#7, r0
	mov.b	r0, @(4, r8)		/* channel 1 again */
	mov	#1, r1
	shll8	r1
	mov.l	r1, @r12		/* TCNT2 while it runs */
	.rept	300
	nop
	.endr
	mov.l	@(12, r8), r0
	mov.l	r0, @r14
	mov.l	@r11, r0
	mov.l	r0, @(4, r14)
	mov.l	@r12, r0
	mov.l	r0, @(8, r14)
	mov.w	@(4, r12), r0
	extu.w	r0, r0
	mov.l	r0, @(12, r14)
	mov.b	@(4, r8), r0
	extu.b	r0, r0
	mov.l	r0, @(16, r14)
	mov.b	@(0, r8), r0
	extu.b	r0, r0
	mov.l	r0, @(20, r14)
	mov.w	@(14, r8), r0
	extu.w	r0, r0
	mov.l	r0, @(24, r14)
	add	#28, r14

	/* F */
	mov	#0, r0
	mov.b	r0, @(4, r8)
	mov.l	r0, @(8, r8)		/* TCOR0 = 0 */
	LOAD	0x300000, r1
	mov.l	r1, @(12, r8)
	mov.w	k1000, r1
	mov.l	r1, @(20, r8)
	mov	#5, r1
	mov.l	r1, @r11
	mov	#16, r1
	mov.l	r1, @r12
	mov.w	r0, @(16, r8)
	mov.w	r0, @(4, r11)
	mov.w	r0, @(4, r12)
	mov	#7, r0
	mov.b	r0, @(4, r8)
	mov.w	k10007, r1
4:	dt	r1
	bf	4b
	mov.l	@(12, r8), r0
	mov.l	r0, @r14
	mov.l	@r11, r0
	mov.l	r0, @(4, r14)
	mov.l	@r12, r0
	mov.l	r0, @(8, r14)
	mov.w	@(16, r8), r0
	mov.l	r0, @(12, r14)
	mov.w	@(4, r11), r0
	mov.l	r0, @(16, r14)
	mov.w	@(4, r12), r0
	mov.l	r0, @(20, r14)
	add	#24, r14
	mov	#0, r0
	mov.b	r0, @(4, r8)		/* all stopped */
	mov	#50, r1
5:	dt	r1
	bf	5b
	mov.l	@(12, r8), r0
	mov.l	r0, @r14
	mov.l	@r11, r0
	mov.l	r0, @(4, r14)
	mov.l	@r12, r0
	mov.l	r0, @(8, r14)
	add	#12, r14

	mov	r14, r0
	sub	r13, r0
	rts
	shlr2	r0

k1000:	.word	1000
k10007:	.word	10007

	.section .note.GNU-stack, "", @progbits
