/* Start-up code for bare SH-4 programs run by Kestrova.

   Link it first, with the linker script beside it (the default of
   kestrova_sh4_program):

     kestrova_sh4_program(my_program
       SOURCES ${CMAKE_SOURCE_DIR}/tests/sh4/crt0.S my_program.c)

   It sets the stack, clears .bss, sets FPSCR to 0x000C0000 (PR = 1, DN = 1,
   round to nearest: GCC's -m4 code expects PR = 1 at function boundaries),
   calls main and then jumps to 0xAC00E0B2, where the emulator stops and
   reports main's result, still in R0. */

	.section .text.start, "ax"
	.global	_start
_start:
	mov.l	stack_top, r15
	mov.l	bss_start, r1
	mov.l	bss_end, r2
	bra	2f
	mov	#0, r0
1:	mov.l	r0, @r1
	add	#4, r1
2:	cmp/hs	r2, r1
	bf	1b

	mov.l	fpscr_value, r1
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
