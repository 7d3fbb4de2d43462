/* The SH-4's vector instructions for the spinning cube. Each routine switches to
   single precision itself (GCC's -m4 code keeps FPSCR.PR = 1 between functions)
   and puts FPSCR back before it returns. Only FR4-FR11 and the XF bank change;
   GCC never allocates the XF bank, so XMTRX stays loaded between calls. Matrices and
   vectors move as pairs of floats (FPSCR.SZ = 1), as the console's own libraries move
   them: the even register of a pair goes with the lower address, so a vector
   {x, y, z, w} loads into FR4 (x) to FR7 (w). They must be 8-byte aligned.

     void LoadMatrix(const float columns[16]);      XMTRX, column by column
     void TransformVectors(const float* in, float* out, int count);
                                                     FTRV XMTRX,FV4 on each vector
     void DotProducts(const float* vectors, const float with[4], float* out, int count);
                                                     FIPR of each vector with `with`
     void SinCos(uint32_t phase, float* sine, float* cosine);
                                                     FSCA, phase in turns / 65536 */

	.text
	.balign	4
	.global	LoadMatrix
LoadMatrix:
	sts	fpscr, r1
	mov.l	pair_mode, r0
	lds	r0, fpscr
	fmov	@r4+, xd0
	fmov	@r4+, xd2
	fmov	@r4+, xd4
	fmov	@r4+, xd6
	fmov	@r4+, xd8
	fmov	@r4+, xd10
	fmov	@r4+, xd12
	fmov	@r4+, xd14
	lds	r1, fpscr
	rts
	nop

	.balign	4
	.global	TransformVectors
TransformVectors:
	sts	fpscr, r1
	mov.l	pair_mode, r0
	lds	r0, fpscr
	cmp/pl	r6
	bf	2f
1:	fmov	@r4+, dr4
	fmov	@r4+, dr6
	ftrv	xmtrx, fv4
	add	#16, r5
	fmov	dr6, @-r5
	fmov	dr4, @-r5
	add	#16, r5
	dt	r6
	bf	1b
2:	lds	r1, fpscr
	rts
	nop

	.balign	4
	.global	DotProducts
DotProducts:
	sts	fpscr, r1
	mov.l	single_mode, r0
	lds	r0, fpscr
	fmov.s	@r5+, fr8
	fmov.s	@r5+, fr9
	fmov.s	@r5+, fr10
	fmov.s	@r5+, fr11
	cmp/pl	r7
	bf	2f
1:	fmov.s	@r4+, fr4
	fmov.s	@r4+, fr5
	fmov.s	@r4+, fr6
	fmov.s	@r4+, fr7
	fipr	fv8, fv4
	fmov.s	fr7, @r6
	add	#4, r6
	dt	r7
	bf	1b
2:	lds	r1, fpscr
	rts
	nop

	.balign	4
	.global	SinCos
SinCos:
	sts	fpscr, r1
	mov.l	single_mode, r0
	lds	r0, fpscr
	lds	r4, fpul
	fsca	fpul, dr4
	fmov.s	fr4, @r5
	fmov.s	fr5, @r6
	rts
	lds	r1, fpscr

	.balign	4
/* PR = 0, SZ = 0, DN = 1, round to nearest. */
single_mode:
	.long	0x00040000
/* The same with SZ = 1: FMOV moves pairs. */
pair_mode:
	.long	0x00140000

	.section .note.GNU-stack, "", @progbits
