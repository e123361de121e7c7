// The sun's time of day: colours, night factor, the direction from the solar position, the
// "HHMM" texts, the fast clock, the day/night ramp and the flare's screen limits.
#include <gtest/gtest.h>

#include <cmath>

#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qtimer.h"
#include "sim/track/rsun.h"
#include "sim/track/spa.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

// The hours 5 and 19 are the ramps, and the minute is divided by 59, not 60. So 5:30 gives 1 -
// 30/59 = 0.49 and 19:30 gives 0.51, while 19:59 already has the full 1 that 20:00 keeps.
TEST(SunTest, NightFactorFollowsTheHour) {
  RSun sun(nullptr, false);
  const struct {
    int h, m;
    float night;
  } table[] = {{4, 59, 1}, {5, 0, 1}, {5, 30, 1 - 30 / 59.0f}, {6, 0, 0}, {12, 0, 0},
               {18, 59, 0}, {19, 0, 0}, {19, 30, 30 / 59.0f}, {19, 59, 1}, {20, 0, 1}, {0, 0, 1}};
  for (const auto& row : table) {
    sun.SetTimeOfDay(row.h * 3600 + row.m * 60, false);
    EXPECT_FLOAT_EQ(sun.GetNightFactor(), row.night) << row.h << ":" << row.m;
  }
}

TEST(SunTest, ColoursComeFromTheKeyframesAndTheDirectionFromTheSolarPosition) {
  RSun sun(nullptr, false);
  int calls = 0;
  sun.onTimeOfDay = [&](const RSun&) { calls++; };
  sun.SetTimeOfDay(43200, false);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(sun.GetAmbient()[1], 0.584314f);
  EXPECT_FLOAT_EQ(sun.GetDiffuse()[2], 0.662745f);
  EXPECT_FLOAT_EQ(sun.GetSpecular()[2], 0.662745f);
  // Halfway between 12:00 and 14:00.
  sun.SetTimeOfDay(46800, false);
  // 46800 s is 13:00, halfway between the keyframes, so red is (0.54902 + 0.9) / 2 = 0.72451.
  EXPECT_NEAR(sun.GetAmbient()[0], (0.54902f + 0.9f) / 2, 1e-6);

  sun.SetTimeOfDay(13 * 3600, false);
  // The date, place and air values have to match what the sun itself uses, because both angles are
  // compared to a thousandth of a degree.
  spa_data s;
  s.year = 2008, s.month = 7, s.day = 20, s.hour = 13, s.minute = 0, s.second = 0;
  s.timezone = 1, s.longitude = 5, s.latitude = 52, s.pressure = 1030, s.temperature = 10;
  s.atmos_refract = 0;
  ASSERT_EQ(spa_calculate(&s), 0);
  const DVector3& d = sun.GetDirection();
  EXPECT_NEAR(d.Length(), 1, 1e-5);
  // For a unit vector y is the cosine of the angle from straight up, so acos gives the zenith
  // angle. The length check above has to hold for this.
  EXPECT_NEAR(std::acos(d.y) * 180 / M_PI, s.zenith, 1e-3);
  // North is -z and east +x: just after solar noon the sun stands in the south (+z), a little
  // west of it (-x).
  EXPECT_GT(d.z, 0);
  EXPECT_LT(d.x, 0);
  // atan2 gives the angle from north towards east as -180..180. With x below 0 it is negative, and
  // adding 360 brings it to the azimuth's range: -174 becomes 186.
  EXPECT_NEAR(std::atan2(d.x, -d.z) * 180 / M_PI + 360, s.azimuth, 1e-3);
}

TEST(SunTest, AnInvalidTimeIsReportedAndKeepsTheLastDirection) {
  RSun sun(nullptr, false);
  sun.SetTimeOfDay(15 * 3600, false);
  // Taken as a copy, so that the later calls can't change the value compared against.
  const DVector3 before = sun.GetDirection();
  WarningCapture warnings;
  sun.SetTimeOfDay(-5, false);
  EXPECT_EQ(warnings.Count("RSun:SetTimeOfDay() invalid t (-5)"), 1);
  // The bad time itself is stored as given; it is the direction that stays at 15:00.
  EXPECT_EQ(sun.GetTimeOfDay(), -5);
  EXPECT_FLOAT_EQ(sun.GetAmbient()[0], 0.54902f);  // the 12:00 colours
  EXPECT_EQ(sun.GetDirection().x, before.x);
  EXPECT_EQ(sun.GetDirection().z, before.z);
  // 24:00 is reported too, but the solar position takes hour 24 sharp.
  sun.SetTimeOfDayHHMM("2400");
  EXPECT_EQ(sun.GetTimeOfDay(), 86400);
  EXPECT_EQ(warnings.Count("invalid t (86400)"), 1);
  EXPECT_NE(sun.GetDirection().x, before.x);
}

TEST(SunTest, TimeTextsAndTheTimeString) {
  RSun sun(nullptr, false);
  sun.SetTimeOfDayHHMM("0730");
  EXPECT_EQ(sun.GetTimeOfDay(), 27000);
  sun.SetTimeOfDay(3723, false);
  qstring text;
  sun.GetTimeString(text);
  EXPECT_STREQ(text.cstr(), "01:02:03");
}

TEST(SunTest, FastClockAtSixtyRunsAnHourPerRealMinute) {
  TempDir dir;
  {
    QInfo ini("tovik.ini");
    ini.SetString("fx.sun.time_of_day", "1200");
    ini.SetFloat("fx.sun.fast_time_factor", 60);
    ini.Write();
  }
  QInfo ini("tovik.ini");
  RSun sun(&ini, false);
  ASSERT_TRUE(sun.GetFlags() & RSun::FAST_CLOCK);
  EXPECT_EQ(sun.GetTimeOfDay(), 43200);
  // Moves the clock on instead of waiting: 60 real seconds times 60 is 3600 s, from 12:00 to
  // 13:00. The 2 s of tolerance leave room for about 33 ms of real time.
  sun.GetFastClock()->AdjustMilliSeconds(60 * 1000);
  sun.HandleTimeOfDay(false, 0, 0);
  EXPECT_NEAR(sun.GetTimeOfDay(), 13 * 3600, 2);
  sun.StopFastClock();
  EXPECT_FALSE(sun.GetFlags() & RSun::FAST_CLOCK);
  EXPECT_EQ(sun.GetFastClock(), nullptr);
}

TEST(SunTest, DayNightRampFollowsARaceAndStaysAtItsStartWithoutALimit) {
  TempDir dir;
  {
    QInfo ini("tovik.ini");
    ini.SetInt("fx.sun.day_night_ramp", 1);
    ini.Write();
  }
  QInfo ini("tovik.ini");
  RSun sun(&ini, false);
  ASSERT_TRUE(sun.GetFlags() & RSun::DAY_NIGHT_RAMP);
  // A limit of 0 leaves no fraction of the race to compute, so the ramp stays at its start, minute
  // 840 (14:00).
  sun.HandleTimeOfDay(true, 50000, 0);
  EXPECT_EQ(sun.GetTimeOfDay(), 840 * 60);
  sun.HandleTimeOfDay(true, 50, 100);  // halfway: 18:00
  EXPECT_EQ(sun.GetTimeOfDay(), 18 * 3600);
  // The ramp ends before the race does: a straight line over the full race would give 840 + 0.9 *
  // 480 = 1272 minutes here, not 1320 (22:00).
  sun.HandleTimeOfDay(true, 90, 100);
  EXPECT_EQ(sun.GetTimeOfDay(), 1320 * 60);
  // Outside the running race the ramp leaves the time alone.
  sun.HandleTimeOfDay(false, 10, 100);
  EXPECT_EQ(sun.GetTimeOfDay(), 1320 * 60);
}

TEST(SunTest, FadeFollowsVisibility) {
  RSun sun(nullptr, false);
  sun.SetFlags(sun.GetFlags() | RSun::VISIBLE);
  // A 1 ms step closes a hundredth of the gap to 1, so 100 steps reach 1 - 0.99^100 = 0.634.
  for (int i = 0; i < 100; i++) sun.UpdateFade(0.001f);
  EXPECT_NEAR(sun.GetFade().output, 1 - std::pow(0.99, 100), 1e-4);
  sun.SetFlags(sun.GetFlags() & ~RSun::VISIBLE);
  const float high = sun.GetFade().output;
  sun.UpdateFade(0.001f);
  EXPECT_LT(sun.GetFade().output, high);
}
