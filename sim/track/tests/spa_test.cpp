// The solar position against the published report's worked example and its input checks,
// and a day of sun directions at the demo place against an outside ephemeris (PyEphem).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "sim/track/spa.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

// Sets just the inputs and the function selector. No output field gets a value here, so a test
// that reads an output the call may leave alone must first store a known value in it. Returning by
// value gives each caller its own copy to change.
spa_data WorkedExample() {
  spa_data s;
  s.year = 2003;
  s.month = 10;
  s.day = 17;
  s.hour = 12;
  s.minute = 30;
  s.second = 30;
  s.timezone = -7.0;
  s.delta_t = 67;
  s.longitude = -105.1786;
  s.latitude = 39.742476;
  s.elevation = 1830.14;
  s.pressure = 820;
  s.temperature = 11;
  s.slope = 30;
  s.azm_rotation = -10;
  s.atmos_refract = 0.5667;
  s.function = SPA_ALL;
  return s;
}

}  // namespace

TEST(SolarPositionTest, WorkedExampleOfTheReport) {
  spa_data s = WorkedExample();
  ASSERT_EQ(spa_calculate(&s), 0);
  // The clock fields are local time: 12:30:30 at timezone -7 is 19:30:30 universal time, or
  // 0.812847 of a day. Julian days begin at noon, so half a day comes off and the fraction is
  // .312847.
  EXPECT_NEAR(s.jd, 2452930.312847, 1e-6);
  EXPECT_NEAR(s.l, 24.0182616917, 1e-9);
  EXPECT_NEAR(s.b, -0.0001011219, 1e-10);
  EXPECT_NEAR(s.r, 0.9965422974, 1e-9);
  EXPECT_NEAR(s.h, 11.105902, 1e-5);
  EXPECT_NEAR(s.del_psi, -0.00399840, 1e-8);
  EXPECT_NEAR(s.del_epsilon, 0.00166657, 1e-8);
  EXPECT_NEAR(s.epsilon, 23.440465, 1e-6);
  EXPECT_NEAR(s.zenith, 50.11162, 1e-4);
  EXPECT_NEAR(s.azimuth, 194.34024, 1e-4);
  EXPECT_NEAR(s.incidence, 25.18700, 1e-4);
  // Sunrise 06:12:43, sunset 17:20:19 local time.
  EXPECT_NEAR(s.sunrise, 6 + 12 / 60.0 + 43 / 3600.0, 1.0 / 3600);
  // Rise and set are fractional local hours, here about 17.3386, and must match within one second.
  // The divisors are floating point because 20 / 60 in integers would drop the minutes.
  EXPECT_NEAR(s.sunset, 17 + 20 / 60.0 + 19 / 3600.0, 1.0 / 3600);
}

TEST(SolarPositionTest, ZenithAndAzimuthOnlyLeaveIncidenceAndRiseAlone) {
  spa_data s = WorkedExample();
  s.function = SPA_ZA;
  // A full calculation gives 25.187 for incidence and about 6.21 for sunrise on these inputs, so a
  // surviving -1 shows that the field was not written.
  s.incidence = -1;
  s.sunrise = -1;
  ASSERT_EQ(spa_calculate(&s), 0);
  EXPECT_NEAR(s.zenith, 50.11162, 1e-4);
  EXPECT_EQ(s.incidence, -1);
  EXPECT_EQ(s.sunrise, -1);
}

TEST(SolarPositionTest, InputChecksReturnTheirCodeAndLeaveTheOutputs) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; a capturing one
    // would not convert.
    void (*change)(spa_data&);
    int code;
  } cases[] = {
      {"year", [](spa_data& s) { s.year = 6001; }, 1},
      {"month", [](spa_data& s) { s.month = 13; }, 2},
      {"day", [](spa_data& s) { s.day = 0; }, 3},
      {"hour", [](spa_data& s) { s.hour = 25; }, 4},
      {"minute", [](spa_data& s) { s.minute = 60; }, 5},
      {"second", [](spa_data& s) { s.second = -1; }, 6},
      {"pressure", [](spa_data& s) { s.pressure = 5001; }, 12},
      {"temperature", [](spa_data& s) { s.temperature = -273; }, 13},
      {"hour 24 minute 1", [](spa_data& s) { s.hour = 24, s.minute = 1, s.second = 0; }, 5},
      {"hour 24 second 1", [](spa_data& s) { s.hour = 24, s.minute = 0, s.second = 1; }, 6},
      {"delta t", [](spa_data& s) { s.delta_t = 8001; }, 7},
      {"timezone", [](spa_data& s) { s.timezone = -12.5; }, 8},
      {"longitude", [](spa_data& s) { s.longitude = 180.5; }, 9},
      {"latitude", [](spa_data& s) { s.latitude = -90.5; }, 10},
      {"refraction", [](spa_data& s) { s.atmos_refract = 5.5; }, 16},
      {"elevation", [](spa_data& s) { s.elevation = -6500001; }, 11},
      {"slope", [](spa_data& s) { s.slope = 361; }, 14},
      {"azimuth rotation", [](spa_data& s) { s.azm_rotation = -361; }, 15},
      // The first failing check decides.
      {"month and pressure", [](spa_data& s) { s.month = 0, s.pressure = -1; }, 2},
  };
  for (const Case& c : cases) {
    // Starting afresh keeps one case's bad value out of the next. SPA_ALL stays selected, which
    // the slope and rotation cases need.
    spa_data s = WorkedExample();
    c.change(s);
    // Set after the change and compared exactly: a rejected call must not touch the zenith, which
    // would otherwise come out near 50.
    s.zenith = 123;
    EXPECT_EQ(spa_calculate(&s), c.code) << c.what;
    EXPECT_EQ(s.zenith, 123) << c.what;
  }
  // The surface checks only apply when incidence is asked for; hour 24 sharp is valid.
  spa_data s = WorkedExample();
  s.function = SPA_ZA;
  // Under SPA_ALL this would return 14, as 361 does in the table.
  s.slope = 400;
  EXPECT_EQ(spa_calculate(&s), 0);
  s.hour = 24;
  // The example's 30 minutes and 30 seconds must go, since hour 24 with either above zero is
  // rejected with 5 or 6.
  s.minute = s.second = 0;
  EXPECT_EQ(spa_calculate(&s), 0);
}

TEST(SolarPositionTest, ADayAtTheDemoPlaceAgreesWithAnOutsideEphemeris) {
  // 20 July 2008 at longitude 5 E, latitude 52 N, UTC+1, 1030 mbar, 10 C: the sun's place.
  const std::string script =
      "import ephem, math\n"
      "o = ephem.Observer(); o.lon = '5'; o.lat = '52'; o.elevation = 0\n"
      "o.pressure = 1030; o.temp = 10\n"
      "for h in range(24):\n"
      "    o.date = ephem.Date('2008/7/20 %02d:00:00' % h) - ephem.hour\n"
      "    s = ephem.Sun(o)\n"
      "    print(h, math.degrees(s.alt), math.degrees(s.az))\n";
  TempDir dir;
  FILE* f = std::fopen("sun.py", "w");
  ASSERT_TRUE(f);
  std::fputs(script.c_str(), f);
  // Closing flushes the buffered text, so the interpreter started next reads the whole script.
  std::fclose(f);
  const std::string out = tsRunCommand("/usr/bin/python3 sun.py 2>&1");
  // The import error goes to stderr, and is found here only because the command merges it into the
  // output.
  if (out.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-ephem missing";
  std::istringstream lines(out);
  int hour = 0, compared = 0;
  double alt = 0, az = 0;
  // Each line holds local hour, altitude and azimuth in degrees. The script subtracts one hour to
  // get universal time, matching timezone 1 below, so hour 0 is 23:00 on 19 July. Text that is not
  // a number ends the loop.
  while (lines >> hour >> alt >> az) {
    spa_data s;
    s.year = 2008, s.month = 7, s.day = 20, s.hour = hour, s.minute = 0, s.second = 0;
    s.timezone = 1, s.longitude = 5, s.latitude = 52, s.elevation = 0;
    s.pressure = 1030, s.temperature = 10, s.delta_t = 0, s.atmos_refract = 0;
    // Slope and rotation stay unset, which this mode allows because it skips the surface checks.
    s.function = SPA_ZA;
    ASSERT_EQ(spa_calculate(&s), 0);
    // Skips night and low sun, where refraction is largest and its models differ most. The
    // calculation itself must still succeed for these hours.
    if (alt < 10) continue;
    // Universal time stands in for terrestrial time here (delta t 0): about 0.01 degree.
    EXPECT_NEAR(90 - s.zenith, alt, 0.02) << "hour " << hour;
    EXPECT_NEAR(s.azimuth, az, 0.02) << "hour " << hour;
    compared++;
  }
  // Without this count, a script that failed for another reason would pass with nothing compared;
  // its output is printed instead.
  EXPECT_GE(compared, 10) << out;
}
