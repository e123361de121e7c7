// Three-component vector arithmetic in the four lanes of one SSE register (x, y, z and a padding
// lane), for the hot loops that sum forces or cast rays. Each lane does the very IEEE operation
// the scalar DVector3 code does, so code written with these gives its results bit for bit as long
// as it keeps that code's order: zqSum3 adds as DVector3::Dot does, zqCross3 forms each component
// as DVector3::Cross does, zqColumns3::Rotate sums each row as the scalar matrix product does.
#pragma once

#include <xmmintrin.h>

#include "zq/math/dmatrix3.h"
#include "zq/math/dvector3.h"

// The four-float vector of GCC's vector extension (the same type as zqatanf.h's).
typedef float ZQFloat4 __attribute__((vector_size(16)));

static_assert(sizeof(DVector3) == 3 * sizeof(float), "x, y, z packed, x first");

// v in lanes 0-2, zero in lane 3. x and y are read through the intrinsics' own 8-byte type (which
// may alias floats), z beside: fewer instructions than building the lanes one float at a time.
inline ZQFloat4 zqLanes3(const DVector3& v) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
  return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}

// Lanes 0-2 as a DVector3; lane 3 is dropped.
inline DVector3 zqVector3(ZQFloat4 a) {
  return DVector3(a[0], a[1], a[2]);
}

// Lanes 0-2 written over out with two stores (no temporary vector on the stack).
inline void zqStore3(ZQFloat4 a, DVector3& out) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), a);
  _mm_store_ss(&out.z, _mm_movehl_ps(a, a));
}

inline ZQFloat4 zqSplat(float s) {
  return ZQFloat4{s, s, s, s};
}

// Lane k in all four lanes.
template <int k>
inline ZQFloat4 zqSpread(ZQFloat4 a) {
  return __builtin_shufflevector(a, a, k, k, k, k);
}

// (x + y) + z, the order of DVector3::Dot and SquaredLength.
inline float zqSum3(ZQFloat4 a) {
  return a[0] + a[1] + a[2];
}

// a x b as DVector3::Cross forms it: (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline ZQFloat4 zqCross3(ZQFloat4 a, ZQFloat4 b) {
  const ZQFloat4 aYZX = __builtin_shufflevector(a, a, 1, 2, 0, 3);
  const ZQFloat4 aZXY = __builtin_shufflevector(a, a, 2, 0, 1, 3);
  const ZQFloat4 bYZX = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  const ZQFloat4 bZXY = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  return aYZX * bZXY - aZXY * bYZX;
}

// A matrix's columns, so that R * v is c0 * v.x + c1 * v.y + c2 * v.z lane by lane: the scalar
// (R(i,0) * v.x + R(i,1) * v.y) + R(i,2) * v.z of each row.
struct zqColumns3 {
  ZQFloat4 c0, c1, c2;
  explicit zqColumns3(const DMatrix3& R)
      : c0(ZQFloat4{R.m[0], R.m[3], R.m[6], 0}),
        c1(ZQFloat4{R.m[1], R.m[4], R.m[7], 0}),
        c2(ZQFloat4{R.m[2], R.m[5], R.m[8], 0}) {}
  ZQFloat4 Rotate(ZQFloat4 a) const {
    return (c0 * zqSpread<0>(a) + c1 * zqSpread<1>(a)) + c2 * zqSpread<2>(a);
  }
};
