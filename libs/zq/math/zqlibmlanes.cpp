#include "zq/math/zqlibmlanes.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The reduction and the polynomials' coefficients, as the library's table holds them: 2/pi
// scaled by 2^24 (the reduction's rounding keeps the quadrant in the top byte), pi/2, then
// cos(x) ~ c0 + c1 x^2 + ... + c4 x^8 and sin(x) ~ x + s1 x^3 + s2 x^5 + s3 x^7.
constexpr double kInvHalfPi = 0x1.45f306dc9c883p+23;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kC0 = 0x1p+0, kC1 = -0x1.ffffffd0c621cp-2, kC2 = 0x1.55553e1068f19p-5,
                 kC3 = -0x1.6c087e89a359dp-10, kC4 = 0x1.99343027bf8c3p-16;
constexpr double kS1 = -0x1.555545995a603p-3, kS2 = 0x1.1107605230bc4p-7,
                 kS3 = -0x1.994eb3774cf24p-13;

// The top twelve bits of |x| above which the library leaves the fast reduction (|x| >= 120).
constexpr int32_t kFastTop = 0x42e;

// Both polynomials of each lane's reduced value, as floats, and the lanes' quadrants. The
// quadrant picks the polynomial and the sign; the library applies the sign to the reduced value
// (for the sine) or the coefficients (for the cosine) instead, which negates every rounded step
// and so gives the negated bits.
struct Polys {
  __m128 sine, cosine;
  __m128i quadrant;
};

// Lanes whose top twelve bits of |x| are above `top`: beyond a fast path (NaN and infinities
// among them).
[[gnu::always_inline]] inline int SlowLanes(ZQFloat4 x, int32_t top) {
  const __m128i t = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(x), 20), _mm_set1_epi32(0x7ff));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(t, _mm_set1_epi32(top))));
}

// The library's quadrant from x times kInvHalfPi: truncated, rounded by its top byte.
[[gnu::always_inline]] inline __m128i Quadrant(__m128i truncated) {
  return _mm_srai_epi32(_mm_add_epi32(truncated, _mm_set1_epi32(0x800000)), 24);
}

// Two lanes, without fused operations, in the library's order of operations.
[[gnu::always_inline]] inline void PlainPolys(__m128d x, __m128d n, __m128d* sine,
                                              __m128d* cosine) {
  const __m128d r = _mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(kHalfPi)));
  const __m128d x2 = _mm_mul_pd(r, r);
  const __m128d x3 = _mm_mul_pd(r, x2);
  const __m128d s1 = _mm_add_pd(_mm_set1_pd(kS2), _mm_mul_pd(x2, _mm_set1_pd(kS3)));
  const __m128d x7 = _mm_mul_pd(x3, x2);
  const __m128d s = _mm_add_pd(r, _mm_mul_pd(x3, _mm_set1_pd(kS1)));
  *sine = _mm_add_pd(s, _mm_mul_pd(x7, s1));
  const __m128d x4 = _mm_mul_pd(x2, x2);
  const __m128d c2 = _mm_add_pd(_mm_set1_pd(kC3), _mm_mul_pd(x2, _mm_set1_pd(kC4)));
  const __m128d c1 = _mm_add_pd(_mm_set1_pd(kC0), _mm_mul_pd(x2, _mm_set1_pd(kC1)));
  const __m128d x6 = _mm_mul_pd(x4, x2);
  const __m128d c = _mm_add_pd(c1, _mm_mul_pd(x4, _mm_set1_pd(kC2)));
  *cosine = _mm_add_pd(c, _mm_mul_pd(x6, c2));
}

[[gnu::always_inline]] inline Polys Plain(ZQFloat4 in) {
  const __m128 v = in;
  const __m128d lo = _mm_cvtps_pd(v), hi = _mm_cvtps_pd(_mm_movehl_ps(v, v));
  const __m128d inv = _mm_set1_pd(kInvHalfPi);
  const __m128i n = Quadrant(_mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(lo, inv)),
                                                _mm_cvttpd_epi32(_mm_mul_pd(hi, inv))));
  __m128d sinLo, sinHi, cosLo, cosHi;
  PlainPolys(lo, _mm_cvtepi32_pd(n), &sinLo, &cosLo);
  PlainPolys(hi, _mm_cvtepi32_pd(_mm_shuffle_epi32(n, _MM_SHUFFLE(3, 2, 3, 2))), &sinHi, &cosHi);
  return {_mm_movelh_ps(_mm_cvtpd_ps(sinLo), _mm_cvtpd_ps(sinHi)),
          _mm_movelh_ps(_mm_cvtpd_ps(cosLo), _mm_cvtpd_ps(cosHi)), n};
}

// Four lanes in one register, with the library's fused multiply-adds.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline Polys Fused(ZQFloat4 in) {
  const __m256d x = _mm256_cvtps_pd(in);
  const __m128i n = Quadrant(_mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(kInvHalfPi))));
  const __m256d r = _mm256_fnmadd_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(kHalfPi), x);
  const __m256d x2 = _mm256_mul_pd(r, r);
  const __m256d x3 = _mm256_mul_pd(r, x2);
  const __m256d s1 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kS3), _mm256_set1_pd(kS2));
  const __m256d x7 = _mm256_mul_pd(x3, x2);
  const __m256d s = _mm256_fmadd_pd(x3, _mm256_set1_pd(kS1), r);
  const __m256d sine = _mm256_fmadd_pd(x7, s1, s);
  const __m256d x4 = _mm256_mul_pd(x2, x2);
  const __m256d c2 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kC4), _mm256_set1_pd(kC3));
  const __m256d c1 = _mm256_fmadd_pd(x2, _mm256_set1_pd(kC1), _mm256_set1_pd(kC0));
  const __m256d x6 = _mm256_mul_pd(x4, x2);
  const __m256d c = _mm256_fmadd_pd(x4, _mm256_set1_pd(kC2), c1);
  const __m256d cosine = _mm256_fmadd_pd(x6, c2, c);
  return {_mm256_cvtpd_ps(sine), _mm256_cvtpd_ps(cosine), n};
}

// sin: the sine polynomial in even quadrants, the cosine one in odd; negative in quadrants 2
// and 3. cos: the other polynomial, negative in quadrants 1 and 2.
template <bool kCosine>
[[gnu::always_inline]] inline ZQFloat4 Pick(ZQFloat4 x, const Polys& p) {
  const __m128 odd = _mm_castsi128_ps(_mm_srai_epi32(_mm_slli_epi32(p.quadrant, 31), 31));
  const __m128 even = kCosine ? p.cosine : p.sine, other = kCosine ? p.sine : p.cosine;
  const __m128 r = _mm_or_ps(_mm_and_ps(odd, other), _mm_andnot_ps(odd, even));
  const __m128i turned = kCosine ? _mm_add_epi32(p.quadrant, _mm_set1_epi32(1)) : p.quadrant;
  const __m128i sign = _mm_slli_epi32(_mm_and_si128(turned, _mm_set1_epi32(2)), 30);
  const __m128 out = _mm_xor_ps(r, _mm_castsi128_ps(sign));
  if (kCosine) return out;
  // The library gives tiny sines their argument; the polynomial gives them the same, except
  // that -0 comes out +0. Its bits are all zero then, so or-ing in the argument's mends it.
  return _mm_or_ps(out, _mm_and_ps(_mm_cmpeq_ps(x, _mm_setzero_ps()), x));
}

float LibrarySin(float x) {
  return std::sin(x);
}
float LibraryCos(float x) {
  return std::cos(x);
}
float LibraryExp(float x) {
  return std::exp(x);
}

// The library's values in the lanes of the mask, r's in the others: the lanes beyond a fast path
// (rare, so out of the loops), or all four where no form matches the library.
template <float (*kLibrary)(float)>
[[gnu::noinline]] ZQFloat4 FromLibrary(ZQFloat4 x, ZQFloat4 r, int lanes) {
  for (int k = 0; k < 4; k++)
    if (lanes & (1 << k)) r[k] = kLibrary(x[k]);
  return r;
}

// The lane's value from its polynomials, or the library's for a lane beyond the reduction.
template <bool kCosine>
[[gnu::always_inline]] inline ZQFloat4 Finish(ZQFloat4 x, const Polys& p) {
  const ZQFloat4 r = Pick<kCosine>(x, p);
  const int slow = SlowLanes(x, kFastTop);
  return slow ? FromLibrary<(kCosine ? LibraryCos : LibrarySin)>(x, r, slow) : r;
}

void PlainLanes(ZQFloat4* v, int sines, int cosines) {
  for (int i = 0; i < sines; i++)
    v[i] = Finish<false>(v[i], Plain(v[i]));
  for (int i = sines; i < sines + cosines; i++)
    v[i] = Finish<true>(v[i], Plain(v[i]));
}

[[gnu::target("avx2,fma")]] void FusedLanes(ZQFloat4* v, int sines, int cosines) {
  for (int i = 0; i < sines; i++)
    v[i] = Finish<false>(v[i], Fused(v[i]));
  for (int i = sines; i < sines + cosines; i++)
    v[i] = Finish<true>(v[i], Fused(v[i]));
}

void LibraryLanes(ZQFloat4* v, int sines, int cosines) {
  for (int i = 0; i < sines; i++)
    v[i] = FromLibrary<LibrarySin>(v[i], v[i], 0xf);
  for (int i = sines; i < sines + cosines; i++)
    v[i] = FromLibrary<LibraryCos>(v[i], v[i], 0xf);
}

// 2^(i/32) for i = 0..31, each with i/32 taken out of its exponent field, as the library's table
// holds them: adding k << 47 puts 2^(k/32) back together.
alignas(32) constexpr uint64_t kExpTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
    0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
    0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
    0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
    0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
// 32/ln 2; the shift that rounds x 32/ln 2 to an integer in the low bits; the cubic's
// coefficients for 2^(r/32), highest first.
constexpr double kExpInvLn2N = 0x1.71547652b82fep+5;
constexpr double kExpShift = 0x1.8p+52;
constexpr double kE0 = 0x1.c6af84b912394p-20, kE1 = 0x1.ebfce50fac4f3p-13,
                 kE2 = 0x1.62e42ff0c52d6p-6;

// The top twelve bits of |x| above which the library takes its own path (|x| >= 88).
constexpr int32_t kExpFastTop = 0x42a;

// Two lanes without fused operations, in the library's order of operations.
[[gnu::always_inline]] inline __m128d PlainExpHalf(__m128d x) {
  const __m128d z = _mm_mul_pd(x, _mm_set1_pd(kExpInvLn2N));
  const __m128d shifted = _mm_add_pd(_mm_set1_pd(kExpShift), z);
  const __m128i k = _mm_castpd_si128(shifted);
  const __m128d r = _mm_sub_pd(z, _mm_sub_pd(shifted, _mm_set1_pd(kExpShift)));
  const __m128i index = _mm_and_si128(k, _mm_set1_epi64x(31));
  const __m128i entry =
      _mm_set_epi64x(int64_t(kExpTable[_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index))]),
                     int64_t(kExpTable[_mm_cvtsi128_si64(index)]));
  const __m128d s = _mm_castsi128_pd(_mm_add_epi64(entry, _mm_slli_epi64(k, 47)));
  const __m128d y1 = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kE2), r), _mm_set1_pd(1.0));
  const __m128d z2 = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kE0), r), _mm_set1_pd(kE1));
  const __m128d r2 = _mm_mul_pd(r, r);
  return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(z2, r2), y1), s);
}

ZQFloat4 PlainExp(ZQFloat4 in) {
  const __m128 v = in;
  const __m128d lo = PlainExpHalf(_mm_cvtps_pd(v)),
                hi = PlainExpHalf(_mm_cvtps_pd(_mm_movehl_ps(v, v)));
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// Four lanes in one register, with the library's fused multiply-adds.
[[gnu::target("avx2,fma")]] ZQFloat4 FusedExp(ZQFloat4 in) {
  const __m256d x = _mm256_cvtps_pd(in);
  const __m256d inv = _mm256_set1_pd(kExpInvLn2N), shift = _mm256_set1_pd(kExpShift);
  const __m256d shifted = _mm256_fmadd_pd(inv, x, shift);
  const __m256i k = _mm256_castpd_si256(shifted);
  const __m256d r = _mm256_fmsub_pd(inv, x, _mm256_sub_pd(shifted, shift));
  const __m256i index = _mm256_and_si256(k, _mm256_set1_epi64x(31));
  const __m256i entry =
      _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExpTable), index, 8);
  const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(k, 47)));
  const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kE0), r, _mm256_set1_pd(kE1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(kE2), _mm256_set1_pd(1.0));
  return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_fmadd_pd(z, r2, y), s));
}

// Every float whose sine or cosine the two forms round apart (their negatives are the rest): a
// search over all floats found these and no others.
constexpr uint32_t kSinCosProbes[] = {0x418a3adb, 0x418a3adc, 0x418a3add, 0x418a3ade, 0x41bc76d9,
                                      0x4202eb4b, 0x4255b0a9, 0x42687a55, 0x4280ce28, 0x42870e40,
                                      0x42a35c07, 0x42a35d44, 0x42a97360, 0x42c55faa, 0x42cf5854,
                                      0x42d8d23e, 0x42e87a55};

// Every float whose exponential the two forms round apart: a search over all floats found these
// and no others.
constexpr uint32_t kExpProbes[] = {0x4202422f, 0xc27c65d9};

// True when every probe, and a spread over [0, range) with the negatives and fractions of its
// values beside them, give the library's bits. same(x) compares one group of four.
template <class Same>
bool Agrees(const uint32_t* probes, int probeCount, float range, Same same) {
  auto group = [&](float v) { return same(ZQFloat4{v, -v, v * 0.5f, -v * 0.25f}); };
  for (int i = 0; i < probeCount; i++)
    if (!group(std::bit_cast<float>(probes[i]))) return false;
  // The spread fails a library of another method.
  for (int i = 0; i < 2048; i++)
    if (!group(range * float(i) / 2048)) return false;
  return true;
}

using SinCosFunction = void (*)(ZQFloat4*, int, int);
using ExpFunction = ZQFloat4 (*)(ZQFloat4);

bool Matches(SinCosFunction lanes, ExpFunction exp) {
  const bool sinCos = Agrees(kSinCosProbes, int(std::size(kSinCosProbes)), 120.0f, [&](ZQFloat4 x) {
    ZQFloat4 r[2] = {x, x};
    lanes(r, 1, 1);
    for (int k = 0; k < 4; k++)
      if (std::bit_cast<uint32_t>(r[0][k]) != std::bit_cast<uint32_t>(std::sin(x[k])) ||
          std::bit_cast<uint32_t>(r[1][k]) != std::bit_cast<uint32_t>(std::cos(x[k])))
        return false;
    return true;
  });
  return sinCos && Agrees(kExpProbes, int(std::size(kExpProbes)), 87.0f, [&](ZQFloat4 x) {
           const ZQFloat4 r = exp(x);
           for (int k = 0; k < 4; k++)
             if (std::bit_cast<uint32_t>(r[k]) != std::bit_cast<uint32_t>(std::exp(x[k])))
               return false;
           return true;
         });
}

ZQFloat4 LibraryExpLanes(ZQFloat4 x) {
  return FromLibrary<LibraryExp>(x, x, 0xf);
}

struct Choice {
  int form = 0;
  SinCosFunction sinCos = LibraryLanes;
  ExpFunction exp = LibraryExpLanes;
  Choice() {
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
        Matches(FusedLanes, FusedExp)) {
      form = 2;
      sinCos = FusedLanes;
      exp = FusedExp;
    } else if (Matches(PlainLanes, PlainExp)) {
      form = 1;
      sinCos = PlainLanes;
      exp = PlainExp;
    }
  }
};

const Choice& Chosen() {
  static const Choice choice;
  return choice;
}

}  // namespace

void zqSinCosLanes(ZQFloat4* v, int sines, int cosines) {
  Chosen().sinCos(v, sines, cosines);
}

ZQFloat4 zqExp4(ZQFloat4 x) {
  const ZQFloat4 r = Chosen().exp(x);
  const int slow = SlowLanes(x, kExpFastTop);
  return slow ? FromLibrary<LibraryExp>(x, r, slow) : r;
}

int zqLibmLanesForm() {
  return Chosen().form;
}
