#include "sim/vehicle/rpacejkalanes.h"

#include <xmmintrin.h>

#include <bit>
#include <cfloat>
#include <cmath>

#include "sim/vehicle/rpacejka.h"
#include "sim/vehicle/rpacejkashape.h"
#include "zq/math/zqlanes.h"
#include "zq/math/zqlibmlanes.h"

using rpacejka_shape::CosAtan;
using rpacejka_shape::CurvedArgument4;
using rpacejka_shape::kPi;
using rpacejka_shape::Select;
using rpacejka_shape::ShapeAngle;
using rpacejka_shape::Sin2Atan;

namespace {

ZQFloat4 Abs4(ZQFloat4 v) {
  return std::bit_cast<ZQFloat4>(std::bit_cast<ZQInt4>(v) & 0x7fffffff);
}

ZQFloat4 Sqrt4(ZQFloat4 v) {
  return std::bit_cast<ZQFloat4>(_mm_sqrt_ps(std::bit_cast<__m128>(v)));
}

bool Any(ZQInt4 mask) {
  return _mm_movemask_ps(std::bit_cast<__m128>(mask)) != 0;
}

// The scalar formula's v < 0 ? -1 : 1.
ZQFloat4 Sgn4(ZQFloat4 v) {
  return Select(v < 0.0f, zqSplat(-1.0f), zqSplat(1.0f));
}

// The scalar formula's `if (v > 1) v = 1`, which keeps a NaN.
ZQFloat4 AtMostOne(ZQFloat4 v) {
  return Select(v > 1.0f, zqSplat(1.0f), v);
}

ZQFloat4 CosAtan4(ZQFloat4 x) {
  return 1.0f / Sqrt4(1.0f + x * x);
}

// An infinite or NaN argument takes the scalar form's trigonometric path.
ZQFloat4 Sin2Atan4(ZQFloat4 x) {
  ZQFloat4 r = 2.0f * x / (1.0f + x * x);
  const ZQInt4 finite = Abs4(x) <= FLT_MAX;
  if (Any(~finite))
    for (int k = 0; k < 4; k++)
      if (!finite[k]) r[k] = Sin2Atan(x[k]);
  return r;
}

// The outer arc tangent's argument B x - E (B x - atan(B x)); the inner arc tangents are taken
// only when some lane has curvature.
ZQFloat4 Curved(ZQFloat4 bx, ZQFloat4 e) {
  return CurvedArgument4(bx, e, Any(e != 0.0f) ? zqAtan4(bx) : bx);
}

}  // namespace

// The arguments of the formula's library sines and cosines, replaced by their values (the
// library's bits, four lanes at a time), and the slip-induced lateral shift (zero unless a lane's
// tyre has one).
struct RPacejkaLanes::Trig {
  // The sines' arguments first.
  enum { kSinX, kSinY, kCosXa, kCosYk, kCosT, kCosAlpha, kCount, kSines = kCosXa };
  ZQFloat4 value[kCount], svyk;

  void Evaluate() { zqSinCosLanes(value, kSines, kCount - kSines); }
};

// What the rarely used terms read of the lanes.
struct RPacejkaLanes::Rare {
  ZQFloat4 dvykScale, load, alpha, kappa, bxa, exa, shxa, byk, eyk, shyk;
};

// The scalar formula's terms of tyres with a slip-induced lateral shift or horizontal shifts of
// the combined-slip weights, for the lanes that have them: the shift itself, and the weights
// divided by their value at zero slip.
[[gnu::noinline]] void RPacejkaLanes::RareTerms(const Rare& r, Trig* trig) const {
  for (int k = 0; k < kLanes; k++) {
    if (r.dvykScale[k] != 0) {
      const float dvyk = r.dvykScale[k] * muyFactor[k] * r.load[k] * CosAtan(rvy4[k] * r.alpha[k]);
      trig->svyk[k] = dvyk * std::sin(rvy5[k] * zqAtanf(rvy6[k] * r.kappa[k])) * lvyka[k];
    }
    if (r.shxa[k] != 0) {
      const float g0 = std::cos(rcx1[k] * ShapeAngle(r.bxa[k], r.exa[k], r.shxa[k]));
      trig->value[Trig::kCosXa][k] =
          std::fabs(g0) > 0.00001f ? trig->value[Trig::kCosXa][k] / g0 : 0.0f;
    }
    if (r.shyk[k] != 0)
      trig->value[Trig::kCosYk][k] = trig->value[Trig::kCosYk][k] /
                                     std::cos(rcy1[k] * ShapeAngle(r.byk[k], r.eyk[k], r.shyk[k]));
  }
}

bool RPacejkaLanes::Build(RPacejka* const tyres[kLanes]) {
  built = false;
  for (int k = 0; k < kLanes; k++)
    if (!tyres[k] || tyres[k]->GetModel() != RPacejka::MF52) return false;
  for (int k = 0; k < kLanes; k++)
    tyre[k] = tyres[k];
  auto gather = [tyres](float RPacejka::*member) {
    return ZQFloat4{tyres[0]->*member, tyres[1]->*member, tyres[2]->*member, tyres[3]->*member};
  };
#define RPACEJKA_LANE_GATHER(name) name = gather(&RPacejka::name);
  RPACEJKA_LANE_COEFFICIENTS(RPACEJKA_LANE_GATHER)
#undef RPACEJKA_LANE_GATHER
  fz0s = gather(&RPacejka::fz0) * lfz0;
  cx = gather(&RPacejka::pcx1) * gather(&RPacejka::lcx);
  cy = gather(&RPacejka::pcy1) * gather(&RPacejka::lcy);
  pky1Fz0s = gather(&RPacejka::pky1) * fz0s;
  pky2Fz0s = gather(&RPacejka::pky2) * fz0s;
  r0PerFz0s = r0 / fz0s;
  qbz9Scaled = gather(&RPacejka::qbz9) * lky / lmuy;
  // The library functions' lanes choose their form now, not in the car's first step.
  zqLibmLanesForm();
  built = true;
  return true;
}

// RPacejka::CalcMagicFormula<false> lane by lane: the same expressions in the same order (and
// so the same roundings), the scalar branches as lane selects, and the rare terms that need
// more trigonometry computed for the lanes that have them.
void RPacejkaLanes::Calculate() const {
  const RPacejka& t0 = *tyre[0];
  const RPacejka& t1 = *tyre[1];
  const RPacejka& t2 = *tyre[2];
  const RPacejka& t3 = *tyre[3];
  const ZQFloat4 load{t0.load, t1.load, t2.load, t3.load};
  const ZQFloat4 fz = load * 1000.0f;
  const ZQFloat4 kappa = ZQFloat4{t0.slipRatio, t1.slipRatio, t2.slipRatio, t3.slipRatio} * 0.01f;
  const ZQFloat4 gamma = ZQFloat4{t0.camber, t1.camber, t2.camber, t3.camber} / 57.29578f;
  const ZQFloat4 alpha =
      ZQFloat4{t0.slipAngle, t1.slipAngle, t2.slipAngle, t3.slipAngle} / 57.29578f;
  const ZQFloat4 dfz = (fz - fz0s) / fz0s;

  // Longitudinal, pure slip.
  const ZQFloat4 shx = (phx1 + phx2 * dfz) * lhx;
  const ZQFloat4 kx = kappa + shx;
  const ZQFloat4 svx = fz * (pvx1 + pvx2 * dfz) * lvx * lmux;
  const ZQFloat4 gx = gamma * lgax;
  const ZQFloat4 dx = (pdx1 + pdx2 * dfz) * (1.0f - pdx3 * gx * gx) * lmux * fz;
  const ZQFloat4 ex =
      AtMostOne((pex1 + pex2 * dfz + pex3 * dfz * dfz) * (1.0f - pex4 * Sgn4(kx)) * lex);
  const ZQFloat4 kxs = fz * (pkx1 + pkx2 * dfz) * zqExp4(pkx3 * dfz) * lkx;
  const ZQFloat4 cdx = cx * dx;
  const ZQFloat4 bx = kxs / Select(Abs4(cdx) < 0.001f, cdx + 0.001f, cdx);

  // Lateral, pure slip.
  const ZQFloat4 gy = gamma * lgay;
  const ZQFloat4 dy = fz * (pdy1 + pdy2 * dfz) * (1.0f - pdy3 * gy * gy) * lmuy;
  const ZQFloat4 kyShape =
      pky1Fz0s * Sin2Atan4(fz / pky2Fz0s) * (1.0f - pky3 * Abs4(gy)) * lfz0 * lky;
  const ZQFloat4 cdy = cy * dy;
  const ZQFloat4 by = kyShape / Select(Abs4(cdy) < 0.001f, cdy + 0.001f, cdy);
  const ZQFloat4 shy = (phy1 + phy2 * dfz) * lhy + phy3 * gy;
  const ZQFloat4 ay = alpha + shy;
  const ZQFloat4 svy = fz * ((pvy1 + pvy2 * dfz) * lvy + (pvy3 + pvy4 * dfz) * gy) * lmuy;
  const ZQFloat4 ey = AtMostOne((pey1 + pey2 * dfz) * (1.0f - (pey3 + pey4 * gy) * Sgn4(ay)) * ley);
  const ZQFloat4 ky = Select(Abs4(kyShape) < 0.001f,
                             Select(kyShape < 0.0f, zqSplat(-0.001f), zqSplat(0.001f)), kyShape);

  // Aligning moment terms.
  const ZQFloat4 gz = gamma * lgaz;
  const ZQFloat4 sht = qhz1 + qhz2 * dfz + (qhz3 + qhz4 * dfz) * gz;
  const ZQFloat4 at = alpha + sht;
  const ZQFloat4 bt =
      (qbz1 + qbz2 * dfz + qbz3 * dfz * dfz) * (1.0f + qbz4 * gz + qbz5 * Abs4(gy)) * lky / lmuy;
  const ZQFloat4 ct = qcz1;
  const ZQFloat4 dt =
      fz * (qdz1 + qdz2 * dfz) * (1.0f + qdz3 * gz + qdz4 * gz * gz) * r0PerFz0s * lt;
  const ZQFloat4 br = qbz9Scaled + qbz10 * by * cy;
  const ZQFloat4 ar = alpha + shy + svy / ky;
  const ZQFloat4 dr = r0 * fz * ((qdz6 + qdz7 * dfz) + (qdz8 + qdz9 * dfz) * gz) * lmuy;

  // Longitudinal, combined slip.
  const ZQFloat4 bxa = rbx1 * CosAtan4(rbx2 * kappa) * lxal;
  const ZQFloat4 cxa = rcx1;
  const ZQFloat4 exa = rex1 + rex2 * dfz;
  const ZQFloat4 shxa = rhx1;
  const ZQFloat4 as = alpha + shxa;

  // Lateral, combined slip. The slip-induced shift is computed with the library calls below,
  // for the lanes whose tyre has one.
  const ZQFloat4 dvykScale = rvy1 + rvy2 * dfz + rvy3 * gamma;
  const ZQFloat4 byk = rby1 * CosAtan4(rby2 * (alpha - rby3)) * lyka;
  const ZQFloat4 cyk = rcy1;
  const ZQFloat4 eyk = rey1 + rey2 * dfz;
  const ZQFloat4 shyk = rhy1 + rhy2 * dfz;
  const ZQFloat4 ks = kappa + shyk;

  // Aligning moment, combined slip: the equivalent slip angles.
  const ZQFloat4 kr = kxs / ky;
  const ZQFloat4 kk = kr * kr * kappa * kappa;
  const ZQFloat4 ateq = Sgn4(at) * Sqrt4(at * at + kk);
  const ZQFloat4 areq = Sgn4(ar) * Sqrt4(ar * ar + kk);

  // The shapes' arc tangents; the aligning curvature needs its own inner one first.
  const ZQFloat4 btAteq = bt * ateq;
  const ZQFloat4 et = AtMostOne((qez1 + qez2 * dfz + qez3 * dfz * dfz) *
                                (1.0f + (qez4 + qez5 * gz) * (2 / kPi) * zqAtan4(bt * ct * at)));
  const ZQFloat4 angleXa = zqAtan4(Curved(bxa * as, exa));
  const ZQFloat4 angleX = zqAtan4(Curved(bx * kx, ex));
  const ZQFloat4 angleY = zqAtan4(Curved(by * ay, ey));
  const ZQFloat4 angleT = zqAtan4(Curved(btAteq, et));

  // The library's sines and cosines of all lanes in one call: the vector values stay stored
  // around it once instead of around each group of four.
  Trig trig{{cx * angleX, cy * angleY, cxa * angleXa, cyk * zqAtan4(Curved(byk * ks, eyk)),
             ct * angleT, alpha},
            zqSplat(0.0f)};
  trig.Evaluate();
  if (Any((dvykScale != 0.0f) | (shxa != 0.0f) | (shyk != 0.0f))) {
    const Rare rare{dvykScale, load, alpha, kappa, bxa, exa, shxa, byk, eyk, shyk};
    RareTerms(rare, &trig);
  }
  const ZQFloat4 fx0 = dx * trig.value[Trig::kSinX] + svx;
  const ZQFloat4 fy0 = dy * trig.value[Trig::kSinY] + svy;
  const ZQFloat4 fx = trig.value[Trig::kCosXa] * fx0;
  const ZQFloat4 svyk = trig.svyk;
  const ZQFloat4 fy = fy0 * trig.value[Trig::kCosYk] + svyk;

  const ZQFloat4 cosAlpha = trig.value[Trig::kCosAlpha];
  const ZQFloat4 t = dt * trig.value[Trig::kCosT] * cosAlpha;
  const ZQFloat4 mzr = dr * CosAtan4(br * areq) * cosAlpha;
  const ZQFloat4 s = r0 * (ssz1 + ssz2 * fy / fz0s + (ssz3 + ssz4 * dfz) * gamma) * ls;
  const ZQFloat4 mz = mzr - t * (fy - svyk) + s * fx;

  const ZQFloat4 latStiffness = -(by * cy * dy);
  const ZQFloat4 longStiffness = bx * cx * dx;
  const ZQFloat4 maxFx = dx + svx;
  const ZQFloat4 maxFy = svy + dy;
  for (int k = 0; k < kLanes; k++) {
    RPacejka& out = *tyre[k];
    out.Fx = fx[k];
    out.Fy = -fy[k];
    out.Mz = -mz[k];
    out.latStiffness = latStiffness[k];
    out.longStiffness = longStiffness[k];
    out.maxFx = maxFx[k];
    out.maxFy = maxFy[k];
  }
}
