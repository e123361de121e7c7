/*
 * Turns the load, slip angle, slip ratio and camber stored in an RPacejka into forces, an aligning
 * moment, stiffnesses and peaks, and fills its coefficients from an info tree or a tyre property
 * file. Three tables pair key names with members, and clearing, lookup, import and key reading all
 * walk them, so a coefficient needs just one entry. Loading clears first, then imports, then picks
 * the model and lets keys override, and ends with a trial calculation that checks the camber
 * signs. Calculation reads the inputs left by the setters and overwrites the stored outputs, so
 * the inputs must be set before it and the outputs read after it.
 */
#include "sim/vehicle/rpacejka.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "sim/vehicle/ptirfile.h"
#include "sim/vehicle/rpacejkashape.h"

using rpacejka_shape::CosAtan;
using rpacejka_shape::CurvedArgument;
using rpacejka_shape::CurvedArgument4;
using rpacejka_shape::kPi;
using rpacejka_shape::Sgn;
using rpacejka_shape::Shape;
using rpacejka_shape::ShapeAngle;
using rpacejka_shape::Sin2Atan;

namespace {

using Member = float RPacejka::*;

// A member pointer rather than a plain address lets one constant table serve every RPacejka
// object; it is applied with this->*c.member.
struct Coefficient {
  const char* name;
  Member member;
};

// The key name is the member's own spelling, so renaming a member also renames its key in the info
// tree and in tyre files.
#define C_(n) \
  { #n, &RPacejka::n }
// Pacejka '89/'96 coefficients, in key order.
const Coefficient kPacejka89[] = {
    C_(a0),  C_(a1),   C_(a2),   C_(a3),  C_(a4),  C_(a5),  C_(a6),  C_(a7),  C_(a8),  C_(a9),
    C_(a10), C_(a111), C_(a112), C_(a12), C_(a13), C_(b0),  C_(b1),  C_(b2),  C_(b3),  C_(b4),
    C_(b5),  C_(b6),   C_(b7),   C_(b8),  C_(b9),  C_(b10), C_(b11), C_(b12), C_(c0),  C_(c1),
    C_(c2),  C_(c3),   C_(c4),   C_(c5),  C_(c6),  C_(c7),  C_(c8),  C_(c9),  C_(c10), C_(c11),
    C_(c12), C_(c13),  C_(c14),  C_(c15), C_(c16), C_(c17)};
// Magic Formula scaling factors (initial value 1).
const Coefficient kScaling[] = {C_(lfz0), C_(lcx),  C_(lmux),  C_(lex),  C_(lkx),   C_(lhx),
                                C_(lvx),  C_(lgax), C_(lcy),   C_(lmuy), C_(ley),   C_(lky),
                                C_(lhy),  C_(lvy),  C_(lgay),  C_(ltr),  C_(lres),  C_(lgaz),
                                C_(lxal), C_(lyka), C_(lvyka), C_(ls),   C_(lsgkp), C_(lsgal),
                                C_(lgyr), C_(lmx),  C_(lvmx),  C_(lmy),  C_(lmr),   C_(lt)};
// Magic Formula coefficients (initial value 0).
const Coefficient kMagic[] = {
    C_(pcx1), C_(pdx1), C_(pdx2), C_(pdx3), C_(pex1),  C_(pex2), C_(pex3), C_(pex4), C_(pkx1),
    C_(pkx2), C_(pkx3), C_(phx1), C_(phx2), C_(pvx1),  C_(pvx2), C_(rbx1), C_(rbx2), C_(rbx3),
    C_(rcx1), C_(rex1), C_(rex2), C_(rhx1), C_(ptx1),  C_(ptx2), C_(ptx3), C_(pcy1), C_(pdy1),
    C_(pdy2), C_(pdy3), C_(pey1), C_(pey2), C_(pey3),  C_(pey4), C_(pky1), C_(pky2), C_(pky3),
    C_(phy1), C_(phy2), C_(phy3), C_(pvy1), C_(pvy2),  C_(pvy3), C_(pvy4), C_(rby1), C_(rby2),
    C_(rby3), C_(rby4), C_(rcy1), C_(rey1), C_(rey2),  C_(rhy1), C_(rhy2), C_(rvy1), C_(rvy2),
    C_(rvy3), C_(rvy4), C_(rvy5), C_(rvy6), C_(pty1),  C_(pty2), C_(qbz1), C_(qbz2), C_(qbz3),
    C_(qbz4), C_(qbz5), C_(qbz6), C_(qbz9), C_(qbz10), C_(qcz1), C_(qdz1), C_(qdz2), C_(qdz3),
    C_(qdz4), C_(qdz6), C_(qdz7), C_(qdz8), C_(qdz9),  C_(qez1), C_(qez2), C_(qez3), C_(qez4),
    C_(qez5), C_(qhz1), C_(qhz2), C_(qhz3), C_(qhz4),  C_(ssz1), C_(ssz2), C_(ssz3), C_(ssz4)};
#undef C_

// The current value is passed as the default, so a missing key leaves the coefficient as Clear or
// an import set it. Prefix "wheel0.pacejka" with key "a3" reads "wheel0.pacejka.a3".
void ReadKey(const QInfo* info, const char* prefix, const char* key, float* value) {
  char path[256];
  // A path longer than the buffer is cut short, still terminated, and would then name another key.
  std::snprintf(path, sizeof path, "%s.%s", prefix, key);
  *value = info->GetFloat(path, *value);
}

}  // namespace

RPacejka::RPacejka() {
  // The coefficients have no initialisers in the class, so without this call they would hold
  // indeterminate values.
  Clear();
}

// Resets coefficients and model only; the inputs and the last computed forces stay as they are.
void RPacejka::Clear() {
  for (const Coefficient& c : kPacejka89)
    this->*c.member = 0;
  for (const Coefficient& c : kMagic)
    this->*c.member = 0;
  for (const Coefficient& c : kScaling)
    this->*c.member = 1;
  // One is the neutral value: the 2006 terms multiply by these factors, and the lateral shift adds
  // zeta[4] - 1, which is then 0.
  for (float& z : zeta)
    z = 1;
  // With fz0 at 0 the Magic Formula would divide by zero, so a cleared object needs a reference
  // load before it switches to that model.
  r0 = fz0 = longv = mbelt = 0;
  muyFactor = 1;
  model = PACEJKA89;
}

// The pointer leads into this object, so writing through it changes the coefficient, and it is
// valid only while the object lives. Members outside the tables, such as r0, fz0 and zeta, are not
// found.
float* RPacejka::FindCoefficient(const char* name) {
  for (const Coefficient& c : kPacejka89)
    if (std::strcmp(c.name, name) == 0) return &(this->*c.member);
  for (const Coefficient& c : kMagic)
    if (std::strcmp(c.name, name) == 0) return &(this->*c.member);
  for (const Coefficient& c : kScaling)
    if (std::strcmp(c.name, name) == 0) return &(this->*c.member);
  return nullptr;
}

float RPacejka::GetLongFriction() const {
  // In the '89 set the peak is fz * (b1 * fz + b2) newtons with fz in kN, so b2 is newtons per kN
  // at vanishing load; b2 = 1500 gives a friction of 1.5. In the 5.2 set pdx1 is already a plain
  // ratio, taken at the reference load.
  return model == MF52 ? pdx1 : b2 * 0.001f;
}
float RPacejka::GetLatFriction() const {
  return model == MF52 ? pdy1 : a2 * 0.001f;
}

const char* RPacejka::GetModelName() const {
  switch (model) {
    case PACEJKA89:
      return "Pacejka89/96";
    case MF52:
      return "Magic Formula 5.2";
    case PACEJKA2006:
      return "Pacejka2006";
    default:
      return "<PacejkaModel}";
  }
}

// Works in kN, degrees and percent, as the inputs are stored. Each block builds the same parts:
// shape c, peak d, slope at the origin bcd, curvature e and the shifts sh and sv, with b derived
// so that b * c * d gives the wanted slope.
void RPacejka::CalcPacejka89() {
  const float fz = load;
  const float fz2 = fz * fz;
  const float g = camber;
  const float absG = std::fabs(g);
  {
    const float c = b0;
    // With b1 = -20, b2 = 1600 and a load of 3 kN the peak is 3 * (-60 + 1600) = 4620 N, less than
    // proportional to load because b1 is negative.
    const float d = fz * (b1 * fz + b2);
    const float bcd = (b3 * fz2 + b4 * fz) * std::exp(-b5 * fz);
    const float e = b6 * fz2 + b7 * fz + b8;
    const float sh = b9 * fz + b10;
    const float sv = b11 * fz + b12;
    // At zero load d is 0 and the quotient would be 0 / 0; the large fixed slope factor keeps NaN
    // out of the force.
    const float b = (std::fabs(c) < 0.00001f || std::fabs(d) < 0.00001f) ? 99999.0f : bcd / (c * d);
    Fx = Shape(b, c, d, e, slipRatio + sh) + sv;
    longStiffness = b * c * d;
    // The sine in the shape cannot exceed 1, so for a positive d the curve tops out at d plus the
    // vertical shift.
    maxFx = d + sv;
  }
  {
    const float c = a0;
    const float d = fz * (a1 * fz + a2);
    const bool a4Small = std::fabs(a4) < 0.00001f;
    // The slope grows with load up to fz = a4, where the sine is 1, and falls beyond it; a4 = 5
    // puts the maximum at 5 kN. The test on a4 keeps fz / a4 from dividing by zero.
    const float bcd = a4Small ? 0.0f : a3 * std::sin(2.0f * zqAtanf(fz / a4)) * (1 - a5 * absG);
    const float e = a6 * fz + a7;
    const float sh = a8 * g + a9 * fz + a10;
    const float sv = a111 * fz2 * g + a112 * fz * g + a12 * fz + a13;
    const bool guarded = std::fabs(c) < 0.00001f || std::fabs(d) < 0.00001f || a4Small;
    const float b = guarded ? 99999.0f : bcd / (c * d);
    Fy = Shape(b, c, d, e, slipAngle + sh) + sv;
    // In the guarded case b does not come from bcd, so the stiffness is not updated and keeps its
    // former value.
    if (!guarded) latStiffness = bcd;
    maxFy = d + sv;
  }
  {
    const float c = c0;
    const float d = c1 * fz2 + c2 * fz;
    const float bcd = (c3 * fz2 + c4 * fz) * (1 - c6 * absG) * std::exp(-c5 * fz);
    const float e = (c7 * fz2 + c8 * fz + c9) * (1 - c10 * absG);
    const float sh = c11 * g + c12 * fz + c13;
    const float sv = (c14 * fz2 + c15 * fz) * g + c16 * fz + c17;
    const float b = (std::fabs(c) < 0.00001f || std::fabs(d) < 0.00001f) ? 99999.0f : bcd / (c * d);
    Mz = Shape(b, c, d, e, slipAngle + sh) + sv;
  }
}

// One body for both sets; the set is a template argument so that each copy carries only its
// own terms. The shapes' arc tangents are taken four at a time in two rounds: first the inner
// ones atan(B x) of the pure-slip forces and the aligning torque, with the aligning curvature's
// arc tangent in the spare lane; then the outer ones, with the longitudinal weight's in the
// spare lane. Each lane holds the very value the scalar form would pass to atanf.
template <bool kV2006>
void RPacejka::CalcMagicFormula() {
  // RPacejkaLanes::Calculate repeats the 5.2 branches with the same expressions in the same order
  // to get the same roundings, so a change to those branches has to be made there too.
  constexpr bool v2006 = kV2006;
  // From here on the units are newtons, plain ratios and radians, unlike the '89 set.
  const float fz = load * 1000.0f;
  const float kappa = slipRatio * 0.01f;
  const float gammaIn = camber / 57.29578f;
  const float alpha = slipAngle / 57.29578f;
  const float fz0s = fz0 * lfz0;
  // Relative distance from the reference load: with fz0s = 2000 N, a load of 3 kN gives 0.5 and an
  // unloaded wheel gives -1.
  const float dfz = (fz - fz0s) / fz0s;
  const float gStar = v2006 ? std::sin(gammaIn) : 0.0f;
  const float gamma = v2006 ? gStar : gammaIn;
  const float cosAlpha = std::cos(alpha);

  // Longitudinal, pure slip.
  const float shx = (phx1 + phx2 * dfz) * lhx;
  const float kx = kappa + shx;
  const float svx = v2006 ? 0.0f : fz * (pvx1 + pvx2 * dfz) * lvx * lmux;
  const float gx = v2006 ? gStar : gamma * lgax;
  const float cx = pcx1 * lcx;
  const float dx = v2006 ? fz * (pdx1 + pdx2 * dfz) * lmux * zeta[1]
                         : (pdx1 + pdx2 * dfz) * (1 - pdx3 * gx * gx) * lmux * fz;
  float ex = (pex1 + pex2 * dfz + pex3 * dfz * dfz) * (1 - pex4 * Sgn(kx)) * lex;
  // Above 1 the curvature term would outweigh B x, and the arc tangent's argument would turn back
  // at large slip.
  if (ex > 1) ex = 1;
  const float kxs = fz * (pkx1 + pkx2 * dfz) * std::exp(pkx3 * dfz) * lkx;
  const float cdx = cx * dx;
  // At zero load both kxs and cdx are 0, and the small addend makes this 0 instead of NaN. Adding
  // the threshold itself also keeps the 5.2 denominator positive when cdx lies just below zero.
  const float bx = std::fabs(cdx) < 0.001f ? kxs / (cdx + (v2006 ? 0.1f : 0.001f)) : kxs / cdx;

  // Lateral, pure slip.
  const float gy = v2006 ? gStar : gamma * lgay;
  const float cy = pcy1 * lcy;
  const float dy = v2006 ? fz * (pdy1 + pdy2 * dfz) * (1 - pdy3 * gy * gy) * lmuy * zeta[2]
                         : fz * (pdy1 + pdy2 * dfz) * (1 - pdy3 * gy * gy) * lmuy;
  // The sine of twice the arc tangent peaks at 1 when fz equals pky2 * fz0s; with pky2 = 2 and
  // fz0s = 2000 N the cornering stiffness is greatest at 4000 N.
  float ky =
      v2006 ? pky1 * fz0s * Sin2Atan(fz / (pky2 * fz0s)) * lyka * (1 - pky3 * gy * gy) * zeta[3]
            : pky1 * fz0s * Sin2Atan(fz / (pky2 * fz0s)) * (1 - pky3 * std::fabs(gy)) * lfz0 * lky;
  const float cdy = cy * dy;
  const float by = std::fabs(cdy) < 0.001f ? ky / (cdy + 0.001f) : ky / cdy;
  const float shy = v2006 ? (phy1 + phy2 * dfz) * lhy + phy3 * gy * lky * zeta[0] + zeta[4] - 1
                          : (phy1 + phy2 * dfz) * lhy + phy3 * gy;
  const float ay = alpha + shy;
  const float svy =
      v2006 ? zeta[2] * lmuy * fz * ((pvy1 + pvy2 * dfz) * lvy + (pvy3 + pvy4 * dfz) * gy * lky)
            : fz * ((pvy1 + pvy2 * dfz) * lvy + (pvy3 + pvy4 * dfz) * gy) * lmuy;
  float ey = (pey1 + pey2 * dfz) * (1 - (pey3 + pey4 * gy) * Sgn(ay)) * ley;
  if (ey > 1) ey = 1;
  // The limit comes after by is computed, so it does not touch the pure-slip curve; it only
  // protects the later divisions svy / ky and kxs / ky. The 5.2 set keeps the sign of ky, whereas
  // the 2006 set raises anything below 0.01, negatives included.
  if (v2006) {
    if (ky < 0.01f) ky = 0.01f;
  } else if (std::fabs(ky) < 0.001f) {
    ky = ky < 0 ? -0.001f : 0.001f;
  }

  // Aligning moment terms.
  const float gz = v2006 ? gStar : gamma * lgaz;
  const float sht = qhz1 + qhz2 * dfz + (qhz3 + qhz4 * dfz) * gz;
  const float at = alpha + sht;
  const float bt = v2006 ? (qbz1 + qbz2 * dfz + qbz3 * dfz * dfz) *
                               (1 + qbz5 * std::fabs(gz) + qbz6 * gz * gz) * lyka / lmuy
                         : (qbz1 + qbz2 * dfz + qbz3 * dfz * dfz) *
                               (1 + qbz4 * gz + qbz5 * std::fabs(gy)) * lky / lmuy;
  const float ct = qcz1;
  const float dt =
      v2006 ? fz * (qdz1 + qdz2 * dfz) * (1 + qdz3 * std::fabs(gz) + qdz4 * gz * gz) * (r0 / fz0s) *
                  lt * zeta[5]
            : fz * (qdz1 + qdz2 * dfz) * (1 + qdz3 * gz + qdz4 * gz * gz) * (r0 / fz0s) * lt;
  const float br =
      v2006 ? (qbz9 * lky / lmuy + qbz10 * by * cy) * zeta[6] : qbz9 * lky / lmuy + qbz10 * by * cy;
  const float ar = alpha + shy + svy / ky;
  const float dr =
      v2006 ? r0 * fz *
                  ((qdz6 + qdz7 * dfz) * lmr * zeta[2] + (qdz8 + qdz9 * dfz) * gz * lky * zeta[0]) *
                  std::cos(at)
            : r0 * fz * ((qdz6 + qdz7 * dfz) + (qdz8 + qdz9 * dfz) * gz) * lmuy;

  // Longitudinal, combined slip.
  const float bxa = v2006 ? (rbx1 + rbx3 * gStar * gStar) * CosAtan(rbx2 * kappa) * lxal
                          : rbx1 * CosAtan(rbx2 * kappa) * lxal;
  const float cxa = rcx1;
  const float exa = rex1 + rex2 * dfz;
  const float shxa = rhx1;
  const float as = alpha + shxa;

  // Lateral, combined slip.
  // Most tyres have no slip-induced lateral shift; its trigonometry is skipped then.
  const float dvykScale = rvy1 + rvy2 * dfz + rvy3 * gamma;
  float svyk = 0;
  if (dvykScale != 0) {
    float dvyk = dvykScale * muyFactor * load * CosAtan(rvy4 * alpha);
    if (v2006) dvyk *= zeta[2];
    // The arc tangent of zero is zero, so this shift vanishes at zero slip ratio however large its
    // scale is.
    svyk = dvyk * std::sin(rvy5 * zqAtanf(rvy6 * kappa)) * lvyka;
  }
  const float byk = v2006 ? (rby1 + rby4 * gStar * gStar) * CosAtan(rby2 * (alpha - rby3)) * lyka
                          : rby1 * CosAtan(rby2 * (alpha - rby3)) * lyka;
  const float cyk = rcy1;
  const float eyk = rey1 + rey2 * dfz;
  const float shyk = rhy1 + rhy2 * dfz;
  const float ks = kappa + shyk;

  // Aligning moment, combined slip: the equivalent slip angles.
  const float kr = kxs / ky;
  // The stiffness ratio turns slip ratio into an equivalent slip angle, and squaring drops its
  // sign. With kxs = 40000, ky = -20000 and kappa = 0.05, kr is -2 and kk is 0.01, so a wheel with
  // at = 0 gets ateq = 0.1 rad.
  const float kk = kr * kr * kappa * kappa;
  const float ateq = Sgn(at) * std::sqrt(at * at + kk);
  const float areq = Sgn(ar) * std::sqrt(ar * ar + kk);

  // The two rounds of arc tangents. Lanes: 0 the aligning curvature's, then the longitudinal
  // weight's; 1 the longitudinal force's; 2 the lateral force's; 3 the aligning torque's.
  const ZQFloat4 bxs = {bt * ct * at, bx * kx, by * ay, bt * ateq};
  const ZQFloat4 inner = zqAtan4(bxs);
  float et =
      (qez1 + qez2 * dfz + qez3 * dfz * dfz) * (1 + (qez4 + qez5 * gz) * (2 / kPi) * inner[0]);
  if (et > 1) et = 1;
  ZQFloat4 outerArgs = CurvedArgument4(bxs, ZQFloat4{0, ex, ey, et}, inner);
  // Replaces the unused result that the zero curvature left in lane 0, so it must follow the
  // four-lane call.
  outerArgs[0] = CurvedArgument(bxa * as, exa);
  const ZQFloat4 angle = zqAtan4(outerArgs);

  const float fx0 = dx * std::sin(cx * angle[1]) + svx;
  const float fy0 = dy * std::sin(cy * angle[2]) + svy;
  // Without a horizontal shift the reference cosine is cos(0), exactly 1, and dividing by it
  // would change nothing.
  float gxa = 0;
  if (shxa == 0) {
    gxa = std::cos(cxa * angle[0]);
  } else {
    // Dividing by the value at the shift alone makes the weight exactly 1 at zero slip angle,
    // where as equals shxa. If that reference is almost zero, gxa stays 0 and the longitudinal
    // force vanishes rather than blowing up.
    const float g0 = std::cos(cxa * ShapeAngle(bxa, exa, shxa));
    if (std::fabs(g0) > 0.00001f) gxa = std::cos(cxa * angle[0]) / g0;
  }
  const float fx = gxa * fx0;
  const float gykShape = std::cos(cyk * ShapeAngle(byk, eyk, ks));
  const float gyk = shyk == 0 ? gykShape : gykShape / std::cos(cyk * ShapeAngle(byk, eyk, shyk));
  const float fy = fy0 * gyk + svyk;

  const float t = dt * std::cos(ct * angle[3]) * cosAlpha;
  const float cr = v2006 ? zeta[7] : 1.0f;
  // With cr equal to 1 the cosine of an arc tangent has a closed form, so the trigonometric calls
  // are spared.
  const float mzr =
      dr * (cr == 1.0f ? CosAtan(br * areq) : std::cos(cr * zqAtanf(br * areq))) * cosAlpha;
  const float s = r0 * (ssz1 + ssz2 * fy / fz0s + (ssz3 + ssz4 * dfz) * gamma) * ls;
  // The trail acts on the lateral force without the slip-induced shift, while the arm s, which
  // multiplies fx, was computed from the full fy.
  const float mz = mzr - t * (fy - svyk) + s * fx;

  Fx = fx;
  // The lateral force changes sign on leaving the formula, and latStiffness is negated with it;
  // the moment is flipped only for the 5.2 set.
  Fy = -fy;
  Mz = v2006 ? mz : -mz;
  latStiffness = -(by * cy * dy);
  longStiffness = bx * cx * dx;
  if (!v2006) {
    maxFx = dx + svx;
    maxFy = svy + dy;
  }
}

// The two sets, for the inline Calculate of the header.
template void RPacejka::CalcMagicFormula<false>();
template void RPacejka::CalcMagicFormula<true>();

// Every imported coefficient is overwritten: one absent from the file becomes 0, or 1 for a
// scaling factor, and does not keep its earlier value. The '89 coefficients are left alone.
void RPacejka::ImportTir(const char* path) {
  PTirFile tir(path);
  model = MF52;
  r0 = tir.GetFloat("unloaded_radius", 0.3f);
  fz0 = tir.GetFloat("fnomin", 1500.0f);
  longv = 30;
  mbelt = 0;
  for (const Coefficient& c : kMagic) {
    // Skipping leaves the present value, which is 0 when Load has just cleared the object.
    if (std::strcmp(c.name, "qbz4") == 0) continue;  // not part of the import
    this->*c.member = tir.GetFloat(c.name, 0.0f);
  }
  for (const Coefficient& c : kScaling)
    this->*c.member = tir.GetFloat(c.name, 1.0f);
}

bool RPacejka::Load(const QInfo* info, const char* prefix, const char* carDir) {
  Clear();
  char path[256];
  std::snprintf(path, sizeof path, "%s.import_file", prefix);
  qstring importName;
  info->GetString(path, &importName, "");
  // The file name comes from the car's data, so one that points outside the car folder is refused.
  // Loading then goes on as if no import had been given.
  if (importName.IsNotEmpty() && !QIsPathInside(importName.cstr())) {
    qwarn("RPacejka: %s (%s) leaves the car folder; ignored", path, importName.cstr());
  } else if (importName.IsNotEmpty()) {
    qstring tirPath(carDir ? carDir : ".");
    tirPath += "/";
    tirPath += importName;
    ImportTir(tirPath.cstr());
  }
  std::snprintf(path, sizeof path, "%s.model", prefix);
  // The current model is the default: MF52 after an import, PACEJKA89 otherwise. A number outside
  // the enum takes the Magic Formula branch below, and Calculate then runs the 5.2 set for it.
  model = info->GetInt(path, model);
  if (model == PACEJKA89) {
    for (const Coefficient& c : kPacejka89)
      ReadKey(info, prefix, c.name, &(this->*c.member));
  } else {
    r0 = 0.3f;
    fz0 = 2000.0f;
    longv = 30.0f;
    mbelt = 0.0f;
    ReadKey(info, prefix, "r0", &r0);
    ReadKey(info, prefix, "fz0", &fz0);
    ReadKey(info, prefix, "longv", &longv);
    ReadKey(info, prefix, "mbelt", &mbelt);
    // Runs after the import, so single keys can adjust an imported tyre while the coefficients
    // without a key keep the file's values.
    for (const Coefficient& c : kMagic)
      ReadKey(info, prefix, c.name, &(this->*c.member));
    for (const Coefficient& c : kScaling)
      ReadKey(info, prefix, c.name, &(this->*c.member));
  }
  CheckCamber();
  return true;
}

// Compares two calculations at 1 kN and zero slip that differ only in camber, 0 against 2 degrees.
// It only warns and never rejects a tyre. The trial inputs and their results stay in the object,
// so real inputs must be set before the outputs mean anything.
void RPacejka::CheckCamber() {
  SetInputs(1.0f, 0.0f, 0.0f, 0.0f);
  Calculate();
  const float fy0 = Fy, mz0 = Mz;
  SetInputs(1.0f, 0.0f, 0.0f, 2.0f);
  Calculate();
  const float fy2 = Fy, mz2 = Mz;
  // Fy is expected to fall or stay equal with positive camber, and Mz below to rise or stay equal;
  // an exact tie gives no warning.
  if (fy2 > fy0) {
    qwarn("Pacejka warning; with 2 degrees of inclination angle,");
    qwarn("lateral force (Fy) goes UP (unexpected) from %.3f to %.3fN.", fy0, fy2);
    qwarn("This may indicate a sign error in a5/a8/a111/a112.");
  }
  if (mz2 < mz0) {
    qwarn("Pacejka warning; with 2 degrees of inclination angle,");
    qwarn("aligning moment (Mz) goes DOWN (unexpected) from %.3f to %.3fN.", mz0, mz2);
    qwarn("This may indicate a sign error in c6/c10/c11/c14/c15.");
  }
}
