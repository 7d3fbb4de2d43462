/* Exceptions through VBR + 0x100: a general illegal instruction, two slot illegal
   ones (an undefined word, then RTS, in the delay slot of BRA) and TRAPA #5.

   The handler counts in ProgramResults[0] and records EXPEVT at [1 + k] and SPC at
   [5 + k] for exception k; it resumes after the illegal word (SPC + 2), after the
   branch and its slot (SPC + 4), or at SPC for TRAPA. main stores the addresses SPC
   must hold at [9] ... [12], and [13] = 1 if a branch whose slot was illegal was
   taken. It returns the count. */

	.text
	.global	main
main:
	mov.l	r14, @-r15
	stc	vbr, r0
	mov.l	r0, @-r15
	mov.l	vector_base, r0
	ldc	r0, vbr
	mov.l	results, r14
	mov	#0, r0
	mov.l	r0, @r14
	mov.l	r0, @(52, r14)
	mov.l	addresses, r1
	mov.l	@r1+, r0
	mov.l	r0, @(36, r14)
	mov.l	@r1+, r0
	mov.l	r0, @(40, r14)
	mov.l	@r1+, r0
	mov.l	r0, @(44, r14)
	mov.l	@r1+, r0
	mov.l	r0, @(48, r14)

illegal:
	.word	0xFFFD
branch:
	bra	taken
	.word	0xFFFD
branch_2:
	bra	taken
	rts
	trapa	#5
after_trap:
	mov.l	@r15+, r0
	ldc	r0, vbr
	mov.l	@r14, r0
	rts
	mov.l	@r15+, r14

taken:
	mov	#1, r0
	bra	after_trap
	mov.l	r0, @(52, r14)

	.balign	4
vector_base:	.long	handler - 0x100
results:	.long	ProgramResults
addresses:	.long	address_table
address_table:	.long	illegal, branch, branch_2, after_trap

	.balign	4
handler:
	mov.l	h_results, r1
	mov.l	@r1, r2
	mov	r2, r3
	add	#1, r3
	mov.l	r3, @r1
	shll2	r2
	add	r1, r2
	mov.l	h_expevt, r4
	mov.l	@r4, r5
	mov.l	r5, @(4, r2)
	stc	spc, r6
	mov.l	r6, @(20, r2)
	mov.w	general, r0
	cmp/eq	r0, r5
	bf	1f
	add	#2, r6
1:	mov.w	slot, r0
	cmp/eq	r0, r5
	bf	2f
	add	#4, r6
2:	ldc	r6, spc
	rte
	nop

	.balign	4
h_results:	.long	ProgramResults
h_expevt:	.long	0xFF000024
general:	.word	0x180
slot:		.word	0x1A0

	.section .note.GNU-stack, "", @progbits
