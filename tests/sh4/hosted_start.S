/* Entry of the qemu-sh4 variant of a test program: the same FPSCR as crt0.S. */
	.text
	.global	_start
_start:
	mov.l	fpscr_value, r1
	lds	r1, fpscr
	mov.l	hosted_main, r1
	jsr	@r1
	nop
	.balign	4
fpscr_value:	.long	0x000C0000
hosted_main:	.long	HostedMain

	.section .note.GNU-stack, "", @progbits
