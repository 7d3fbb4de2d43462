/* Overlay A, read from the disc over Overlay: returns R4 + 10. */
	.text
	mov	r4, r0
	rts
	add	#10, r0

	.section .note.GNU-stack, "", @progbits
