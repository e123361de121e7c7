// The suspension: spring, stops, damping functions, anti-roll bar and the load-time checks.
#include "sim/vehicle/rsuspension.h"

#include <gtest/gtest.h>

#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"

namespace {

// A suspension of no car loaded from the given group text (group "susp2").
struct Loaded {
  // Declared first so that it exists before the constructor body writes s.ini and is destroyed
  // last, after the suspension and the info it was loaded from.
  TempDir dir;
  std::unique_ptr<QInfo> info;
  RSuspension s{nullptr, 2};
  explicit Loaded(const std::string& body) {
    // The closing brace follows the body directly, so a non-empty body must end with a newline.
    TempDir::WriteFile("s.ini", "susp2\n{\n" + body + "}\n");
    info = std::make_unique<QInfo>("s.ini");
    s.Load(info.get(), "susp2");
  }
};

TEST(RSuspensionTest, Defaults) {
  Loaded l("");
  const RSuspension& s = l.s;
  EXPECT_EQ(s.index, 2);
  EXPECT_FLOAT_EQ(s.restLength, 0.5f);
  EXPECT_FLOAT_EQ(s.k, 7500);
  EXPECT_FLOAT_EQ(s.minLength, 0.1f);
  EXPECT_FLOAT_EQ(s.maxLength, 1.0f);
  EXPECT_FLOAT_EQ(s.bumpRate, 2000);
  EXPECT_FLOAT_EQ(s.reboundRate, 2200);
  EXPECT_EQ(s.bumpFunction, RSuspension::LINEAR);
  EXPECT_FLOAT_EQ(s.length, 0.5f);
  EXPECT_FLOAT_EQ(s.position.x, 0.4f);
  EXPECT_FLOAT_EQ(s.position.z, 1.0f);
  EXPECT_FLOAT_EQ(s.rollCenter.z, 1.0f);
  // Loading starts the suspension at its rest length, while Reset puts it midway between the
  // stops: (0.1 + 1.0) / 2 = 0.55.
  l.s.Reset();
  EXPECT_FLOAT_EQ(s.length, 0.55f);
  // A rest length beyond the maximum is no valid starting length, so the length is held at maxlen.
  Loaded over("  restlen=1.2\n  maxlen=1.0\n");
  EXPECT_FLOAT_EQ(over.s.length, 1.0f);
}

TEST(RSuspensionTest, DampingFunctions) {
  Loaded l(
      "  bump_function=2\n  bump_rate=2000\n  bump_max=3000\n  rebound_function=1\n"
      "  rebound_rate=1000\n");
  RSuspension& s = l.s;
  // Positive velocity is compression. The force on the wheel is minus coefficient times velocity,
  // so a limited or curved damper shows up as a changed coefficient: the digressive bump at 3 m/s
  // would give 6000 N, is cut to 3000 N and so yields 3000 / 3 = 1000. The exponential rebound at
  // -2 m/s yields 1000 * 2 = 2000, and thus 4000 N.
  struct {
    bool simple;
    float v, coefficient, force;  // force on the wheel at rest length (up positive)
  } cases[] = {
      {true, 3, 2000, -6000},   // the simple switch: linear bump rate both ways
      {true, -2, 2000, 4000},   // the rebound pulls the body down
      {false, -2, 2000, 4000},  // exponential rebound: rate * |v|
      {false, 3, 1000, -3000},  // digressive bump: limited to bump_max
      {false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    s.simpleSlope = c.simple;
    s.velocity = c.v;
    // At rest length the spring adds nothing, which leaves the damper's force alone in the totals.
    s.length = s.restLength;
    EXPECT_FLOAT_EQ(s.GetDampingCoefficient(), c.coefficient) << c.v << c.simple;
    s.CalcForces();
    EXPECT_FLOAT_EQ(s.forceOnWheel.y, c.force) << c.v << c.simple;
    EXPECT_FLOAT_EQ(s.bodyForce.y, -c.force) << c.v << c.simple;
    EXPECT_FLOAT_EQ(s.wheelForce, -c.force) << c.v << c.simple;
  }
  s.simpleSlope = false;
  s.velocity = 0.5f;
  EXPECT_FLOAT_EQ(s.GetDampingSlope(), 2000);  // digressive slope is the rate
  s.velocity = -0.5f;
  // The slope is the derivative of the force: rate * v^2 gives 2 * rate * |v|, here 1000.
  EXPECT_FLOAT_EQ(s.GetDampingSlope(), 2 * 1000 * 0.5f);
  // Negative zero must count as bump and give the digressive rate; taken as rebound, the
  // exponential slope would be 0.
  s.velocity = -0.0f;
  EXPECT_FLOAT_EQ(s.GetDampingSlope(), 2000);
  EXPECT_STREQ(RSuspension::GetDampingFunctionName(3), "sqrt");
  EXPECT_STREQ(RSuspension::GetDampingFunctionName(4), "lut");
  EXPECT_STREQ(RSuspension::GetDampingFunctionName(5), "damp_func_?");
}

TEST(RSuspensionTest, UnknownAndCurvelessFunctions) {
  // Capture has to start before the load, which is where the unknown function is reported. The
  // name after "Car" is empty because this suspension has no car.
  cartest::Messages m;
  Loaded bad("  bump_function=7\n");
  EXPECT_EQ(m.Count("Car : bump function 7 is unknown"), 1);
  EXPECT_EQ(bad.s.bumpFunction, RSuspension::LINEAR);
  // Function 4 takes its damping from a curve, and none is given here, so bump damping is 0 rather
  // than an error.
  Loaded lut("  bump_function=4\n  rebound_function=3\n  rebound_rate=900\n");
  lut.s.simpleSlope = false;
  lut.s.velocity = 1.0f;
  EXPECT_EQ(lut.s.GetDampingCoefficient(), 0);
  lut.s.velocity = -4.0f;
  EXPECT_FLOAT_EQ(lut.s.GetDampingCoefficient(), 2 * 900 / 4.0f);  // sqrt: rate*sqrt(a)/a
}

TEST(RSuspensionTest, SpringAndStops) {
  Loaded l(
      "  restlen=0.3\n  minlen=0.1\n  maxlen=0.5\n  k=20000\n  bumpstop_len=0.02\n"
      "  bumpstop_k=50000\n  bumpstop_damping=1000\n  reboundstop_len=0.05\n"
      "  reboundstop_k=8000\n  reboundstop_damping=500\n");
  RSuspension& s = l.s;
  RWheel w(nullptr);
  // A load unlike any other number in the table, so that its share at the minimum length can be
  // told apart.
  w.load = 700;
  s.SetWheel(&w);
  // The spring gives k * (length - restLength): 20000 * (0.2 - 0.3) = -2000. A stop's force grows
  // with the square of the depth, k * d * d / len: 0.01 m into the 0.02 m bump stop gives 50000 *
  // 0.01 * 0.5 = 250, and 0.03 m into the rebound stop gives 144. Each stop adds its damping only
  // while the suspension moves further into it.
  struct {
    float length, velocity, spring, bump, rebound;
  } cases[] = {
      {0.2f, 0, -2000, 0, 0},
      {0.1f, 0, -4000 - 700, -1000, 0},   // at the minimum: the tyre load is taken too
      {0.11f, 1, -3800, -250 - 1000, 0},  // half into the bump stop, compressing
      {0.11f, -1, -3800, -250, 0},        // extending: no bump-stop damping
      {0.48f, -1, 3600, 0, 0.03f * 8000 * 0.03f / 0.05f + 500},
      {0.48f, 1, 3600, 0, 0.03f * 8000 * 0.03f / 0.05f},
  };
  for (const auto& c : cases) {
    // The simple switch uses the bump rate in both directions, so a rate of 0 silences the damper
    // and leaves only the spring and the stops.
    s.simpleSlope = true;
    s.bumpRate = 0;
    s.length = c.length;
    s.velocity = c.velocity;
    s.ClearForces();
    s.CalcForces();
    EXPECT_NEAR(s.bumpStopForce, c.bump, 1e-2) << c.length << " " << c.velocity;
    EXPECT_NEAR(s.reboundStopForce, c.rebound, 1e-2) << c.length << " " << c.velocity;
    EXPECT_NEAR(s.forceOnWheel.y, c.spring + c.bump + c.rebound, 1e-2) << c.length;
  }
}

TEST(RSuspensionTest, AntiRollBarAndCurves) {
  TempDir dir;
  TempDir::WriteFile("k.crv",
                     "curve\n{\n  points=2\n  point0\n  {\n    x=0\n    y=8000\n  }\n"
                     "  point1\n  {\n    x=0.5\n    y=0\n  }\n}\n");
  TempDir::WriteFile("s.ini",
                     "susp0\n{\n  k_curve=k.crv\n  damper_curve=k.crv\n  restlen=0.3\n}\n"
                     "susp1\n{\n  restlen=0.3\n}\n");
  QInfo info("s.ini");
  RSuspension a(nullptr, 0), b(nullptr, 1);
  a.Load(&info, "susp0");
  b.Load(&info, "susp1");
  // The curve files of a car lie in its folder; the lone suspensions read from ".".
  ASSERT_TRUE(a.HasSpringCurve());
  // With a spring curve and no k in the group, k is 1000 instead of the usual 7500.
  EXPECT_FLOAT_EQ(a.k, 1000);
  // Naming a damper curve is enough to select the table function; the group sets no bump_function.
  EXPECT_EQ(a.bumpFunction, RSuspension::LUT);
  // The curve falls in a straight line from 8000 to 0 over 0.5 m, hence -8000 / 0.5.
  EXPECT_NEAR(a.GetSpringRate(), -16000, 1);
  a.SetAntiRollPartner(&b, 10000);
  b.SetAntiRollPartner(&a, 10000);
  // Both lengths are set before either force is calculated, since the bar's force depends on their
  // difference: 10000 * (0.25 - 0.27) = -200 on one side and the opposite on the other.
  a.length = 0.25f;
  b.length = 0.27f;
  a.velocity = b.velocity = 0;
  b.bumpRate = 0;
  a.CalcForces();
  b.CalcForces();
  EXPECT_NEAR(a.arbForce, -200, 1e-2);
  EXPECT_NEAR(b.arbForce, 200, 1e-2);
  // The curve's force by length: 8000 * (1 - 0.25/0.5) pushes the wheel down.
  EXPECT_NEAR(a.springForce, 4000, 1);
}

TEST(RSuspensionTest, LoadChecks) {
  TempDir dir;
  cartest::TestHost host;
  cartest::WriteCar("default", cartest::kDefaultCar);
  cartest::Messages m;
  std::string text = cartest::FourWheelCar();
  // Replaces the first match only, so each pattern carries enough neighbouring keys to hit one
  // suspension. A failed ASSERT leaves just this lambda: the test is marked failed but runs on.
  auto change = [&](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  // Only x gets the wrong sign; z stays negative, so one wrong axis is enough for the report.
  change("x=-0.75\n    z=-1.3", "x=0.7\n    z=-1.2");
  change("z=1.2\n    y=0\n    restlen=0.3\n    minlen=0.1",
         "z=1.2\n    y=0\n    restlen=0.3\n    minlen=0.6");
  change(
      "x=0.75\n    z=-1.3\n    y=0\n    restlen=0.3\n    minlen=0.1\n    maxlen=0.5\n    k=40000",
      "x=0.75\n    z=-1.3\n    y=0\n    restlen=0.3\n    minlen=0.25\n    maxlen=0.5\n    k=4000");
  cartest::WriteCar("bad", text);
  RCar car("bad", 0, &host);
  // These faults are reported and, for the minimum length, corrected, but they do not make the
  // load fail.
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(m.Count("Car Test Car susp3: non-standard position; expected x<0 and z<0"), 1);
  EXPECT_EQ(m.Count("non-standard position"), 1);
  // The checks run in sequence on the corrected value: 0.6 is first lowered to maxlen 0.5, which
  // is why the second message quotes 0.50, and then to the rest length 0.3.
  EXPECT_EQ(m.Count("Car 'Test Car' suspension0 is bad: minLength>maxLength (0.60>0.50)"), 1);
  EXPECT_EQ(m.Count("Car 'Test Car' suspension0 is bad: minLength>restLength (0.50>0.30)"), 1);
  EXPECT_FLOAT_EQ(car.GetSuspension(0)->minLength, 0.3f);
  // 1000 kg / 4 on 4000 N/m needs 0.61 m; there are 0.05 m.
  EXPECT_EQ(m.Count("Car 'Test Car' suspension 2 will bottom out all the time. k=4000N/m,"), 1);
  // The load is a quarter of the car's weight: 1000 * 9.80665 / 4 = 2451.66 N.
  EXPECT_EQ(m.Count("approx. load = 2451.66N, so deflection will be 0.61m."), 1);
  EXPECT_EQ(m.Count("However, there's only 0.05m of bump space (minLen-restLen)"), 1);
}

}  // namespace
