/* Code that rewrites itself, eight times over, so that a stale copy of an earlier
   round's instructions gives a different result.

   Round i (0-7):
     - far, a function in another 4 KB page, is rewritten by a byte store (the
       immediate of its MOV #imm,R0 becomes 7i + 3), a word store (ADD R4,R0, or
       SUB R4,R0 in odd rounds) and a long store (SHLL R0 and ADD #(i + 1),R0), then
       called with R4 = 100 + i:  [i] = ((7i + 3) +/- (100 + i)) * 2 + i + 1.
     - the straight-line run of main rewrites the instruction right after a store
       (ADD #(i + 1),R5), the two after the next store (SHLL R5, ADD #(i + 5),R5)
       and the delay slot of the branch that follows a third store (ADD #3i,R5),
       all in main's own page; as assembled, each of them is ADD #1,R5:
       [8 + i] = 2(i + 1) + i + 5 + 3i = 6i + 7.
   [16-19] the addresses of the rewritten instructions inside straight-line runs
   (the first, the second of the pair, the second of far, the delay slot), for
   the driver's breakpoints. Returns 8.

   The code is in a writable section, so that the Linux variant can rewrite it too. */

	.section .smc, "awx"
	.global	main
main:
	sts.l	pr, @-r15
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	r10, @-r15
	mov.l	r11, @-r15
	mov.l	r12, @-r15
	mov.l	r13, @-r15
	mov.l	results, r8
	mov.l	far_address, r10
	mov.l	near_a_address, r11
	mov.l	near_b_address, r12
	mov.l	near_slot_address, r13
	mov	r8, r1
	add	#64, r1
	mov.l	r11, @r1
	mov	r12, r0
	add	#2, r0
	mov.l	r0, @(4, r1)
	mov	r10, r0
	add	#2, r0
	mov.l	r0, @(8, r1)
	mov.l	r13, @(12, r1)
	mov	#0, r9

round:
	/* far's MOV #imm,R0: the byte at far holds the immediate. */
	mov	r9, r0
	shll2	r0
	shll	r0
	sub	r9, r0
	add	#3, r0
	mov.b	r0, @r10
	/* Its second word: ADD R4,R0 or SUB R4,R0. */
	mov	r9, r0
	and	#1, r0
	mov.w	add_r4_r0, r1
	tst	r0, r0
	bt	1f
	mov.w	sub_r4_r0, r1
1:	mov	r10, r2
	add	#2, r2
	mov.w	r1, @r2
	/* Its third and fourth words: SHLL R0, ADD #(i + 1),R0. */
	mov	r9, r0
	add	#1, r0
	mov.w	add_imm_r0, r1
	or	r0, r1
	shll16	r1
	mov.w	shll_r0, r2
	or	r2, r1
	mov	r10, r2
	add	#4, r2
	mov.l	r1, @r2
	mov	r9, r4
	jsr	@r10
	add	#100, r4
	mov	r9, r1
	shll2	r1
	add	r8, r1
	mov.l	r0, @r1

	/* The words the straight line below writes into itself. */
	mov	r9, r0
	add	#1, r0
	mov.w	add_imm_r5, r2
	or	r0, r2
	mov	r9, r0
	add	#5, r0
	mov.w	add_imm_r5, r3
	or	r0, r3
	shll16	r3
	mov.w	shll_r5, r1
	or	r1, r3
	mov	r9, r0
	add	r9, r0
	add	r9, r0
	mov.w	add_imm_r5, r7
	or	r0, r7
	mov	#0, r5
	mov.w	r2, @r11
near_a:	add	#1, r5
	mov.l	r3, @r12
	.balign	4
near_b:	add	#1, r5
	add	#1, r5
	mov.w	r7, @r13
	bra	near_done
near_slot:
	add	#1, r5
near_done:
	mov	r9, r1
	shll2	r1
	add	r8, r1
	mov.l	r5, @(32, r1)
	add	#1, r9
	mov	#8, r0
	cmp/hs	r0, r9
	bt	finished
	bra	round
	nop

finished:
	mov	r9, r0
	mov.l	@r15+, r13
	mov.l	@r15+, r12
	mov.l	@r15+, r11
	mov.l	@r15+, r10
	mov.l	@r15+, r9
	mov.l	@r15+, r8
	lds.l	@r15+, pr
	rts
	nop

	.balign	2
add_r4_r0:	.word	0x304C
sub_r4_r0:	.word	0x3048
add_imm_r0:	.word	0x7000
shll_r0:	.word	0x4000
add_imm_r5:	.word	0x7500
shll_r5:	.word	0x4500
	.balign	4
results:	.long	ProgramResults
far_address:	.long	far
near_a_address:	.long	near_a
near_b_address:	.long	near_b
near_slot_address:	.long	near_slot

	/* The rewritten function, in a page of its own. */
	.balign	4096
far:
	mov	#1, r0
	add	r4, r0
	nop
	nop
	rts
	nop
	.balign	4096

	.section .note.GNU-stack, "", @progbits
