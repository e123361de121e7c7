// The physics kit's vector and matrix arithmetic four lanes at a time, in SSE registers: each
// lane does the kit's scalar float operation on the same operands, so code written with these
// keeps the kit's bits as long as it keeps the kit's grouping of each sum. Lane 3 is +0 wherever
// a btVector3 is loaded or stored, as the kit's constructors set it.
#pragma once

#if defined(__SSE2__)

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>
#include <emmintrin.h>

#include <climits>

namespace pklanes {

using V = __m128;

// Lanes A, B, C, D of v.
template <int A, int B, int C, int D>
inline V Sw(V v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
}

inline V Mask(int a, int b, int c, int d) {
  return _mm_castsi128_ps(_mm_setr_epi32(a, b, c, d));
}

// The first three lanes of a btVector3 or quaternion; the fourth +0.
inline V Load3(const btScalar* f) {
  return _mm_and_ps(_mm_loadu_ps(f), Mask(-1, -1, -1, 0));
}

inline V Negate3(V v) {
  return _mm_xor_ps(v, Mask(INT_MIN, INT_MIN, INT_MIN, 0));
}

// btVector3::cross: (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline V Cross(V a, V b) {
  return _mm_sub_ps(_mm_mul_ps(Sw<1, 2, 0, 3>(a), Sw<2, 0, 1, 3>(b)),
                    _mm_mul_ps(Sw<2, 0, 1, 3>(a), Sw<1, 2, 0, 3>(b)));
}

inline bool AnyNaN3(V v) {
  return _mm_movemask_ps(_mm_cmpunord_ps(v, v)) & 7;
}

// A btVector3 from the first three lanes, its fourth float 0 as the kit's constructor sets it.
inline void Store3(V v, btVector3& out) {
  _mm_storeu_ps(&out[0], _mm_and_ps(v, Mask(-1, -1, -1, 0)));
}

// The columns of a matrix, their fourth lanes +0.
inline void Columns(const btMatrix3x3& m, V col[3]) {
  V r0 = Load3(&m[0][0]), r1 = Load3(&m[1][0]), r2 = Load3(&m[2][0]), r3 = _mm_setzero_ps();
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  col[0] = r0;
  col[1] = r1;
  col[2] = r2;
}

// Lane i: btVector3::dot of row i of a matrix with v, (m[i][0] v.x + m[i][1] v.y) + m[i][2] v.z,
// from the matrix's columns: the kit's dot3 and matrix times vector.
inline V RowsDot(const V col[3], V v) {
  return _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(col[0], Sw<0, 0, 0, 0>(v)), _mm_mul_ps(col[1], Sw<1, 1, 1, 1>(v))),
      _mm_mul_ps(col[2], Sw<2, 2, 2, 2>(v)));
}

}  // namespace pklanes

#endif
