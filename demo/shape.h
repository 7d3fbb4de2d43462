/* The spinning cube: FSCA turns it, FTRV moves and projects its corners, FIPR lights
   its faces. */
#ifndef KESTROVA_DEMO_SHAPE_H
#define KESTROVA_DEMO_SHAPE_H

#include <stdint.h>

#include "draw.h"

/* Draws the cube for time `ticks` (milliseconds of emulated time) centred in `area`,
   `radius` pixels from the centre to a corner at most, and returns the box it drew
   in, so that the caller can clear it before the next drawing. */
DemoRect DrawCube(const Surface* s, const DemoRect* area, int radius, uint32_t ticks);

/* sin and cos of `phase` turns / 65536, by FSCA (vector.S). */
void SinCos(uint32_t phase, float* sine, float* cosine);

#endif
