// The Tustin filters: coefficients against SciPy's bilinear transform of each
// analog prototype (tests/data/tustin_bilinear.txt, made by
// make_tustin_table.py), then their behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "physics/rfilter.h"
#include "physics/tustin1storderhp.h"
#include "physics/tustin1storderlp.h"
#include "physics/tustin2ndorderhp.h"
#include "physics/tustin2ndorderlp.h"
#include "physics/tustin2ndorderlpenhanced.h"
#include "physics/tustin3rdorderhp.h"
#include "physics/tustindifferentiator.h"
#include "physics/tustinintegrator.h"
#include "physics/tustinmath.h"
#include "physics/tustinpid.h"
#include "physics/tustinwheelspringdamper.h"
#include "physics/vectortemplate3.h"

namespace {

struct Row {
  std::string name;
  std::vector<double> params, bz, az;
};

std::vector<Row> LoadTable() {
  std::ifstream in(std::string(TOVIK_TEST_DATA) + "/tustin_bilinear.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Row r;
    s >> r.name;
    std::vector<double>* into = &r.params;
    std::string tok;
    while (s >> tok) {
      if (tok == "|") {
        into = into == &r.params ? &r.bz : &r.az;
        continue;
      }
      into->push_back(std::stod(tok));
    }
    rows.push_back(r);
  }
  return rows;
}

// Our coefficients: b[0..N] and a[1..N] with y0 = sum b x + sum a y, so
// a_i = -az_i of the transfer function's denominator.
template <int N>
void Compare(const TustinChannel<N>& f, const Row& r) {
  ASSERT_EQ(r.bz.size(), size_t(N + 1)) << r.name;
  ASSERT_EQ(r.az.size(), size_t(N + 1)) << r.name;
  ASSERT_NEAR(r.az[0], 1, 1e-12);
  for (int i = 0; i <= N; i++) {
    const double tol = 1e-9 * std::fmax(1, std::fabs(r.bz[size_t(i)]));
    EXPECT_NEAR(f.GetB(i), r.bz[size_t(i)], tol) << r.name << " b" << i;
  }
  for (int i = 1; i <= N; i++)
    EXPECT_NEAR(f.GetA(i), -r.az[size_t(i)], 1e-9) << r.name << " a" << i;
}

TEST(TustinCoefficients, MatchTheBilinearTransformOfTheirPrototypes) {
  const std::vector<Row> rows = LoadTable();
  ASSERT_GE(rows.size(), 40u);
  std::map<std::string, int> seen;
  for (const Row& r : rows) {
    const std::vector<double>& p = r.params;
    seen[r.name]++;
    if (r.name == "lp1") {
      Tustin1stOrderLp f;
      f.Set(p[0], p[1]);
      Compare(f, r);
    } else if (r.name == "hp1") {
      Tustin1stOrderHp f;
      f.Set(p[0], p[1]);
      Compare(f, r);
    } else if (r.name == "int") {
      TustinIntegrator f;
      f.Set(p[0]);
      Compare(f, r);
    } else if (r.name == "diff1") {
      TustinDifferentiator<1> f;
      f.Set(p[0]);
      Compare(f, r);
    } else if (r.name == "diff2") {
      TustinDifferentiator<2> f;
      f.Set(p[0]);
      Compare(f, r);
    } else if (r.name == "lp2") {
      Tustin2ndOrderLp f;
      f.Set(p[0], p[1], p[2]);
      Compare(f, r);
    } else if (r.name == "hp2") {
      Tustin2ndOrderHp f;
      f.Set(p[0], p[1], p[2]);
      Compare(f, r);
    } else if (r.name == "lp2d1" || r.name == "lp2d2") {
      Tustin2ndOrderLpEnhanced f;
      f.SetEnhanced(p[0], p[1], p[2]);
      Compare(r.name == "lp2d1" ? f.first : f.second, r);
    } else if (r.name == "hp3") {
      Tustin3rdOrderHp f;
      f.Set(p[0], p[1], p[2], p[3]);
      Compare(f, r);
    } else if (r.name == "pid") {
      TustinPID f;
      f.Set(p[0], 1 / (2 * p[0]), p[1], p[2], p[3]);
      Compare(f, r);
    } else if (r.name == "wheel") {
      TustinWheelSpringDamper f;
      f.SetSampleTime(p[0]);
      f.ctSet = -1;  // take every value below
      f.SetParameters(p[1], p[2], p[4], p[3], p[5]);
      Compare(f, r);
    } else {
      ADD_FAILURE() << "unknown row " << r.name;
    }
  }
  EXPECT_EQ(seen.size(), 12u);
}

TEST(TustinFilters, EdgeCasesOfTheFamily) {
  // Low pass with wT = 2: the mean of the last two inputs.
  Tustin1stOrderLp lp;
  lp.Set(1, 2);
  EXPECT_DOUBLE_EQ(lp.GetA(1), 0);
  EXPECT_DOUBLE_EQ(lp.GetB(0), 0.5);
  lp.Init(0, 0);
  lp.Filter(4);
  EXPECT_DOUBLE_EQ(lp.Filter(8), 6);
  // The trapezoidal derivative of a ramp of slope 1 from rest overshoots to 2.
  TustinDifferentiator<1> d;
  d.Set(0.001);
  d.Init(0, 0);
  d.Filter(0);
  EXPECT_NEAR(d.Filter(0.001), 2, 1e-12);
  // Disabled filters pass their input.
  Tustin2ndOrderLp off;
  off.Set(0.001, 20, 0.65);
  off.enabled = 0;
  off.Init(0, 0);
  EXPECT_EQ(off.Filter(3.5), 3.5);
  EXPECT_EQ(off.y[2], 3.5);
  Tustin3rdOrderHp off3;
  off3.enabled = 0;
  EXPECT_EQ(off3.Filter(-1.25), -1.25);
  // Setters ignore indices outside the order.
  TustinChannel<2> ch;
  ch.SetA(0, 5);
  ch.SetA(3, 5);
  ch.SetB(3, 5);
  ch.SetB(-1, 5);
  EXPECT_EQ(ch.a[0], 0);
  EXPECT_EQ(ch.GetA(3), 0);
}

TEST(TustinFilters, SecondOrderLowPassFollowsAStepWithItsDerivatives) {
  Tustin2ndOrderLpEnhanced f;
  f.SetEnhanced(0.001, 20, 0.65);
  f.Init(0, 0);
  VectorTemplate3<double> v;
  double peak = 0;
  for (int i = 0; i < 2000; i++) {
    v = f.FilterVector(1);
    peak = std::fmax(peak, v.v[0]);
  }
  EXPECT_NEAR(v.v[0], 1, 1e-4);
  EXPECT_NEAR(v.v[1], 0, 1e-3);
  // Overshoot of a second-order step with damping 0.65: exp(-pi z / sqrt(1 - z^2)).
  EXPECT_NEAR(peak - 1, std::exp(-3.14159265358979 * 0.65 / std::sqrt(1 - 0.65 * 0.65)), 2e-3);
  // The first-derivative channel integrates back to the value.
  Tustin2ndOrderLpEnhanced g;
  g.SetEnhanced(0.001, 20, 0.65);
  g.Init(0, 0);
  double integral = 0, value = 0;
  for (int i = 0; i < 300; i++) {
    const VectorTemplate3<double> r = g.FilterVector(1);
    integral += r.v[1] * 0.001;
    value = r.v[0];
  }
  EXPECT_NEAR(integral, value, 0.01);
}

TEST(TustinFilters, WheelSpringDamperModesAndParameters) {
  TustinWheelSpringDamper w;
  w.SetSampleTime(0.001);
  w.SetParameters(20, 20000, 240000, 4000, 0);  // ct equals the last ct (0): ignored
  EXPECT_DOUBLE_EQ(w.m, 10);
  w.SetParameters(20, 20000, 240000, 4000, 1);
  EXPECT_DOUBLE_EQ(w.m, 20);
  EXPECT_DOUBLE_EQ(w.ks, 20000);
  w.Init(0, 0);
  EXPECT_EQ(w.mode, TustinWheelSpringDamper::MODE_INIT);
  // A constant compression settles at kt / (ks + kt) of it.
  for (int i = 0; i < 3000; i++)
    w.StepWheel(0.01);
  EXPECT_EQ(w.mode, TustinWheelSpringDamper::MODE_RUN);
  EXPECT_NEAR(w.position, 0.01 * 240000 / 260000, 1e-5);
  EXPECT_NEAR(w.velocity, 0, 1e-6);
  w.enabled = 0;
  EXPECT_EQ(w.Filter(0.2), 0.2);
  EXPECT_EQ(w.mode, TustinWheelSpringDamper::MODE_OFF);
  // Out of the run mode, new coefficients re-derive the last output so that
  // the filter stays at rest.
  TustinWheelSpringDamper r;
  r.SetSampleTime(0.001);
  r.Init(0.3, 0.3);
  r.ctSet = -1;
  r.SetParameters(20, 20000, 240000, 4000, 0);
  EXPECT_NEAR(r.y[1], (r.y[0] - r.b[0] * 0.3 - r.b[1] * 0.3 - r.b[2] * 0.3) / r.a[1], 1e-12);
}

TEST(TustinFilters, PidAndIntegratorRunningSums) {
  TustinIntegrator in;
  in.Set(0.5);
  in.Init(0, 0);
  double y = 0;
  for (int i = 0; i < 4; i++)
    y = in.Filter(2);
  EXPECT_DOUBLE_EQ(y, 3.5);  // first half step from 0, then 1 per step
  TustinPID pid;
  pid.Set(0.01, 1 / 0.02, 3, 0, 0);  // proportional only
  pid.Init(0, 0);
  pid.Filter(1);
  EXPECT_NEAR(pid.Filter(1), 3, 1e-9);
}

TEST(TustinVectors, ArithmeticReturnsNewVectors) {
  const VectorTemplate3<double> a(1, 2, 3), b(0.5, 0.5, 0.5);
  const VectorTemplate3<double> s = a.Sum(b), d = a.Difference(b), p = a.Product(2),
                                q = a.Quotient(2);
  EXPECT_EQ(s.v[2], 3.5);
  EXPECT_EQ(d.v[0], 0.5);
  EXPECT_EQ(p.v[1], 4);
  EXPECT_EQ(q.v[2], 1.5);
  EXPECT_EQ(a.Quotient(0).v[0], 0);
  VectorTemplate3<double> c;
  c.Assign(a);
  EXPECT_EQ(c.v[1], 2);
}

TEST(TustinMath, SmallOperations) {
  EXPECT_DOUBLE_EQ(TustinCriticalDamping(4, 9, 1), 12);
  EXPECT_DOUBLE_EQ(TustinRepeatedSquare(2, 3), 256);
  EXPECT_DOUBLE_EQ(TustinRepeatedSquare(0.5, 0), 0.5);
  EXPECT_DOUBLE_EQ(TustinAbs(-3), 3);
  double a = 1, b = 2;
  TustinSwap(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(TustinMax(1, 2), 2);
  EXPECT_EQ(TustinMin(1, 2), 1);
  EXPECT_EQ(TustinClamp(5, 0, 3), 3);
  EXPECT_EQ(TustinClamp(-5, 0, 3), 0);
  EXPECT_EQ(TustinSign(-0.1), -1);
  EXPECT_EQ(TustinSign(0), 0);
  EXPECT_EQ(TustinSign(7), 1);
}

std::vector<std::string> g_messages;
void Capture(const char* text) {
  g_messages.push_back(text);
}

TEST(RFilterTest, FollowsAtItsRateAndRefusesZeroDamping) {
  RFilter f;
  f.SetDamping(0.5f);
  f.Update(10);
  EXPECT_FLOAT_EQ(f.value, 10 * 2 * 0.001f);
  const QDbgHandler previous = qwarn_set_handler(Capture);
  f.SetDamping(0);
  qwarn_set_handler(previous);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].find("RFilter; can't use 0 damping; forcing to 1"), 0u);
  EXPECT_FLOAT_EQ(f.damping, 1);
  EXPECT_FLOAT_EQ(f.inverse, 1);
}

}  // namespace
