/* Entry of 1ST_READ.BIN at 0x8C010000, where the IP.BIN bootstrap jumps: stack,
   cleared .bss, FPSCR as GCC's -m4 code expects it (PR = 1, DN = 1, round to
   nearest), then main. When main returns, its result goes back to the system
   through the program-exit address, still in R0. */

	.section .text.start, "ax"
	.global	_start
_start:
	mov.l	stack_top, r15
	mov.l	bss_start, r1
	mov.l	bss_end, r2
	mov	#0, r0
1:	cmp/hs	r2, r1
	bt	2f
	mov.l	r0, @r1
	add	#4, r1
	bra	1b
	nop
2:	mov.l	fpscr_value, r1
	lds	r1, fpscr
	mov.l	main_address, r1
	jsr	@r1
	nop
	mov.l	exit_address, r1
	jmp	@r1
	nop

	.balign	4
stack_top:	.long	__stack_top
bss_start:	.long	__bss_start
bss_end:	.long	__bss_end
fpscr_value:	.long	0x000C0000
main_address:	.long	main
exit_address:	.long	0xAC00E0B2

	.section .note.GNU-stack, "", @progbits
