// The arc tangent of floats, one at a time (zqAtanf) or four lanes at a time (zqAtan4), both
// with the very same result bits. The tyre model calls it several times per wheel and step;
// four lanes at once and no library call make that cheaper. The method is the classic float
// one (Sun's freely distributable fdlibm): the argument is reduced around 0, 1/2, 1, 3/2 or
// infinity and an odd polynomial of degree 23 is added to the arc tangent of that point, all in
// float arithmetic and in a fixed order, so the results are the same on every machine. They are
// within one ulp of the exact value, and equal the C library's atanf bit for bit where that is
// the same classic routine (glibc up to at least 2.36 on x86-64).
#pragma once

#include <xmmintrin.h>

#include <bit>
#include <cstdint>

typedef float ZQFloat4 __attribute__((vector_size(16)));
typedef int32_t ZQInt4 __attribute__((vector_size(16)));

namespace zqatan_detail {

// atan of the reduction points 1/2, 1, 3/2 and infinity, each split into a float and the rest.
constexpr float kHi[4] = {4.6364760399e-01f, 7.8539812565e-01f, 9.8279368877e-01f,
                          1.5707962513e+00f};
constexpr float kLo[4] = {5.0121582440e-09f, 3.7748947079e-08f, 3.4473217170e-08f,
                          7.5497894159e-08f};
constexpr float kT[11] = {3.3333334327e-01f,  -2.0000000298e-01f, 1.4285714924e-01f,
                          -1.1111110449e-01f, 9.0908870101e-02f,  -7.6918758452e-02f,
                          6.6610731184e-02f,  -5.8335702866e-02f, 4.9768779427e-02f,
                          -3.6531571299e-02f, 1.6285819933e-02f};

// Bounds on |x|'s bits: beyond 2^25 the result is pi/2; below 2^-12 it is x; the reduction
// points change at 7/16, 11/16, 19/16 and 39/16.
constexpr int32_t kBig = 0x4c000000, kTiny = 0x39800000, kNaN = 0x7f800000;
constexpr int32_t kR0 = 0x3ee00000, kR1 = 0x3f300000, kR2 = 0x3f980000, kR3 = 0x401c0000;

// t x (odd and even halves of the series); the sum is atan(t) = t - t * series.
template <typename F>
inline F Series(F t) {
  const F z = t * t;
  const F w = z * z;
  const F s1 = z * (kT[0] + w * (kT[2] + w * (kT[4] + w * (kT[6] + w * (kT[8] + w * kT[10])))));
  const F s2 = w * (kT[1] + w * (kT[3] + w * (kT[5] + w * (kT[7] + w * kT[9]))));
  return s1 + s2;
}

}  // namespace zqatan_detail

inline float zqAtanf(float x) {
  using namespace zqatan_detail;
  const int32_t hx = std::bit_cast<int32_t>(x);
  const int32_t ix = hx & 0x7fffffff;
  int id;
  if (ix >= kBig) {
    if (ix > kNaN) return x + x;
    return hx > 0 ? kHi[3] + kLo[3] : -kHi[3] - kLo[3];
  }
  if (ix < kR0) {
    if (ix < kTiny) return x;
    return x - x * Series(x);
  }
  float a = hx < 0 ? -x : x;
  if (ix < kR2) {
    if (ix < kR1) {
      id = 0;
      a = (2.0f * a - 1.0f) / (2.0f + a);
    } else {
      id = 1;
      a = (a - 1.0f) / (a + 1.0f);
    }
  } else if (ix < kR3) {
    id = 2;
    a = (a - 1.5f) / (1.0f + 1.5f * a);
  } else {
    id = 3;
    a = -1.0f / a;
  }
  const float z = kHi[id] - ((a * Series(a) - kLo[id]) - a);
  return hx < 0 ? -z : z;
}

// Four arc tangents, each lane's bits those of zqAtanf. Every lane takes the same path: the
// reduction t = (p |x| - q) / (p + q |x|) with the lane's own p and q covers the five ranges
// (p, q = 1, 0 near 0, then 2, 1; 1, 1; 1, 3/2; 0, 1), and each of those products and sums is
// the one the scalar path computes, since multiplying by 1 or adding 0 is exact. The result is
// hi - ((t series - lo) - t) with hi = lo = 0 near 0, which rounds as t - t series does.
inline ZQFloat4 zqAtan4(ZQFloat4 x) {
  using namespace zqatan_detail;
  const ZQInt4 hx = std::bit_cast<ZQInt4>(x);
  const ZQInt4 sign = hx & static_cast<int32_t>(0x80000000u);
  const ZQInt4 ix = hx & 0x7fffffff;
  const ZQFloat4 a = std::bit_cast<ZQFloat4>(ix);
  const ZQInt4 m0 = ix >= kR0, m1 = ix >= kR1, m2 = ix >= kR2, m3 = ix >= kR3;
  auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
  auto lanes = [](ZQInt4 b) { return std::bit_cast<ZQFloat4>(b); };
  // p = 1 + [m0] - [m1] - [m3], q = [m0] + [m2] / 2 - [m3] / 2: small sums, exact in float.
  const int32_t one = bits(1.0f), half = bits(0.5f);
  const ZQFloat4 p = 1.0f + lanes(m0 & one) - lanes(m1 & one) - lanes(m3 & one);
  const ZQFloat4 q = lanes(m0 & one) + lanes(m2 & half) - lanes(m3 & half);
  const ZQFloat4 t = (p * a - q) / (p + q * a);
  // The masks nest (m3 within m2 within m1 within m0): each adds, by xor, the step from the
  // range below's constant to its own, so a lane keeps the constant of its range (0 near 0).
  auto pick = [&](const float(&k)[4]) {
    return lanes((m0 & bits(k[0])) ^ (m1 & (bits(k[0]) ^ bits(k[1]))) ^
                 (m2 & (bits(k[1]) ^ bits(k[2]))) ^ (m3 & (bits(k[2]) ^ bits(k[3]))));
  };
  const ZQFloat4 hi = pick(kHi);
  const ZQFloat4 lo = pick(kLo);
  const ZQFloat4 z = hi - ((t * Series(t) - lo) - t);
  ZQInt4 r = std::bit_cast<ZQInt4>(z) | sign;
  // Beyond the series: x itself near 0, +-pi/2 far out, NaN as x + x gives it. Most calls have
  // no such lane and skip the blend.
  const ZQInt4 tiny = ix < kTiny, big = ix >= kBig;
  if (_mm_movemask_ps(std::bit_cast<__m128>(tiny | big)) == 0) return std::bit_cast<ZQFloat4>(r);
  const ZQInt4 nan = ix > kNaN;
  const ZQFloat4 halfPi = ZQFloat4{} + (kHi[3] + kLo[3]);
  const ZQFloat4 nanOut = x + x;
  const ZQInt4 far = std::bit_cast<ZQInt4>(halfPi) | sign;
  r = (r & ~(tiny | big)) | (hx & tiny) | (far & big & ~nan) |
      (std::bit_cast<ZQInt4>(nanOut) & nan);
  return std::bit_cast<ZQFloat4>(r);
}
