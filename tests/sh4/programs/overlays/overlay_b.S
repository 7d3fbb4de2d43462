/* Overlay B, read from the disc over Overlay: returns 2 * R4 + 3. */
	.text
	mov	r4, r0
	shll	r0
	rts
	add	#3, r0

	.section .note.GNU-stack, "", @progbits
