/* The demo's pixel loops. The C code is built without optimisation (see
   CMakeLists.txt), so what runs for every pixel is written here.

     void FillSpan(volatile uint16_t* p, int n, uint32_t color);
         n pixels of colour from p; long-word stores where p allows them
     void GlyphBlit(volatile uint16_t* p, const uint8_t* rows, uint32_t fg, uint32_t bg,
                    int pitch);
         one 6 x 8 glyph, rows of 8 bits (bit 7 leftmost), lines `pitch` pixels
         apart; bg with bit 16 set leaves the background pixels alone
     void WalkEdge(int32_t* left, int32_t* right, int32_t x, int32_t step, int count);
         for `count` rows: left = min(left, x), right = max(right, x), x += step
     void LinePixels(volatile uint16_t* p, int count, const int32_t steps[4], uint32_t color);
         a line of `count` pixels from p (Bresenham): steps are the byte steps along
         the major and the minor axis and the lengths along both (major first) */

	.text
	.balign	4
	.global	FillSpan
FillSpan:
	cmp/pl	r5
	bf	9f
	extu.w	r6, r6
	mov	r4, r0
	tst	#2, r0
	bt	1f
	mov.w	r6, @r4
	add	#2, r4
	add	#-1, r5
1:	mov	r6, r1
	shll16	r1
	or	r6, r1		/* two pixels */
	mov	r5, r2
	shlr	r2		/* pairs; T = an odd pixel left over */
	movt	r3
	mov	r2, r7
	shlr2	r7		/* groups of four pairs */
	tst	r7, r7
	bt	3f
2:	mov.l	r1, @r4
	mov.l	r1, @(4,r4)
	mov.l	r1, @(8,r4)
	mov.l	r1, @(12,r4)
	add	#16, r4
	dt	r7
	bf	2b
3:	mov	#3, r0
	and	r0, r2
	tst	r2, r2
	bt	5f
4:	mov.l	r1, @r4
	add	#4, r4
	dt	r2
	bf	4b
5:	tst	r3, r3
	bt	9f
	mov.w	r6, @r4
9:	rts
	nop

	.balign	4
	.global	GlyphBlit
GlyphBlit:
	mov.l	@r15, r0	/* pitch in pixels */
	add	r0, r0		/* in bytes */
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov	r7, r2
	shlr16	r2		/* 1: transparent background */
	mov	#8, r1
1:	mov.b	@r5+, r3
	shll16	r3
	shll8	r3		/* the leftmost pixel in bit 31 */
	mov	r4, r8
	mov	#6, r9
2:	shll	r3
	bf	3f
	mov.w	r6, @r8
	bra	4f
	nop
3:	tst	r2, r2
	bf	4f
	mov.w	r7, @r8
4:	add	#2, r8
	dt	r9
	bf	2b
	add	r0, r4
	dt	r1
	bf	1b
	mov.l	@r15+, r9
	mov.l	@r15+, r8
	rts
	nop

	.balign	4
	.global	WalkEdge
WalkEdge:
	mov.l	@r15, r0
	cmp/pl	r0
	bf	9f
1:	mov.l	@r4, r1
	cmp/gt	r6, r1
	bf	2f
	mov.l	r6, @r4
2:	mov.l	@r5, r1
	cmp/gt	r1, r6
	bf	3f
	mov.l	r6, @r5
3:	add	#4, r4
	add	#4, r5
	add	r7, r6
	dt	r0
	bf	1b
9:	rts
	nop

	.balign	4
	.global	LinePixels
LinePixels:
	cmp/pl	r5
	bf	9f
	mov.l	r8, @-r15
	mov.l	r9, @-r15
	mov.l	@r6, r0		/* major step */
	mov.l	@(4,r6), r1	/* minor step */
	mov.l	@(8,r6), r2	/* major length */
	mov.l	@(12,r6), r3	/* minor length */
	add	r2, r2		/* 2 major */
	add	r3, r3		/* 2 minor */
	mov	r3, r8
	mov	r2, r9
	shlr	r9
	sub	r9, r8		/* error = 2 minor - major */
1:	mov.w	r7, @r4
	cmp/pl	r8
	bf	2f
	add	r1, r4
	sub	r2, r8
2:	add	r3, r8
	add	r0, r4
	dt	r5
	bf	1b
	mov.l	@r15+, r9
	mov.l	@r15+, r8
9:	rts
	nop

	.section .note.GNU-stack, "", @progbits
