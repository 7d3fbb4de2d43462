/* Console model: a vertical-blank interrupt handler that reads controller 0 over the
   Maple bus once a frame, as games do.

   main shortens the frame to 40 lines (v-blank in at line 30), routes ISTNRM's
   v-blank-in event to level 6 (IML6NRM), opens SR and waits until the handler has run
   10 times. The handler (bank 1, BL = 1) clears the event by writing 1 to it, starts a
   condition request (command 9) for port 0, and records in ProgramResults[1 + n] the
   buttons of the reply and in [32 + n] ISTNRM's Maple-DMA-end bit (12), which it then
   clears. [0] counts frames; main returns it. */

	.text
	.global	main
main:
	mov.l	r9, @-r15
	mov.l	r10, @-r15
	stc	sr, r0
	mov.l	r0, @-r15
	stc	vbr, r0
	mov.l	r0, @-r15

	mov.l	sr_masked, r0
	ldc	r0, sr
	mov.l	vector_base, r0
	ldc	r0, vbr
	mov.l	results, r9
	mov	#0, r0
	mov.l	r0, @r9

	mov.l	spg_load, r1
	mov.l	short_frame, r0
	mov.l	r0, @r1
	mov.l	spg_vblank_int, r1
	mov.l	vblank_lines, r0
	mov.l	r0, @r1
	mov.l	iml6nrm, r1
	mov	#8, r0			/* v-blank in */
	mov.l	r0, @r1

	mov	#10, r10
	mov.l	sr_open, r0
	ldc	r0, sr
1:	mov.l	@r9, r0
	cmp/hs	r10, r0
	bf	1b

	mov.l	sr_masked, r0
	ldc	r0, sr
	mov.l	iml6nrm, r1
	mov	#0, r0
	mov.l	r0, @r1
	mov.l	@r15+, r0
	ldc	r0, vbr
	mov.l	@r15+, r0
	ldc	r0, sr
	mov.l	@r9, r0
	mov.l	@r15+, r10
	rts
	mov.l	@r15+, r9

	.balign	4
vector_base:	.long	vblank_handler - 0x600
results:	.long	ProgramResults
sr_masked:	.long	0x400000F0
sr_open:	.long	0x40000000
spg_load:	.long	0xA05F80D8
short_frame:	.long	(39 << 16) | 857
spg_vblank_int:	.long	0xA05F80CC
vblank_lines:	.long	(2 << 16) | 30
iml6nrm:	.long	0xA05F6930

	.balign	4
vblank_handler:
	mov.l	h_istnrm, r1
	mov	#8, r0
	mov.l	r0, @r1			/* clear v-blank in */
	mov.l	h_maple, r2		/* 0xA05F6C00 */
	mov.l	h_table, r0
	mov.l	r0, @(4, r2)		/* DMA pointer */
	mov	#1, r0
	mov.l	r0, @(20, r2)		/* Enable */
	mov.l	r0, @(24, r2)		/* Status: the reply is there after this step */
	mov.l	h_results, r3
	mov.l	@r3, r4
	mov	r4, r5
	add	#1, r5
	mov.l	r5, @r3
	shll2	r4
	add	r3, r4
	mov.l	h_reply, r6
	mov.w	@(8, r6), r0
	extu.w	r0, r0
	mov.l	r0, @(4, r4)
	mov.l	@r1, r0
	mov.w	h_dma_end, r7
	and	r7, r0
	mov.l	r7, @r1			/* clear it */
	mov	#127, r7
	add	#1, r7
	add	r7, r4			/* + 32 words */
	rte
	mov.l	r0, @r4

	.balign	4
h_istnrm:	.long	0xA05F6900
h_maple:	.long	0xA05F6C00
h_table:	.long	maple_table - 0x80000000	/* physical */
h_results:	.long	ProgramResults
h_reply:	.long	ProgramResults + 0x200
h_dma_end:	.word	0x1000

	.data
	.balign	32
/* One descriptor: last, port 0, one data word; the reply goes to ProgramResults +
   0x200 (physical); the frame: condition request to the controller. */
maple_table:
	.long	0x80000001
	.long	ProgramResults + 0x200 - 0x80000000
	.long	0x01200009
	.long	0x01000000

	.section .note.GNU-stack, "", @progbits
