// The environment: grip-factor caps, rain and snow excluding each other, the rain curve's
// period, thunder only in the rain, the track's wind and the physical constants of the ini.
#include <gtest/gtest.h>

#include <fstream>

#include "naxo/core/qcurve.h"
#include "naxo/core/qinfo.h"
#include "physics/plightning.h"
#include "sim/track/renvironment.h"
#include "sim/track/rtrackspecial.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldscene.h"
#include "world/worldwind.h"

namespace {

void WriteFile(const char* path, const char* text) {
  // The stream is a temporary, so the text is flushed and the file closed when this statement
  // ends, before a QInfo or a curve load reads it. An existing file is overwritten.
  std::ofstream(path) << text;
}

}  // namespace

TEST(EnvironmentTest, GripFactorsOutsideZeroToOneAreCapped) {
  TempDir dir;
  WriteFile("tovik.ini",
            "environment\n{\n  gravity=9.81\n  air_density=1.2\n"
            "  rain\n  {\n    grip_factor=1.5\n  }\n  snow\n  {\n    grip_factor=-0.2\n  }\n}\n");
  QInfo ini("tovik.ini");
  // Must exist before the environment is built: the capping, and so the warnings counted below,
  // happen in the constructor.
  WarningCapture warnings;
  REnvironment env(&ini, nullptr);
  EXPECT_EQ(env.GetRainGripFactor(), 1);
  EXPECT_EQ(env.GetSnowGripFactor(), 0);
  EXPECT_EQ(warnings.Count("environment.rain.grip_factor (1.50) is too high (maximum=1); capped"), 1);
  EXPECT_EQ(warnings.Count("environment.snow.grip_factor (-0.20) is too low (minimum=0); capped"), 1);
  EXPECT_FLOAT_EQ(env.GetGravity(), 9.81f);
  EXPECT_FLOAT_EQ(env.GetAirDensity(), 1.2f);
  // The ini has no temperature key, so 20 is the default.
  EXPECT_FLOAT_EQ(env.GetTemperature(), 20);
  // Snow grip below 1 decides the weather's grip.
  env.SetSnow(0.5f);
  // The snow factor was capped to 0, so a blend from full grip at level 0.5 gives 1 - 0.5 * (1 -
  // 0) = 0.5.
  EXPECT_FLOAT_EQ(env.GetWeatherGrip(), 0.5f);
}

TEST(EnvironmentTest, WithoutTheKeysGravityAndAirDensityAreZero) {
  REnvironment env(nullptr, nullptr);
  EXPECT_EQ(env.GetGravity(), 0);
  EXPECT_EQ(env.GetAirDensity(), 0);
  EXPECT_EQ(env.GetWeatherGrip(), 1);
}

TEST(EnvironmentTest, RainAndSnowExcludeEachOtherAndLevelsAreClamped) {
  REnvironment env(nullptr, nullptr);
  // -1 lies outside the clamped 0 to 1 range, so a callback that never ran can't pass for a
  // reported level.
  float lastRain = -1, lastSnow = -1;
  env.onPrecipitation = [&](float r, float s) { lastRain = r, lastSnow = s; };
  env.SetRain(0.8f);
  env.SetSnow(0.5f);
  EXPECT_EQ(env.GetRain(), 0);
  EXPECT_EQ(env.GetSnow(), 0.5f);
  env.SetRain(0.3f);
  EXPECT_EQ(env.GetSnow(), 0);
  EXPECT_EQ(lastRain, 0.3f);
  EXPECT_EQ(lastSnow, 0);
  env.SetRain(2);
  EXPECT_EQ(env.GetRain(), 1);
  env.SetThunder(-1);
  EXPECT_EQ(env.GetThunder(), 0);
  // Rain is still 1 here, yet the lightning's rain level is 0 because thunder was clamped to 0.
  EXPECT_EQ(env.GetLightning()->rainLevel, 0);
}

TEST(EnvironmentTest, RainCurveRepeatsOverItsLargestX) {
  TempDir dir;
  WriteFile("rain.ini",
            "curve\n{\n  points=3\n  point0\n  {\n    x=0\n    y=0\n  }\n"
            "  point1\n  {\n    x=300\n    y=1\n  }\n  point2\n  {\n    x=600\n    y=0\n  }\n}\n");
  REnvironment env(nullptr, nullptr);
  ASSERT_TRUE(env.LoadRainCurve("rain.ini"));
  // Update takes milliseconds while the curve's x is in seconds. With a period of 600, the times
  // 750 and 1350 both wrap to 150, half way up the ramp from 0 to 300, hence 0.5.
  for (int t : {150, 750, 1350}) {
    env.Update(t * 1000, nullptr);
    EXPECT_FLOAT_EQ(env.GetRain(), 0.5f) << t;
  }
  // Time is cut to whole seconds before the lookup: 300.5 s reads the peak at 300, where
  // interpolating would give about 0.998 and fail the comparison.
  env.Update(300500, nullptr);
  EXPECT_FLOAT_EQ(env.GetRain(), 1);
  env.Update(900000, nullptr);
  EXPECT_FLOAT_EQ(env.GetRain(), 1);

  // A curve whose largest x is below 1 holds its value at 0.
  WriteFile("short.ini",
            "curve\n{\n  points=2\n  point0\n  {\n    x=0\n    y=0.25\n  }\n"
            "  point1\n  {\n    x=0.5\n    y=1\n  }\n}\n");
  ASSERT_TRUE(env.LoadRainCurve("short.ini"));
  env.Update(123456, nullptr);
  EXPECT_FLOAT_EQ(env.GetRain(), 0.25f);
  // A failed load returns false and also drops the curve loaded before it, so the short curve
  // doesn't stay in force.
  EXPECT_FALSE(env.LoadRainCurve("missing.ini"));
  EXPECT_EQ(env.GetRainCurve(), nullptr);
}

TEST(EnvironmentTest, ThunderIsHeardOnlyInTheRain) {
  REnvironment env(nullptr, nullptr);
  int heard = 0;
  env.onThunder = [&](int sound) {
    EXPECT_GE(sound, 1);
    EXPECT_LE(sound, REnvironment::kThunderSounds);
    heard++;
  };
  // Full thunder with no rain must stay silent. The second loop runs as many steps, so rain is the
  // only thing that differs.
  env.SetThunder(1);
  // A strike comes within 17 s of lightning steps.
  for (int i = 0; i < 40000; i++) env.StepThunder();
  EXPECT_EQ(heard, 0);
  env.SetRain(0.5f);
  for (int i = 0; i < 40000; i++) env.StepThunder();
  EXPECT_GT(heard, 0);
}

TEST(EnvironmentTest, WindOfTheTrack) {
  TempDir dir;
  // Declared before the environment, which is given its address, so it is destroyed after it.
  WorldAtmosphere atmosphere;
  REnvironment env(nullptr, &atmosphere);
  WriteFile("special.ini", "track\n{\n  name=x\n}\n");
  QInfo none("special.ini");
  // The ini has no wind keys, so the values checked below are the defaults.
  env.SetWind(&none);
  ASSERT_NE(env.GetWind(), nullptr);
  EXPECT_EQ(atmosphere.wind, env.GetWind());
  EXPECT_EQ(WorldWind::GetGlobal(), env.GetWind());
  EXPECT_FLOAT_EQ(env.GetWind()->GetConfiguredPower(), 2);
  EXPECT_FLOAT_EQ(env.GetWind()->GetPowerVariance(), 0.2f);
  EXPECT_FLOAT_EQ(env.GetWind()->GetDirection().x, 1);
  // At time 0 the power equals the configured 2, although the variance is 0.2.
  env.Update(0, nullptr);
  EXPECT_FLOAT_EQ(env.GetWind()->GetPower(), 2);

  WriteFile("calm.ini", "env\n{\n  wind\n  {\n    power=0\n    power_variance=0\n  }\n}\n");
  QInfo calm("calm.ini");
  // Zero power and variance mean no wind object at all. The atmosphere's and the global pointer
  // must be cleared along with the environment's, or they would still refer to the previous wind.
  env.SetWind(&calm);
  EXPECT_EQ(env.GetWind(), nullptr);
  EXPECT_EQ(atmosphere.wind, nullptr);
  EXPECT_EQ(WorldWind::GetGlobal(), nullptr);
}

TEST(EnvironmentTest, TrackWeatherReachesTheAtmosphere) {
  TempDir dir;
  WorldAtmosphere atmosphere;
  REnvironment env(nullptr, &atmosphere);
  RTrackSpecial sv;
  sv.rain = 0.4f;
  sv.thunder = 0.7f;
  sv.clouds = 0.3f;
  sv.cloudHeight = 5000;
  sv.cloudSpeed[0] = 2;
  sv.cloudSpeed[1] = 3;
  sv.rainCurve = "../outside.ini";
  WarningCapture warnings;
  // The refused curve name doesn't stop the rest of the settings from being applied, as the levels
  // and clouds below show.
  env.ApplyTrack(sv, dir.Path().c_str(), nullptr);
  EXPECT_FLOAT_EQ(env.GetRain(), 0.4f);
  EXPECT_FLOAT_EQ(env.GetThunder(), 0.7f);
  EXPECT_FLOAT_EQ(atmosphere.clouds, 0.3f);
  EXPECT_FLOAT_EQ(atmosphere.cloudHeight, 5000);
  EXPECT_FLOAT_EQ(atmosphere.cloudSpeed[1], 3);
  // A curve name that leaves the track folder is refused.
  EXPECT_EQ(env.GetRainCurve(), nullptr);
  EXPECT_EQ(warnings.Count("leaves the track folder"), 1);
}
