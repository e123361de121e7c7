// The C library's float sine, cosine and exponential, four lanes at a time (zqSinCosLanes for
// groups of four, zqExp4), each lane's bits those of the library's sinf, cosf and expf in this
// process. The tyre model takes seven groups of four of them per car and step; a call for many
// groups instead of one per value makes that cheaper, and the same bits keep a car's results
// those of the scalar tyre code, which calls the library.
//
// The methods are those of glibc's sinf, cosf (since 2.28) and expf (since 2.27), from ARM's
// optimized routines (MIT licence): the float is widened to double; the sine and cosine reduce it
// by the nearest multiple of pi/2 and take an even or odd polynomial, the exponential splits it by
// 32/ln 2 into a table entry of 2^(k/32) and a cubic. glibc builds them twice on x86-64, with fused
// multiply-adds where the processor has them and without; both forms are here, and the first use
// takes the one whose results match the library's on a set of probes (among them every value on
// which the two forms differ), so that the bits stay the library's whichever form it picked.
// Where neither matches (a C library with other methods) each lane calls the library. Lanes
// beyond the fast paths (|x| >= 120 for the sine and cosine, >= 88 for the exponential,
// infinities, NaNs) always do.
#pragma once

#include <xmmintrin.h>

// The four-float vector of GCC's vector extension (the same type as zqatanf.h's).
typedef float ZQFloat4 __attribute__((vector_size(16)));

// In place: the sines of the first `sines` groups of four, the cosines of the `cosines` groups
// after them.
void zqSinCosLanes(ZQFloat4* v, int sines, int cosines);

ZQFloat4 zqExp4(ZQFloat4 x);

// Which form is in use: 2 fused, 1 without fused multiply-adds, 0 the library per lane. The first
// call of any of these functions chooses it, which takes a few thousand library calls: callers
// that run in a real-time step make it at load.
int zqLibmLanesForm();
