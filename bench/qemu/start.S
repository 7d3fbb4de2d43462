/* Entry of the Linux build of a workload for qemu-sh4: the FPSCR of the bare build
   (tests/sh4/crt0.S), then BenchMain with the address of argc on the stack. */
	.text
	.global	_start
_start:
	mov.l	fpscr_value, r1
	lds	r1, fpscr
	mov	r15, r4
	mov.l	bench_main, r1
	jsr	@r1
	nop
	.balign	4
fpscr_value:	.long	0x000C0000
bench_main:	.long	BenchMain

	.section .note.GNU-stack, "", @progbits
