// The tyre models against the published equations, evaluated here independently in double
// precision.
#include "sim/vehicle/rpacejka.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/ptirfile.h"
#include "testsupport/tempdir.h"

namespace {

// Pacejka '89 coefficients of a passenger-car tyre, after E. Bakker, L. Nyborg and
// H. B. Pacejka, "Tyre modelling for use in vehicle dynamics studies", SAE 870421 (1987)
// (rounded); the camber terms are small values of our own.
struct P89 {
  double a[15] = {1.30,  -22.1, 1011, 1078,  1.82, 0.208, 0,  -0.354,
                  0.707, 0.028, 0,    0.002, 0.01, 0.02,  1.0};
  double b[13] = {1.65, -21.3, 1144, 49.6, 226, 0.069, -0.006, 0.056, 0.486, 0.01, -0.1, 1.5, 2.0};
  double c[18] = {2.40,   -2.72, -2.28, -1.86, -2.73, 0.110, -0.070, 0.643, -4.04,
                  -0.015, 0.05,  0.02,  0.01,  -0.1,  0.001, 0.01,   0.1,   -0.2};
};

// FindCoefficient hands back a pointer that is written through unchecked, so each name built here
// must be one the class knows. The model is left alone, which is why the '89 test asserts it
// separately.
void SetP89(RPacejka* p, const P89& s) {
  // Index and name part company from 11 on: a[11] goes to a111, a[12] to a112, a[13] to a12 and
  // a[14] to a13. Ref89 reads the array by index, so this table has to keep the same order.
  const char* an[15] = {"a0", "a1", "a2",  "a3",   "a4",   "a5",  "a6", "a7",
                        "a8", "a9", "a10", "a111", "a112", "a12", "a13"};
  // The double is narrowed to float here while Ref89 keeps the double, so the two sides already
  // differ by rounding before any formula runs.
  for (int i = 0; i < 15; i++)
    *p->FindCoefficient(an[i]) = static_cast<float>(s.a[i]);
  // Unlike the a set, the b and c names follow the index directly, b0 to b12 and c0 to c17.
  for (int i = 0; i < 13; i++)
    *p->FindCoefficient(("b" + std::to_string(i)).c_str()) = static_cast<float>(s.b[i]);
  for (int i = 0; i < 18; i++)
    *p->FindCoefficient(("c" + std::to_string(i)).c_str()) = static_cast<float>(s.c[i]);
}

// The magic formula curve: odd in x, zero at x = 0 and bounded by D. With B*x = 1, C = 1.3, D = 2
// and E = 0 it gives 2 * sin(1.3 * 0.7854), about 1.705.
double MF(double B, double C, double D, double E, double x) {
  return D * std::sin(C * std::atan(B * x - E * (B * x - std::atan(B * x))));
}

// Forces in newtons and moment in newton metres, in the sign convention of the class's getters;
// RefMF52 flips two signs to get there.
struct Forces {
  double fx, fy, mz;
};

// Pacejka '89: Fz in kN, slip angle in degrees, slip ratio in percent, camber in degrees.
Forces Ref89(const P89& s, double fz, double alpha, double kappa, double g) {
  const double* a = s.a;
  const double* b = s.b;
  const double* c = s.c;
  Forces f{};
  {
    // D is the peak force for the load. At 4 kN it is 4 * (-21.3 * 4 + 1144) = 4235.2 N.
    double C = b[0], D = fz * (b[1] * fz + b[2]);
    // BCD is the slope of the curve at the origin. B is recovered from it as BCD / (C * D), so the
    // load and both factors must be nonzero for the reference to be defined.
    double BCD = (b[3] * fz * fz + b[4] * fz) * std::exp(-b[5] * fz);
    double E = b[6] * fz * fz + b[7] * fz + b[8];
    double Sh = b[9] * fz + b[10], Sv = b[11] * fz + b[12];
    // Sh moves the curve sideways before it is evaluated and Sv lifts the result, so the force at
    // zero slip is generally not zero.
    f.fx = MF(BCD / (C * D), C, D, E, kappa + Sh) + Sv;
  }
  {
    double C = a[0], D = fz * (a[1] * fz + a[2]);
    // The sine peaks at 1 when fz equals a[4], so 1.82 kN gives the full 1078 per degree, while 4
    // kN gives about 813. The absolute camber makes the loss the same for either lean.
    double BCD = a[3] * std::sin(2 * std::atan(fz / a[4])) * (1 - a[5] * std::fabs(g));
    double E = a[6] * fz + a[7];
    double Sh = a[8] * g + a[9] * fz + a[10];
    // Camber enters the vertical shift twice, once with the square of the load and once linearly;
    // a[13] and a[14] are the parts that remain at zero camber.
    double Sv = a[11] * fz * fz * g + a[12] * fz * g + a[13] * fz + a[14];
    f.fy = MF(BCD / (C * D), C, D, E, alpha + Sh) + Sv;
  }
  {
    double C = c[0], D = c[1] * fz * fz + c[2] * fz;
    // The moment has its own stiffness and camber factor, with an exponential load falloff as in
    // the longitudinal force and not the sine of the lateral one.
    double BCD = (c[3] * fz * fz + c[4] * fz) * (1 - c[6] * std::fabs(g)) * std::exp(-c[5] * fz);
    double E = (c[7] * fz * fz + c[8] * fz + c[9]) * (1 - c[10] * std::fabs(g));
    double Sh = c[11] * g + c[12] * fz + c[13];
    double Sv = (c[14] * fz * fz + c[15] * fz) * g + c[16] * fz + c[17];
    f.mz = MF(BCD / (C * D), C, D, E, alpha + Sh) + Sv;
  }
  return f;
}

// The tolerance is relative, with a floor: 4000 N may differ by 0.4, while anything below 1 in
// size is held to an absolute 1e-4. An expected value of zero therefore still has a usable
// tolerance.
void ExpectRel(double expected, double actual, const char* what) {
  const double tol = 1e-4 * std::fmax(std::fabs(expected), 1.0);
  EXPECT_NEAR(expected, actual, tol) << what;
}

// Units are those of SetInputs: load in kN, slip angle in degrees, slip ratio in percent, camber
// in degrees.
struct Case {
  double fz, alpha, kappa, gamma;
};
// The rows mix signs of slip and camber, loads on both sides of a4, and a first row with no slip
// where the shifts alone act. The loads stay positive because the reference divides by D.
const Case kCases[] = {{1, 0, 0, 0},   {2, 2, 3, 0},       {4, -5, 10, 1}, {4, 8, -15, -2},
                       {6, 12, 40, 0}, {3.2, -0.5, -2, 3}, {5, 20, 100, 0}};

TEST(RPacejkaTest, Pacejka89MatchesPublishedEquations) {
  P89 s;
  RPacejka p;
  SetP89(&p, s);
  // SetP89 selects no model, so this checks that '89 is what a new object uses. Going on with
  // another model would make the comparisons below meaningless, hence the fatal assertion.
  ASSERT_EQ(p.GetModel(), RPacejka::PACEJKA89);
  for (const Case& c : kCases) {
    p.SetInputs(static_cast<float>(c.fz), static_cast<float>(c.alpha), static_cast<float>(c.kappa),
                static_cast<float>(c.gamma));
    p.Calculate();
    Forces r = Ref89(s, c.fz, c.alpha, c.kappa, c.gamma);
    // With no slip angle the lateral force comes from the shifts alone and may be small, so the
    // size check covers the other rows. It tests the reference, so that the comparison has a real
    // force to work on.
    if (c.alpha != 0) {
      EXPECT_GT(std::fabs(r.fy), 100.0);
    }
    SCOPED_TRACE(testing::Message()
                 << "Fz " << c.fz << " a " << c.alpha << " k " << c.kappa << " g " << c.gamma);
    ExpectRel(r.fx, p.GetFx(), "Fx");
    ExpectRel(r.fy, p.GetFy(), "Fy");
    ExpectRel(r.mz, p.GetMz(), "Mz");
    // Peak estimates and the lateral stiffness of the same formulas.
    ExpectRel(c.fz * (s.a[1] * c.fz + s.a[2]) + s.a[11] * c.fz * c.fz * c.gamma +
                  s.a[12] * c.fz * c.gamma + s.a[13] * c.fz + s.a[14],
              p.GetMaxFy(), "maxFy");
    // This is BCD of the lateral curve in Ref89, before B is derived from it. At 4 kN and 1 degree
    // of camber it is about 813 * (1 - 0.208), or 644 N per degree.
    ExpectRel(s.a[3] * std::sin(2 * std::atan(c.fz / s.a[4])) * (1 - s.a[5] * std::fabs(c.gamma)),
              p.GetLateralStiffness(), "latStiffness");
  }
}

TEST(RPacejkaTest, Pacejka89ZeroCoefficientsGiveTheVerticalShiftOnly) {
  // No coefficient is set, so the exact zeros below rely on a new object starting with all of the
  // used ones at zero. A NaN from a zero divisor would also fail these equality checks.
  RPacejka p;
  p.SetInputs(3, 5, 10, 1);
  p.Calculate();
  EXPECT_EQ(p.GetFx(), 0);
  EXPECT_EQ(p.GetFy(), 0);
  EXPECT_EQ(p.GetMz(), 0);
  // C = 0 gives B = 99999; the stiffness is B*C*D = 0 and the shift alone remains.
  *p.FindCoefficient("b12") = 7;
  *p.FindCoefficient("a13") = -3;
  // The inputs from the first call stay in place; only the two coefficients have changed. b12 and
  // a13 are the load-independent parts of the vertical shifts, so they come out as the forces
  // unchanged.
  p.Calculate();
  EXPECT_FLOAT_EQ(p.GetFx(), 7);
  EXPECT_FLOAT_EQ(p.GetFy(), -3);
}

TEST(RPacejkaTest, Pacejka89WithoutA3HasNoLateralStiffness) {
  P89 s;
  // a3 multiplies the whole stiffness term, so zeroing it must give exactly 0 whatever the load,
  // which is why no tolerance is used.
  s.a[3] = 0;
  RPacejka p;
  SetP89(&p, s);
  for (float fz : {0.5f, 2.0f, 7.0f}) {
    p.SetInputs(fz, 3, 0, 0);
    p.Calculate();
    EXPECT_EQ(p.GetLateralStiffness(), 0) << fz;
  }
}

// Magic Formula 5.2 coefficients of a 205/60R15 passenger-car tyre, after H. B. Pacejka,
// "Tire and Vehicle Dynamics", 2nd ed. (2006), chapter 4 (rounded); the combined-slip terms
// are small values of our own so that every factor takes part.
struct MF52Set {
  double r0 = 0.313, fz0 = 4000;
  double pcx1 = 1.685, pdx1 = 1.210, pdx2 = -0.037, pdx3 = 0.1, pex1 = 0.344, pex2 = 0.095,
         pex3 = -0.020, pex4 = 0.05, pkx1 = 21.51, pkx2 = -0.163, pkx3 = 0.245, phx1 = -0.002,
         phx2 = 0.002, pvx1 = 0.01, pvx2 = 0.005;
  double rbx1 = 12.35, rbx2 = -10.77, rcx1 = 1.092, rex1 = 0.1, rex2 = 0.2, rhx1 = 0.007;
  double pcy1 = 1.193, pdy1 = -0.990, pdy2 = 0.145, pdy3 = -11.23, pey1 = -1.003, pey2 = -0.537,
         pey3 = -0.083, pey4 = -4.787, pky1 = -14.95, pky2 = 2.130, pky3 = -0.028, phy1 = 0.003,
         phy2 = -0.001, phy3 = 0.075, pvy1 = 0.045, pvy2 = -0.024, pvy3 = -0.532, pvy4 = 0.039;
  double rby1 = 6.461, rby2 = 4.196, rby3 = -0.015, rcy1 = 1.081, rey1 = 0.1, rey2 = 0.1,
         rhy1 = 0.009, rhy2 = 0.002, rvy1 = 0.05, rvy2 = 0.01, rvy3 = -0.1, rvy4 = 94.6, rvy5 = 1.8,
         rvy6 = 10.0;
  double qbz1 = 8.964, qbz2 = -1.106, qbz3 = -0.842, qbz4 = 0.2, qbz5 = -0.227, qbz9 = 18.47,
         qbz10 = 0.1, qcz1 = 1.180, qdz1 = 0.100, qdz2 = -0.001, qdz3 = 0.007, qdz4 = 13.05,
         qdz6 = -0.008, qdz7 = 0.0009, qdz8 = -0.296, qdz9 = -0.009, qez1 = -1.609, qez2 = 0.359,
         qez3 = 0, qez4 = 0.174, qez5 = -0.896, qhz1 = 0.0047, qhz2 = 0.0026, qhz3 = 0.148,
         qhz4 = -0.0102, ssz1 = 0.043, ssz2 = 0.001, ssz3 = 0.731, ssz4 = -0.238;
  // The two lateral factors are moved off 1 in opposite directions, so leaving one out or swapping
  // them shows up in the forces.
  double lmuy = 0.95, lky = 1.05, lfz0 = 1.0;
};

// The member name doubles as the coefficient name through stringizing, so the two must be spelled
// alike. The macro also expects variables called p and s in scope.
#define SETC(n) *p->FindCoefficient(#n) = static_cast<float>(s.n)
// A member added to MF52Set reaches the class only through a line here. Without one the reference
// uses the new value while the class keeps its default.
void SetMF(RPacejka* p, const MF52Set& s) {
  // A new object starts with the '89 model, so the Magic Formula has to be chosen explicitly.
  p->SetModel(RPacejka::MF52);
  p->r0 = static_cast<float>(s.r0);
  p->fz0 = static_cast<float>(s.fz0);
  SETC(pcx1);
  SETC(pdx1);
  SETC(pdx2);
  SETC(pdx3);
  SETC(pex1);
  SETC(pex2);
  SETC(pex3);
  SETC(pex4);
  SETC(pkx1);
  SETC(pkx2);
  SETC(pkx3);
  SETC(phx1);
  SETC(phx2);
  SETC(pvx1);
  SETC(pvx2);
  SETC(rbx1);
  SETC(rbx2);
  SETC(rcx1);
  SETC(rex1);
  SETC(rex2);
  SETC(rhx1);
  SETC(pcy1);
  SETC(pdy1);
  SETC(pdy2);
  SETC(pdy3);
  SETC(pey1);
  SETC(pey2);
  SETC(pey3);
  SETC(pey4);
  SETC(pky1);
  SETC(pky2);
  SETC(pky3);
  SETC(phy1);
  SETC(phy2);
  SETC(phy3);
  SETC(pvy1);
  SETC(pvy2);
  SETC(pvy3);
  SETC(pvy4);
  SETC(rby1);
  SETC(rby2);
  SETC(rby3);
  SETC(rcy1);
  SETC(rey1);
  SETC(rey2);
  SETC(rhy1);
  SETC(rhy2);
  SETC(rvy1);
  SETC(rvy2);
  SETC(rvy3);
  SETC(rvy4);
  SETC(rvy5);
  SETC(rvy6);
  SETC(qbz1);
  SETC(qbz2);
  SETC(qbz3);
  SETC(qbz4);
  SETC(qbz5);
  SETC(qbz9);
  SETC(qbz10);
  SETC(qcz1);
  SETC(qdz1);
  SETC(qdz2);
  SETC(qdz3);
  SETC(qdz4);
  SETC(qdz6);
  SETC(qdz7);
  SETC(qdz8);
  SETC(qdz9);
  SETC(qez1);
  SETC(qez2);
  SETC(qez3);
  SETC(qez4);
  SETC(qez5);
  SETC(qhz1);
  SETC(qhz2);
  SETC(qhz3);
  SETC(qhz4);
  SETC(ssz1);
  SETC(ssz2);
  SETC(ssz3);
  SETC(ssz4);
  SETC(lmuy);
  SETC(lky);
  SETC(lfz0);
}
#undef SETC

// Zero counts as positive, so the result is never 0. In RefMF52 this keeps the equivalent slip
// alive when the shifted angle is exactly zero but there is longitudinal slip.
double Sgn(double v) {
  return v < 0 ? -1 : 1;
}

// MF-Tyre 5.2 in SI units: Fz in N, slip ratio as a fraction, angles in radians.
Forces RefMF52(const MF52Set& s, double loadKN, double alphaDeg, double kappaPct, double gammaDeg) {
  // A load of 4 becomes 4000 N, a slip ratio of 5 becomes 0.05, and both angles go from degrees to
  // radians.
  const double Fz = loadKN * 1000, k = kappaPct * 0.01, g = gammaDeg / 57.29578,
               a = alphaDeg / 57.29578;
  // These factors have no member in MF52Set, so SetMF does not write them and the comparison
  // depends on the class holding them at 1.
  const double lmux = 1, lhx = 1, lvx = 1, lgax = 1, lcx = 1, lex = 1, lkx = 1, lcy = 1, ley = 1,
               lhy = 1, lvy = 1, lgay = 1, lgaz = 1, lt = 1, lxal = 1, lyka = 1, lvyka = 1, ls = 1;
  // dfz is the relative distance from the nominal load: 5 kN against 4000 N gives 0.25. At 4 kN it
  // is 0 and the dfz terms drop out, so other loads are needed to exercise them.
  const double Fz0 = s.fz0 * s.lfz0, dfz = (Fz - Fz0) / Fz0;
  // Longitudinal, pure.
  const double SHx = (s.phx1 + s.phx2 * dfz) * lhx, kx = k + SHx;
  const double SVx = Fz * (s.pvx1 + s.pvx2 * dfz) * lvx * lmux;
  const double gx = g * lgax, Cx = s.pcx1 * lcx;
  const double Dx = (s.pdx1 + s.pdx2 * dfz) * (1 - s.pdx3 * gx * gx) * lmux * Fz;
  // E is capped at 1 because above that the inner argument, (1 - E) * B * x + E * atan(B * x),
  // turns back and changes sign at large slip. The sign of the shifted slip gives driving and
  // braking different curvature.
  const double Ex =
      std::fmin(1.0, (s.pex1 + s.pex2 * dfz + s.pex3 * dfz * dfz) * (1 - s.pex4 * Sgn(kx)) * lex);
  const double Kx = Fz * (s.pkx1 + s.pkx2 * dfz) * std::exp(s.pkx3 * dfz) * lkx;
  // B is derived so that the slope at the origin equals Kx. At 4 kN without camber Kx is 86040 and
  // Dx is 4840, so Bx = 86040 / (1.685 * 4840), about 10.55.
  const double Bx = Kx / (Cx * Dx);
  const double Fx0 = MF(Bx, Cx, Dx, Ex, kx) + SVx;
  // Lateral, pure.
  const double gy = g * lgay, Cy = s.pcy1 * lcy;
  const double Dy = Fz * (s.pdy1 + s.pdy2 * dfz) * (1 - s.pdy3 * gy * gy) * s.lmuy;
  // The sine reaches 1 at a load of pky2 * Fz0, here 8520 N. Ky takes the negative sign of pky1.
  double Ky = s.pky1 * Fz0 * std::sin(2 * std::atan(Fz / (s.pky2 * Fz0))) *
              (1 - s.pky3 * std::fabs(gy)) * s.lfz0 * s.lky;
  // Ky and Dy are both negative with these coefficients, so By is positive and the sign of the
  // force comes from Dy.
  const double By = Ky / (Cy * Dy);
  const double SHy = (s.phy1 + s.phy2 * dfz) * lhy + s.phy3 * gy, ay = a + SHy;
  const double SVy = Fz * ((s.pvy1 + s.pvy2 * dfz) * lvy + (s.pvy3 + s.pvy4 * dfz) * gy) * s.lmuy;
  const double Ey =
      std::fmin(1.0, (s.pey1 + s.pey2 * dfz) * (1 - (s.pey3 + s.pey4 * gy) * Sgn(ay)) * ley);
  const double Fy0 = MF(By, Cy, Dy, Ey, ay) + SVy;
  // Aligning moment terms.
  const double gz = g * lgaz;
  // The trail has a horizontal shift of its own, so at is not the ay of the side force and the two
  // curves cross zero at different slip angles.
  const double SHt = s.qhz1 + s.qhz2 * dfz + (s.qhz3 + s.qhz4 * dfz) * gz, at = a + SHt;
  const double Bt = (s.qbz1 + s.qbz2 * dfz + s.qbz3 * dfz * dfz) *
                    (1 + s.qbz4 * gz + s.qbz5 * std::fabs(gy)) * s.lky / s.lmuy;
  const double Ct = s.qcz1;
  // Dt is the peak trail, a length in metres. At 4 kN without camber it is 0.1 * 0.313 = 0.0313.
  const double Dt =
      Fz * (s.qdz1 + s.qdz2 * dfz) * (1 + s.qdz3 * gz + s.qdz4 * gz * gz) * (s.r0 / Fz0) * lt;
  // Bt, Ct and at must be known first. The scaled arc tangent lies between -1 and 1 and acts as a
  // smooth sign of the slip.
  const double Et =
      std::fmin(1.0, (s.qez1 + s.qez2 * dfz + s.qez3 * dfz * dfz) *
                         (1 + (s.qez4 + s.qez5 * gz) * (2 / M_PI) * std::atan(Bt * Ct * at)));
  const double Br = s.qbz9 * s.lky / s.lmuy + s.qbz10 * By * Cy;
  // SVy / Ky turns the vertical shift into an angle, which centres the residual moment close to
  // where the side force passes through zero.
  const double ar = a + SHy + SVy / Ky;
  const double Dr = s.r0 * Fz * ((s.qdz6 + s.qdz7 * dfz) + (s.qdz8 + s.qdz9 * dfz) * gz) * s.lmuy;
  // Longitudinal, combined.
  const double Bxa = s.rbx1 * std::cos(std::atan(s.rbx2 * k)) * lxal, Cxa = s.rcx1;
  const double Exa = s.rex1 + s.rex2 * dfz, SHxa = s.rhx1;
  // The cosine counterpart of MF, used as a weight: it is 1 at x = 0 and falls off as slip grows.
  auto G = [](double B, double C, double E, double x) {
    return std::cos(C * std::atan(B * x - E * (B * x - std::atan(B * x))));
  };
  // Dividing by the value at zero slip angle makes the weight exactly 1 there, whatever the shift
  // SHxa. In the rows without slip angle Fx is therefore just Fx0.
  const double Gxa = G(Bxa, Cxa, Exa, a + SHxa) / G(Bxa, Cxa, Exa, SHxa);
  const double Fx = Gxa * Fx0;
  // Lateral, combined.
  const double DVyk =
      (s.rvy1 + s.rvy2 * dfz + s.rvy3 * g) * 1.0 * loadKN * std::cos(std::atan(s.rvy4 * a));
  // The sine vanishes at k = 0, so without longitudinal slip this shift is gone and, with Gyk at
  // 1, Fy is the pure lateral force.
  const double SVyk = DVyk * std::sin(s.rvy5 * std::atan(s.rvy6 * k)) * lvyka;
  const double Byk = s.rby1 * std::cos(std::atan(s.rby2 * (a - s.rby3))) * lyka, Cyk = s.rcy1;
  const double Eyk = s.rey1 + s.rey2 * dfz, SHyk = s.rhy1 + s.rhy2 * dfz;
  const double Gyk = G(Byk, Cyk, Eyk, k + SHyk) / G(Byk, Cyk, Eyk, SHyk);
  const double Fy = Fy0 * Gyk + SVyk;
  // Aligning moment, combined.
  const double kk = (Kx / Ky) * (Kx / Ky) * k * k;
  // The root discards the sign, so Sgn restores it. With k = 0 both lines of reasoning collapse to
  // the pure case and ateq and areq equal at and ar.
  const double ateq = Sgn(at) * std::sqrt(at * at + kk), areq = Sgn(ar) * std::sqrt(ar * ar + kk);
  const double t = Dt * G(Bt, Ct, Et, ateq) * std::cos(a);
  const double Mzr = Dr * std::cos(std::atan(Br * areq)) * std::cos(a);
  // ss is the lever arm of Fx in metres. It depends on the combined Fy, so it can only be computed
  // after the lateral part is complete.
  const double ss = s.r0 * (s.ssz1 + s.ssz2 * Fy / Fz0 + (s.ssz3 + s.ssz4 * dfz) * g) * ls;
  // The trail acts on the side force without SVyk, the part caused by longitudinal slip. The
  // residual moment and Fx on its arm are added to that.
  const double Mz = Mzr - t * (Fy - SVyk) + ss * Fx;
  // The class reports side force and moment with the opposite sign to these equations. A positive
  // slip angle gives a negative Fy here and a positive one from GetFy.
  return {Fx, -Fy, -Mz};
}

TEST(RPacejkaTest, MagicFormula52MatchesPublishedEquations) {
  MF52Set s;
  RPacejka p;
  SetMF(&p, s);
  // Pure slip of either kind, then both together, with and without camber.
  const Case cases[] = {{4, 0, 5, 0},   {4, 0, -8, 0},   {2.5, 3, 0, 0}, {6, -6, 0, 0},
                        {4, 4, 6, 1.5}, {3, -2, -3, -2}, {5, 10, 20, 0}, {4.3, 0.3, 0.4, 0.5}};
  for (const Case& c : cases) {
    p.SetInputs(static_cast<float>(c.fz), static_cast<float>(c.alpha), static_cast<float>(c.kappa),
                static_cast<float>(c.gamma));
    p.Calculate();
    Forces r = RefMF52(s, c.fz, c.alpha, c.kappa, c.gamma);
    // A real tyre's forces, so the comparison is not between near-zeros.
    if (c.alpha != 0) {
      EXPECT_GT(std::fabs(r.fy), 100.0);
    }
    if (c.kappa != 0) {
      EXPECT_GT(std::fabs(r.fx), 100.0);
    }
    SCOPED_TRACE(testing::Message()
                 << "Fz " << c.fz << " a " << c.alpha << " k " << c.kappa << " g " << c.gamma);
    ExpectRel(r.fx, p.GetFx(), "Fx");
    ExpectRel(r.fy, p.GetFy(), "Fy");
    ExpectRel(r.mz, p.GetMz(), "Mz");
  }
}

// Over a grid of loads, slips and cambers the float forces stay within rounding of the
// equations in double, with the combined-slip shifts and without them (as the demo tyre): a
// cheaper arc tangent, sine or cosine in the shape functions must keep to this.
TEST(RPacejkaTest, MagicFormula52StaysWithinFloatRoundingOverAGrid) {
  MF52Set full;
  MF52Set plain = full;
  // rvy4 to rvy6 may stay set: with rvy1 to rvy3 at zero their amplitude DVyk is zero at every
  // slip.
  plain.rex1 = plain.rex2 = plain.rhx1 = plain.rey1 = plain.rey2 = plain.rhy1 = plain.rhy2 = 0;
  plain.rvy1 = plain.rvy2 = plain.rvy3 = 0;
  const double loads[] = {0.8, 2.5, 4, 6.5, 9};
  const double alphas[] = {-14, -6, -2, -0.4, 0, 0.25, 1, 3.5, 8, 16};
  const double kappas[] = {-40, -9, -2.5, -0.6, 0, 0.3, 1.2, 4, 7, 18, 70};
  const double gammas[] = {-3, -0.8, 0, 0.6, 2.5};
  // Each set runs through 5 * 10 * 11 * 5 = 2750 points, and only the largest error of each output
  // is kept and judged at the end.
  for (const MF52Set* s : {&full, &plain}) {
    RPacejka p;
    SetMF(&p, *s);
    double worst[3] = {0, 0, 0};
    for (double fz : loads)
      for (double alpha : alphas)
        for (double kappa : kappas)
          for (double gamma : gammas) {
            p.SetInputs(static_cast<float>(fz), static_cast<float>(alpha),
                        static_cast<float>(kappa), static_cast<float>(gamma));
            p.Calculate();
            const Forces r = RefMF52(*s, fz, alpha, kappa, gamma);
            // Relative to the value, or near a zero crossing to a thousandth of the load (the
            // moment: times the radius).
            const double got[3] = {p.GetFx(), p.GetFy(), p.GetMz()};
            const double want[3] = {r.fx, r.fy, r.mz};
            // The load is in kN, so as a number it is a thousandth of the load in newtons. At 4 kN
            // a force of 1 N is judged against 4, and a small moment against 1.252.
            const double floor[3] = {fz, fz, fz * s->r0};
            for (int i = 0; i < 3; i++)
              worst[i] = std::fmax(
                  worst[i], std::fabs(got[i] - want[i]) / std::fmax(std::fabs(want[i]), floor[i]));
          }
    // The C library's float functions give 1.1e-6, 1.4e-6 and 2.2e-5 (the moment is a
    // difference of larger terms).
    EXPECT_LE(worst[0], 3e-6) << "Fx";
    EXPECT_LE(worst[1], 3e-6) << "Fy";
    EXPECT_LE(worst[2], 4e-5) << "Mz";
  }
}

TEST(RPacejkaTest, MagicFormulaWithZeroCoefficientsGivesNoForce) {
  RPacejka p;
  p.SetModel(RPacejka::MF52);
  p.r0 = 0.3f;
  // fz0 is the divisor in dfz, so the nominal load is set even though the coefficients stay at
  // zero.
  p.fz0 = 2000;
  for (const Case& c : kCases) {
    p.SetInputs(static_cast<float>(c.fz), static_cast<float>(c.alpha), static_cast<float>(c.kappa),
                0);
    p.Calculate();
    // In the equations B would be 0 / 0 here. The exact comparison requires a true zero, since a
    // NaN equals nothing.
    EXPECT_EQ(p.GetFx(), 0);
    EXPECT_EQ(p.GetFy(), 0);
    EXPECT_EQ(p.GetMz(), 0);
  }
}

TEST(RPacejkaTest, ModelNames) {
  RPacejka p;
  const std::pair<int, const char*> names[] = {
      {0, "Pacejka89/96"}, {1, "Magic Formula 5.2"}, {2, "Pacejka2006"}, {5, "<PacejkaModel}"}};
  for (const auto& [m, n] : names) {
    p.SetModel(m);
    EXPECT_STREQ(p.GetModelName(), n);
  }
  // Model 5 evaluates the Magic Formula set.
  MF52Set s;
  RPacejka a, b;
  SetMF(&a, s);
  SetMF(&b, s);
  // SetMF selects MF52 itself, so the model number has to be changed after it.
  b.SetModel(5);
  a.SetInputs(4, 3, 5, 0);
  b.SetInputs(4, 3, 5, 0);
  a.Calculate();
  b.Calculate();
  // Both objects hold the same coefficients and inputs, so the results must match exactly and not
  // just closely.
  EXPECT_EQ(a.GetFy(), b.GetFy());
  EXPECT_EQ(a.GetFx(), b.GetFx());
}

// The warning handler is a plain function without a context argument, so the place to store the
// text has to be reachable through a global.
std::vector<std::string>* gWarnings = nullptr;
void CollectWarning(const char* text) {
  if (gWarnings) gWarnings->push_back(text);
}

// Redirects warnings into lines for as long as it lives, so it must be created before the call
// under test. Only one may be active at a time, because the destructor sets gWarnings to null and
// not to an earlier capture.
struct WarningCapture {
  std::vector<std::string> lines;
  QDbgHandler previous;
  WarningCapture() {
    // The destination is set before the handler goes in, so the first warning already has
    // somewhere to go; the destructor undoes the two in reverse.
    gWarnings = &lines;
    previous = qwarn_set_handler(CollectWarning);
  }
  ~WarningCapture() {
    qwarn_set_handler(previous);
    gWarnings = nullptr;
  }
  // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
};

TEST(RPacejkaTest, LoadWarnsOnceWhenCamberRaisesLateralForce) {
  TempDir dir;
  // a8 > 0 shifts the curve so that 2 degrees of camber raise Fy at zero slip.
  TempDir::WriteFile(
      "car.ini",
      "wheel0\n{\n  pacejka\n  {\n    a0=1.3\n    a1=-22.1\n    a2=1011\n    a3=1078\n"
      "    a4=1.82\n    a8=0.5\n  }\n}\n");
  QInfo info("car.ini");
  WarningCapture w;
  RPacejka p;
  // The shift a8 * camber is 0.5 * 2 = 1 degree, so the curve is read at 1 degree instead of 0 and
  // gives a positive force.
  p.Load(&info, "wheel0.pacejka", ".");
  EXPECT_EQ(w.Count("Pacejka warning; with 2 degrees of inclination angle,"), 1);
  EXPECT_EQ(w.Count("lateral force (Fy) goes UP (unexpected) from"), 1);
  EXPECT_EQ(w.Count("This may indicate a sign error in a5/a8/a111/a112."), 1);
  EXPECT_FLOAT_EQ(p.a2, 1011);
}

// Shared sample for the parser and import tests: it has spaced and unspaced equals signs, trailing
// and whole-line comments, a repeated key and a value pair. Changing a value here affects the
// expectations of several tests.
const char* kTir =
    "[MDI_HEADER]\n"
    "FILE_TYPE                ='tir'\n"
    "$ a comment line = with an equals sign\n"
    "'another comment = here\n"
    "[DIMENSION]\n"
    "UNLOADED_RADIUS          = 0.313      $ free tyre radius\n"
    "[VERTICAL]\n"
    "FNOMIN=4000\n"
    "[LONGITUDINAL_COEFFICIENTS]\n"
    "PCX1                     = 1.685      $Shape factor Cfx for longitudinal force\n"
    "PDX1 = 1.210\n"
    "PKX1 = 21.51\n"
    "[LATERAL_COEFFICIENTS]\n"
    "PCY1 = 1.193\n"
    "PDY1 = -0.990\n"
    "PKY1 = -14.95\n"
    "PKY2 = 2.130\n"
    "[ALIGNING_COEFFICIENTS]\n"
    "QBZ1 = 8.964\n"
    "QBZ4 = 0.5\n"
    "[SCALING_COEFFICIENTS]\n"
    "LMUY = 0.9\n"
    "[SECOND]\n"
    "PDY1 = -5.0\n"
    "PAIR = 1.5,2.5\n";

TEST(PTirFileTest, ParsesKeysValuesAndComments) {
  TempDir dir;
  TempDir::WriteFile("tyre.tir", kTir);
  PTirFile tir("tyre.tir");
  // The second argument is what comes back for an absent key, so 0 differs from the expected value
  // and a missed key cannot pass.
  EXPECT_FLOAT_EQ(tir.GetFloat("unloaded_radius", 0), 0.313f);
  EXPECT_FLOAT_EQ(tir.GetFloat("fnomin", 0), 4000);
  EXPECT_FLOAT_EQ(tir.GetFloat("pcx1", 0), 1.685f);
  // The first occurrence wins across sections.
  EXPECT_FLOAT_EQ(tir.GetFloat("pdy1", 0), -0.990f);
  // One value, read up to its first non-number.
  EXPECT_FLOAT_EQ(tir.GetFloat("pair", 0), 1.5f);
  // Keys are lower-cased and compared exactly; comment lines give no key.
  EXPECT_FLOAT_EQ(tir.GetFloat("PCX1", -7), -7);
  EXPECT_FLOAT_EQ(tir.GetFloat("$ a comment line", -7), -7);
  EXPECT_FLOAT_EQ(tir.GetFloat("'another comment", -7), -7);
  EXPECT_FLOAT_EQ(tir.GetFloat("file_type", -1), 0);  // "'tir'" has no number
}

TEST(PTirFileTest, MissingFileWarnsAndKeepsDefaults) {
  TempDir dir;
  // PTirFile reads the file in its constructor, so the capture has to exist first.
  WarningCapture w;
  PTirFile tir("nothere.tir");
  EXPECT_EQ(w.Count("PTirFile:Load(nothere.tir); can't open file"), 1);
  EXPECT_EQ(tir.GetCount(), 0);
  EXPECT_FLOAT_EQ(tir.GetFloat("pcx1", 3), 3);
}

TEST(PTirFileTest, StopsAtAThousandProperties) {
  TempDir dir;
  std::string text;
  // Three more than the limit, so K0 to K999 are kept and K1000 to K1002 are refused with one
  // error apiece.
  for (int i = 0; i < 1003; i++)
    text += "K" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  TempDir::WriteFile("big.tir", text);
  std::vector<std::string> errors;
  // A lambda used as a plain function pointer cannot capture, but it can reach a static local. The
  // pointer is valid only during this test, so the old handler is put back before errors goes out
  // of scope.
  static std::vector<std::string>* sink;
  sink = &errors;
  QDbgHandler prev = qerr_set_handler([](const char* t) { sink->push_back(t); });
  PTirFile tir("big.tir");
  qerr_set_handler(prev);
  EXPECT_EQ(tir.GetCount(), 1000);
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_FLOAT_EQ(tir.GetFloat("k999", -1), 999);
  EXPECT_FLOAT_EQ(tir.GetFloat("k1000", -1), -1);
}

TEST(RPacejkaTest, TirImportThenCarIniKeys) {
  TempDir dir;
  TempDir::WriteFile("tyre.tir", kTir);
  TempDir::WriteFile(
      "car.ini",
      "w\n{\n  pacejka\n  {\n    import_file=tyre.tir\n    pdx1=1.3\n  }\n}\n"
      "v\n{\n  pacejka\n  {\n    import_file=tyre.tir\n    qbz4=0.25\n    r0=0.33\n  }\n}\n");
  QInfo info("car.ini");
  RPacejka p;
  p.Load(&info, "w.pacejka", ".");
  // The ini block names no model; importing a tyre file is what selects the Magic Formula.
  EXPECT_EQ(p.GetModel(), RPacejka::MF52);
  EXPECT_FLOAT_EQ(p.pcx1, 1.685f);
  EXPECT_FLOAT_EQ(p.pdx1, 1.3f);  // car.ini over the import
  EXPECT_FLOAT_EQ(p.pky2, 2.130f);
  EXPECT_FLOAT_EQ(p.lmuy, 0.9f);
  EXPECT_FLOAT_EQ(p.lmux, 1.0f);  // scaling factors default to 1
  EXPECT_FLOAT_EQ(p.qbz4, 0);     // the import skips QBZ4
  // r0 and fz0 fall back to the fixed defaults, not the file's values.
  EXPECT_FLOAT_EQ(p.r0, 0.3f);
  EXPECT_FLOAT_EQ(p.fz0, 2000.0f);

  RPacejka q;
  q.Load(&info, "v.pacejka", ".");
  // The import passes over QBZ4, but the same key written in the ini block is still honoured.
  EXPECT_FLOAT_EQ(q.qbz4, 0.25f);
  EXPECT_FLOAT_EQ(q.r0, 0.33f);
}

// A tyre file that never ends (a device), one too large, one outside the car folder and a
// coefficient that is no number: each is refused with a warning, and the load finishes.
TEST(RPacejkaTest, HostileTyreFilesAreRefused) {
  TempDir dir;
  std::filesystem::create_directories("cars/c");
  std::filesystem::create_directories("cars/other");
  // This copy is a valid tyre file, so refusing it can only be due to where it lies.
  TempDir::WriteFile("cars/other/tyre.tir", kTir);
  TempDir::WriteFile("cars/c/big.tir", std::string(PTirFile::kMaxFileSize + 1, '$'));
  TempDir::WriteFile("cars/c/nan.tir", "PCX1 = nan\nPDX1 = 1e999\nPKY1 = 2\n");
  TempDir::WriteFile("cars/c/good.tir", kTir);
  // A null message marks the row that must load; the others expect one matching warning and pcx1
  // left at 0. One path mixes slashes and backslashes, so both have to count as separators.
  const struct {
    const char* file;
    const char* message;
    float pcx1;
  } cases[] = {
      {"/dev/zero", "w.pacejka.import_file (/dev/zero) leaves the car folder; ignored", 0},
      {"../other/tyre.tir", "w.pacejka.import_file (../other/tyre.tir) leaves the car folder", 0},
      {"sub/..\\..\\other/tyre.tir", "leaves the car folder", 0},
      {"big.tir", "PTirFile:Load(cars/c/big.tir); not a tyre file", 0},
      {"nan.tir", "PTirFile(cars/c/nan.tir): 'pcx1' (nan) is not a finite number; using 0", 0},
      {"good.tir", nullptr, 1.685f},
  };
  // Every row gets a fresh ini, capture and tyre, so neither warnings nor coefficients carry over
  // from the row before.
  for (const auto& c : cases) {
    TempDir::WriteFile(
        "car.ini", std::string("w\n{\n  pacejka\n  {\n    import_file=") + c.file + "\n  }\n}\n");
    QInfo info("car.ini");
    WarningCapture w;
    RPacejka p;
    // import_file is resolved against this folder, as the expected cars/c/ paths in the messages
    // show.
    p.Load(&info, "w.pacejka", "cars/c");
    if (c.message) {
      EXPECT_EQ(w.Count(c.message), 1) << c.file;
    }
    EXPECT_FLOAT_EQ(p.pcx1, c.pcx1) << c.file;
    // In nan.tir PDX1 is 1e999, which is beyond the range of float, so this checks that overflow
    // does not leave an infinity in the coefficient.
    EXPECT_TRUE(std::isfinite(p.pdx1)) << c.file;
  }
  // A device inside the folder (a link to one, say) is no plain file either.
  std::filesystem::create_symlink("/dev/zero", "cars/c/zero.tir");
  WarningCapture w;
  // The reader is called directly, without the folder check in Load, so the refusal has to come
  // from PTirFile itself.
  PTirFile tir("cars/c/zero.tir");
  EXPECT_EQ(w.Count("not a tyre file"), 1);
  EXPECT_EQ(tir.GetCount(), 0);
}

}  // namespace
