// The wheels' effects: skid strips started, extended and ended with the slip and reported to
// the recorder, tyre smoke only on the road and not in the rain, and the skid intensities.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "sim/race/rcareffects.h"
#include "sim/race/rexhaust.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rwheel.h"
#include "testsupport/tempdir.h"
#include "world/rparticlemanager.h"
#include "world/worldparticleemitter.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"

namespace {

// Turns each callback into a short text, so that a test can compare the kind, the strip number and
// the order of the reports. Positions and strengths are dropped.
struct Recorder : RWheelEffectsRecorder {
  std::vector<std::string> log;
  void RecordSkidStart(int s) override { log.push_back("start " + std::to_string(s)); }
  void RecordSkidPoint(int s, const DVector3&, float) override {
    log.push_back("point " + std::to_string(s));
  }
  void RecordSkidEnd(int s) override { log.push_back("end " + std::to_string(s)); }
  void RecordSmoke(RCar*, const DVector3&, const DVector3&, float) override {
    log.push_back("smoke");
  }
};

// The car keeps using this host after loading, so a test can switch the rain on and off between
// two calls.
struct Host : RCarHost {
  bool rain = false;
  bool IsRaining() const override { return rain; }
};

// Builds a one-wheel car from ini files written on the spot, then the skid marks and particles,
// and last the effects that work on all three. The tests set the wheel's slip, spin and contact by
// hand instead of simulating, so each result follows from the values set in the test.
class CarEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories("data/cars/default");
    fs::create_directories("data/cars/fx");
    TempDir::WriteFile("data/cars/default/car.ini",
                       "car\n{\n  name=Default\n  id=default\n  version=050b6\n}\n");
    TempDir::WriteFile("data/cars/fx/car.ini",
                       "car\n{\n  name=Fx\n  id=fx\n  version=050b6\n  wheels=1\n}\n"
                       "wheel0\n{\n  width=0.2\n  radius=0.3\n}\n");
    car = std::make_unique<RCar>("fx", 0, &host);
    ASSERT_TRUE(car->Load());
    TempDir::WriteFile("fx.ini", "fx\n{\n  skid_mark_buffer=16\n  skid_mark_enable=1\n}\n");
    // Has no type called "flames", which the backfire test relies on for its fallback. The
    // backfire's start velocity points along +z, the direction that test expects to be turned.
    TempDir::WriteFile("particles.ini",
                       "smoke\n{\n  max=50\n  texture=none.tga\n}\ngrass\n{\n  max=50\n"
                       "  texture=none.tga\n}\nbackfire\n{\n  max=50\n  startvelocity=0 0 4\n"
                       "  texture=none.tga\n}\n");
    fxIni = std::make_unique<QInfo>("fx.ini");
    particleIni = std::make_unique<QInfo>("particles.ini");
    skids = std::make_unique<WorldSkidmarkNode>(&scene, "skidmark");
    skids->Init(fxIni.get(), "fx", "shaders");
    particles = std::make_unique<RParticleManager>(&scene, particleIni.get(), "shaders");
    effects = std::make_unique<RCarEffects>(car.get(), particles.get(), skids.get());
    effects->CreateParticles();
    effects->SetRecorder(&recorder);
    wheel = car->GetWheel(0);
    // With this bit cleared the skid intensities come out as 0, whatever the slip.
    wheel->stateFlags |= 1;  // on the ground
    surface.type = 0;
    wheel->surfaceHit.surface = &surface;
  }
  // The effects go first, as they were given raw pointers to the particles. The recorder is
  // declared after the effects and would be destroyed before them, so resetting here also ends
  // them while it still exists.
  void TearDown() override {
    effects.reset();
    particles.reset();
  }

  TempDir dir;
  Host host;
  std::unique_ptr<RCar> car;
  // Declared ahead of the skid marks and particles built on it, so it is destroyed after them.
  WorldScene scene;
  std::unique_ptr<QInfo> fxIni, particleIni;
  std::unique_ptr<WorldSkidmarkNode> skids;
  std::unique_ptr<RParticleManager> particles;
  std::unique_ptr<RCarEffects> effects;
  Recorder recorder;
  RWheel* wheel = nullptr;
  RGroundSurface surface;
};

}  // namespace

TEST_F(CarEffects, SkidStripsFollowTheSlipAndAreReported) {
  // slip ratio per step: under the start threshold, over it (start + point), on (point), in the
  // band between (nothing), under the end threshold (end).
  struct Step {
    // The slip of 0.1 comes twice: before the start it opens no strip, and later it leaves the
    // open one alone, since the end is reported only at 0.02. The second 0.02 shows that a strip
    // ends once.
    float slip;
    const char* expect;
  } steps[] = {{0.1f, ""}, {0.3f, "start 0,point 0"}, {0.5f, "point 0"}, {0.1f, ""},
               {0.02f, "end 0"}, {0.02f, ""}};
  for (const Step& s : steps) {
    recorder.log.clear();
    wheel->slipRatio = s.slip;
    // Held constant, so that the slip ratio alone decides between start, point and end.
    wheel->normalisedLongSlip = 10;
    effects->SkidMarks(wheel, true);
    std::string got;
    for (const std::string& l : recorder.log)
      got += (got.empty() ? "" : ",") + l;
    EXPECT_EQ(got, s.expect) << s.slip;
  }
  EXPECT_FALSE(skids->IsActive(0));
  EXPECT_EQ(wheel->skidStrip, -1);
}

// The effect tick adds a strip's points; the painted frames between only move its end, and
// give the wheels their skid intensities. A hidden car lays nothing.
TEST_F(CarEffects, TheTickAddsSkidPointsAndTheFrameMovesTheEnd) {
  // The slip ratio is well over the start threshold, so the first tick opens a strip. The spin and
  // speed are high enough that the intensity isn't faded.
  wheel->slipRatio = 0.5f;
  wheel->normalisedLongSlip = 10;
  wheel->SetRotationalVelocity(30);
  wheel->velocityTyre = DVector3(0, 0, 10);
  effects->UpdateGraphics();  // the intensities come first
  EXPECT_FLOAT_EQ(wheel->skidIntensityLong, 1.0f);
  effects->Emit();
  ASSERT_EQ(wheel->skidStrip, 0);
  EXPECT_EQ(skids->GetCount(0), 1);
  recorder.log.clear();
  for (int frame = 0; frame < 3; frame++) {
    // The contact moves on by 0.5 m a frame, yet the count stays at 1 and nothing is logged: the
    // frames move the strip's end without adding a point.
    wheel->contactWorld = DVector3(0, 0, 0.5f * static_cast<float>(frame + 1));
    effects->UpdateGraphics();
  }
  EXPECT_EQ(skids->GetCount(0), 1);
  EXPECT_TRUE(recorder.log.empty());
  effects->Emit();
  EXPECT_EQ(skids->GetCount(0), 2);
  car->Hide();
  effects->Emit();
  EXPECT_EQ(skids->GetCount(0), 2);
}

TEST_F(CarEffects, SmokeOnTheRoadOnlyWhenDry) {
  WorldParticleEmitter* smoke = effects->GetSystem(RCarEffects::SMOKE);
  ASSERT_NE(smoke, nullptr);
  // Set by hand, because the particles are emitted here without the graphics update that would
  // work it out.
  wheel->skidIntensityLat = 0.5f;
  wheel->SetRotationalVelocity(20);
  effects->EmitParticles(wheel);
  EXPECT_GT(smoke->GetLiveCount(), 0);
  ASSERT_EQ(recorder.log.size(), 1u);
  EXPECT_EQ(recorder.log[0], "smoke");
  // The particles aren't updated between the calls, so an unchanged count means that no smoke was
  // added.
  const int live = smoke->GetLiveCount();
  host.rain = true;
  effects->EmitParticles(wheel);
  EXPECT_EQ(smoke->GetLiveCount(), live);
  host.rain = false;
  // On grass the spinning wheel throws grass, not smoke.
  surface.type = RCarEffects::SURFACE_GRASS;
  wheel->surfaceHit.surface = &surface;
  effects->EmitParticles(wheel);
  EXPECT_EQ(smoke->GetLiveCount(), live);
  EXPECT_GT(effects->GetSystem(RCarEffects::GRASS)->GetLiveCount(), 0);
}

TEST_F(CarEffects, SkidIntensities) {
  // A tenth of the normalised slip becomes the intensity, and the sign is kept: 4 gives 0.4 and -2
  // gives -0.2. At spin 30 and speed 10 the fade would be (30 + 100) / 2 * 0.066 = 4.29, and a
  // factor above 1 doesn't raise the result.
  wheel->normalisedLatSlip = 4;
  wheel->normalisedLongSlip = -2;
  wheel->SetRotationalVelocity(30);
  wheel->velocityTyre = DVector3(0, 0, 10);
  wheel->CalcSkidIntensity(false);
  EXPECT_FLOAT_EQ(wheel->skidIntensityLat, 0.4f);
  EXPECT_FLOAT_EQ(wheel->skidIntensityLong, -0.2f);
  // Nearly still: faded by (rotV + v^2) / 2 * 0.066.
  wheel->SetRotationalVelocity(2);
  // Here the factor is (2 + 1) / 2 * 0.066 = 0.099, which takes 0.4 down to about 0.04.
  wheel->velocityTyre = DVector3(0, 0, 1);
  wheel->CalcSkidIntensity(false);
  EXPECT_NEAR(wheel->skidIntensityLat, 0.4f * 1.5f * 0.066f, 1e-6);
  // Passing true skips the fade, so the same slow wheel gets its full 0.4 back.
  wheel->CalcSkidIntensity(true);
  EXPECT_FLOAT_EQ(wheel->skidIntensityLat, 0.4f);
  wheel->stateFlags = 0;
  wheel->CalcSkidIntensity(false);
  EXPECT_EQ(wheel->skidIntensityLat, 0);
}

TEST_F(CarEffects, BackfireFlamesComeAndPause) {
  RExhaust exhaust(0, DVector3(0, 0, -2), DVector3(0, 0, -1), "flames", car.get(),
                   particles.get());
  // An unknown type falls back to "backfire".
  ASSERT_NE(exhaust.GetBackfireSystem(), nullptr);
  EXPECT_STREQ(exhaust.GetBackfireSystem()->GetType().cstr(), "backfire");
  struct Call {
    // The times must rise, as the exhaust carries its state from call to call. Flames starting at
    // 0 still burn at 200, are out at 450 and 700, and are back by 900.
    int t;
    bool flames;
  } calls[] = {{0, true}, {200, true}, {450, false}, {700, false}, {900, true}, {1000, true}};
  for (const Call& c : calls)
    EXPECT_EQ(exhaust.UpdateBackfire(c.t, 400, 400), c.flames) << c.t;
  // The flames leave along the exhaust: the type's +z start turned to the car's -z.
  const DMatrix4& o = exhaust.GetBackfireSystem()->orientation;
  // The exhaust points along -z, so a +z unit vector put through the system's orientation must
  // come out with z = -1.
  DVector3 v;
  o.TransformVector(DVector3(0, 0, 1), v);
  EXPECT_NEAR(v.z, -1, 1e-5);
}
