// Arc tangent, sine and cosine of four floats at once (SSE2, the x86-64 baseline), for the
// tyre model: its shape angles are independent of each other, so one call does the work of
// four C library calls whose latency would otherwise add up. Both stay within 2 units in the
// last place of the exact value (the tests sweep them against double), are odd, and give an
// exact 0 at 0; NaN stays NaN.
#pragma once

#include <emmintrin.h>

#include <cmath>

namespace zqtrig4 {

inline __m128 Abs(__m128 x) {
  return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}
inline __m128 SignBit(__m128 x) {
  return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u))));
}

// Sine and cosine of |r| <= pi/4 (a little beyond after the reduction): odd degree 7 and even
// degree 8, the leading terms exact.
inline __m128 SinQuarter(__m128 r, __m128 z) {
  __m128 p = _mm_set1_ps(-1.9515295891e-4f);
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(8.3321608736e-3f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-1.6666654611e-1f));
  return _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, z), p));
}
inline __m128 CosQuarter(__m128 z) {
  __m128 p = _mm_set1_ps(2.443315711809948e-5f);
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-1.388731625493765e-3f));
  p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(4.166664568298827e-2f));
  const __m128 tail = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(z, z), p), _mm_mul_ps(z, _mm_set1_ps(0.5f)));
  return _mm_add_ps(tail, _mm_set1_ps(1.0f));
}

// Beyond this the reduction by pi/2 in four float parts loses accuracy; the C library takes
// such lanes (the tyre model's angles stay within a few radians).
constexpr float kSinCosLimit = 256.0f;

}  // namespace zqtrig4

// atan of each lane, over the whole float range: beyond 1 as pi/2 - atan(1/x), on 0..1 an odd
// polynomial of degree 17. The infinities give +-pi/2.
inline __m128 zqAtan4(__m128 x) {
  using namespace zqtrig4;
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 ax = Abs(x);
  const __m128 beyondOne = _mm_cmpgt_ps(ax, one);
  // min/max with the argument second, so that a NaN lane stays NaN.
  const __m128 t = _mm_div_ps(_mm_min_ps(one, ax), _mm_max_ps(one, ax));
  const __m128 s = _mm_mul_ps(t, t);
  __m128 p = _mm_set1_ps(0.002920700004324317f);
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(-0.0163679551333189f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(0.04321189969778061f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(-0.07552216947078705f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(0.10666006058454514f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(-0.14211055636405945f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(0.19993773102760315f));
  p = _mm_add_ps(_mm_mul_ps(p, s), _mm_set1_ps(-0.33333152532577515f));
  // The leading term exact, so that small arguments come back unchanged.
  const __m128 r = _mm_add_ps(t, _mm_mul_ps(_mm_mul_ps(t, s), p));
  // Beyond 1: (pi/2 - r) with pi/2 as the float and its remainder (the float alone is 0.7
  // units too large there).
  const __m128 flip = _mm_and_ps(beyondOne, SignBit(_mm_set1_ps(-1.0f)));
  const __m128 halfPi = _mm_and_ps(beyondOne, _mm_set1_ps(1.5707964f));
  const __m128 halfPiLo = _mm_and_ps(beyondOne, _mm_set1_ps(-4.371139e-08f));
  const __m128 folded = _mm_add_ps(_mm_add_ps(halfPi, _mm_xor_ps(r, flip)), halfPiLo);
  return _mm_or_ps(folded, SignBit(x));
}

// sin of the lanes whose `cosLanes` entry is 0 and cos of those where it is 1, as sin(x + n
// pi/2) with n the quarter turns. Lanes beyond +-256 (or not finite) go to the C library.
inline __m128 zqSinCos4(__m128 x, __m128i cosLanes) {
  using namespace zqtrig4;
  const __m128 inRange = _mm_cmple_ps(Abs(x), _mm_set1_ps(kSinCosLimit));
  if (_mm_movemask_ps(inRange) != 0xF) {
    alignas(16) float v[4];
    alignas(16) int c[4];
    _mm_store_ps(v, x);
    _mm_store_si128(reinterpret_cast<__m128i*>(c), cosLanes);
    for (int i = 0; i < 4; i++)
      v[i] = c[i] ? std::cos(v[i]) : std::sin(v[i]);
    return _mm_load_ps(v);
  }
  // x = n pi/2 + r, pi/2 in four parts: the first three have few enough bits that n times
  // them is exact for these n, so that r keeps its accuracy next to the zeros.
  const __m128i n = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(0.63661975f)));
  const __m128 nf = _mm_cvtepi32_ps(n);
  __m128 r = _mm_sub_ps(x, _mm_mul_ps(nf, _mm_set1_ps(1.5703125f)));
  r = _mm_sub_ps(r, _mm_mul_ps(nf, _mm_set1_ps(4.837512969970703125e-4f)));
  r = _mm_sub_ps(r, _mm_mul_ps(nf, _mm_set1_ps(7.549533620476723e-08f)));
  r = _mm_sub_ps(r, _mm_mul_ps(nf, _mm_set1_ps(2.5633440682570896e-12f)));
  const __m128 z = _mm_mul_ps(r, r);
  // The sine of |r| with r's sign put back, so that -0 stays -0.
  const __m128 sinR = _mm_xor_ps(SinQuarter(Abs(r), z), SignBit(r));
  const __m128 cosR = CosQuarter(z);
  // Quadrant q = n (+ 1 for a cosine): odd q takes cos r, q & 2 flips the sign.
  const __m128i q = _mm_add_epi32(n, cosLanes);
  const __m128 useCos =
      _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
  const __m128 picked = _mm_or_ps(_mm_and_ps(useCos, cosR), _mm_andnot_ps(useCos, sinR));
  const __m128 flip = _mm_castsi128_ps(_mm_slli_epi32(_mm_srli_epi32(q, 1), 31));
  return _mm_xor_ps(picked, flip);
}
