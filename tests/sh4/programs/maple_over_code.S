/* A Maple DMA reply written over a function that ran (simple model, port 0, "get
   condition"). As assembled, reply returns T: MOV #5,R0; MOVT R2; RTS; MOVT R0 (slot).
   The reply's first bytes (8 at +0, 3 at +3, 1 at +7) make it MOV #8,R0; MOVT R3; RTS;
   MOVT R1: it returns 8. Four rounds: the function restored by CPU stores and called
   with T set, the transfer, the call again. ProgramResults: [2k] 1, [2k + 1] 8.
   Returns 4. */

	.text
	.global	main
main:
	sts.l	pr, @-r15
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	r10, @-r15
	mov.l	results, r8
	mov.l	reply_address, r10
	mov	#0, r9
1:
	/* reply as assembled. */
	mov	#5, r0
	mov.b	r0, @r10
	mov.w	movt_r2, r0
	mov.w	r0, @(2, r10)
	mov.w	movt_r0, r0
	mov.w	r0, @(6, r10)
	sett
	jsr	@r10
	nop
	mov.l	r0, @r8
	/* The transfer: descriptor, pointer, enable, start; then wait for Status 0. */
	mov.l	descriptor, r1
	mov.l	physical_mask, r2
	mov	r10, r0
	and	r2, r0
	mov.l	r0, @(4, r1)
	mov	r1, r0
	and	r2, r0
	mov.l	maple_pointer, r3
	mov.l	r0, @r3
	mov	#1, r0
	mov.l	maple_enable, r3
	mov.l	r0, @r3
	mov.l	maple_status, r3
	mov.l	r0, @r3
2:	mov.l	@r3, r0
	tst	#1, r0
	bf	2b
	sett
	jsr	@r10
	nop
	mov.l	r0, @(4, r8)
	add	#8, r8
	add	#1, r9
	mov	#4, r0
	cmp/hs	r0, r9
	bf	1b

	mov	r9, r0
	mov.l	@r15+, r10
	mov.l	@r15+, r9
	mov.l	@r15+, r8
	lds.l	@r15+, pr
	rts
	nop

	.balign	2
movt_r2:	.word	0x0229
movt_r0:	.word	0x0029
	.balign	4
results:	.long	ProgramResults
reply_address:	.long	reply
descriptor:	.long	maple_descriptor
physical_mask:	.long	0x1FFFFFFF
maple_pointer:	.long	0xA05F6C04
maple_enable:	.long	0xA05F6C14
maple_status:	.long	0xA05F6C18

	/* Port 0, last descriptor, one word sent; the reply address; get condition,
	   to the main unit of port 0 (0x20), one word; the controller function. */
	.balign	32
maple_descriptor:
	.long	0x80000001
	.long	0
	.long	0x01002009
	.long	0x00000001

	.balign	32
reply:
	mov	#5, r0
	movt	r2
	rts
	movt	r0
	.space	56

	.section .note.GNU-stack, "", @progbits
