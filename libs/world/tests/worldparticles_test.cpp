// Particle systems and their manager without drawing: the pool and its
// limits, spawning, the integration and the influences, the wind source, the
// settings file's types and the manager's registry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/rparticlemanager.h"
#include "world/worldparticleemitter.h"
#include "world/worldscene.h"

namespace {

// A settings file of one type "t" with the given body, opened.
struct Settings {
  // Declared before ini, so the directory is destroyed after the QInfo that was opened from a file
  // in it.
  TempDir dir;
  std::unique_ptr<QInfo> ini;
  // The body lands between the braces of t, one key per line. more follows the closing brace, so
  // its text stands outside that type.
  explicit Settings(const std::string& body, const std::string& more = "") {
    TempDir::WriteFile(dir.File("particles.ini"), "t\n{\n" + body + "\n}\n" + more);
    ini = std::make_unique<QInfo>(dir.File("particles.ini").c_str());
  }
};

// e is built from raw pointers to scene and to settings.ini. Members are destroyed in reverse
// order, so e goes first while both still exist; keep it last.
struct Emitter {
  WorldScene scene;
  Settings settings;
  std::unique_ptr<WorldParticleEmitter> e;
  // A texture line is added to every body because a type without one logs a warning, which would
  // disturb tests that look at messages.
  explicit Emitter(const std::string& body)
      : settings(body + "\ntexture=none.tga") {
    e = std::make_unique<WorldParticleEmitter>(&scene, settings.ini.get(), "t", "shaders");
  }
  // The last argument of the emitter's Spawn is a velocity added to the start velocity; null adds
  // none.
  void Spawn(float x = 0, float y = 0, float z = 0) { e->Spawn(DVector3(x, y, z), nullptr, nullptr); }
};

TEST(WorldParticleEmitter, PoolSizeIsClampedToOneUpTo65535) {
  const struct {
    const char* max;
    int want;
  } cases[] = {{"0", 1}, {"-4", 1}, {"100000", 65535}, {"10", 10}};
  for (const auto& c : cases) {
    Emitter t(std::string("max=") + c.max);
    EXPECT_EQ(t.e->GetMaxParticles(), c.want) << c.max;
    // The pool always takes a particle, even a pool of one.
    t.Spawn();
    t.Spawn();
    // No time passes between the two spawns, so a pool of 10 holds both, while a pool of one still
    // holds one: the second spawn takes over the first particle's place.
    EXPECT_EQ(t.e->GetLiveCount(), std::min(2, c.want)) << c.max;
  }
}

TEST(WorldParticleEmitter, RateLimitHoldsSpawnsWhileParticlesLive) {
  // Ten spawns per second means at least 0.1 s between two of them. The steps add up to 0.05 +
  // 0.06 = 0.11 s, so the third call passes where the second was refused.
  Emitter t("max=50\nmax_spawns_per_second=10\nlife=5");
  t.Spawn();
  t.e->StepParticles(0.05f);
  t.Spawn();  // 0.05 s after the first: too early
  EXPECT_EQ(t.e->GetLiveCount(), 1);
  t.e->StepParticles(0.06f);
  t.Spawn();
  EXPECT_EQ(t.e->GetLiveCount(), 2);
  // A spawn that passes sets the timer back to zero, so the next wait is counted from it.
  EXPECT_EQ(t.e->GetSpawnTimer(), 0.0f);

  // With none alive a spawn always passes, and a rate of 0 divides nothing:
  // it lets one through, then holds.
  Emitter zero("max=50\nmax_spawns_per_second=0\nlife=5");
  zero.Spawn();
  // About 3.33 s is less than the life of 5 s, so the first particle is still alive and the limit
  // still applies to the next call.
  zero.e->StepParticles(10.0f / 3.0f);
  zero.Spawn();
  EXPECT_EQ(zero.e->GetLiveCount(), 1);
}

TEST(WorldParticleEmitter, FullPoolReusesTheParticleNearestToDeath) {
  Emitter t("max=3\nlife=4");
  // With life=4 these leave 4, 1 and 2 s to live. The factor is also used as x, so a particle can
  // be recognised by its position. The shortest life sits in the middle, so simply taking the
  // first or the last slot would fail.
  const float factors[] = {1.0f, 0.25f, 0.5f};
  for (float f : factors) {
    t.e->lifeFactor = f;
    t.Spawn(f, 0, 0);
  }
  // The newcomer gets the full 4 s, which tells it apart from the particle with 1 s that it
  // replaces.
  t.e->lifeFactor = 1.0f;
  t.Spawn(9, 0, 0);
  ASSERT_EQ(t.e->GetLiveCount(), 3);
  // The particle with 1 s left (factor 0.25) was the one reused, in place.
  EXPECT_EQ(t.e->GetLive(1).position[0], 9.0f);
  EXPECT_EQ(t.e->GetLive(1).lifeLeft, 4.0f);
  EXPECT_EQ(t.e->GetLive(0).position[0], 1.0f);
  EXPECT_EQ(t.e->GetLive(2).position[0], 0.5f);
}

TEST(WorldParticleEmitter, StartVelocityIsTurnedByTheOrientationNotMovedByItsPlace) {
  Emitter t("startvelocity=1 0 0\nstartvelocity_var=0 0 0\nparticles_per_spawn=3");
  t.e->orientation.MakeRotationY(static_cast<float>(M_PI / 2));
  t.e->orientation.m[12] = 100;  // the car's position in the same matrix
  t.e->orientation.m[13] = 50;
  // This is added to the turned start velocity. It lies along y, which a turn about Y leaves
  // alone, so the expected y is 2 whichever way the matrix turns.
  const DVector3 extra(0, 2, 0);
  t.e->Spawn(DVector3(0, 0, 0), nullptr, &extra);
  ASSERT_EQ(t.e->GetLiveCount(), 3);
  DVector3 turned;
  t.e->orientation.TransformVector(DVector3(1, 0, 0), turned);
  for (int i = 0; i < 3; i++) {
    const WorldParticle& p = t.e->GetLive(i);
    EXPECT_NEAR(p.velocity[0], turned.x, 1e-6f);
    // This check catches a matrix place leaking into the velocity: with m[13] applied, y would be
    // 50 + 2 = 52.
    EXPECT_NEAR(p.velocity[1], 2.0f, 1e-6f);
    EXPECT_NEAR(p.velocity[2], turned.z, 1e-6f);
    // A quarter turn moves the whole unit length from x to z. The sign depends on the sense of the
    // rotation, so only the size is checked.
    EXPECT_NEAR(std::fabs(p.velocity[2]), 1.0f, 1e-6f);
    EXPECT_EQ(p.colour[0], 1.0f);
  }
}

TEST(WorldParticleEmitter, LifeFactorShortensTheLifeButNotTheFade) {
  Emitter t("life=4\nmax_alpha=0.8");
  t.e->lifeFactor = 0.5f;
  t.Spawn();
  const WorldParticle& p = t.e->GetLive(0);
  EXPECT_EQ(p.lifeLeft, 2.0f);
  // lifeStart keeps the unshortened life, and the fade is lifeLeft over lifeStart: 0.8 * 2 / 4 =
  // 0.4.
  EXPECT_EQ(p.lifeStart, 4.0f);
  EXPECT_FLOAT_EQ(t.e->DrawAlpha(p), 0.4f);  // drawn at half the alpha from the start
  Emitter flat("life=4\nmax_alpha=0.8\nalphafade=none");
  flat.Spawn();
  EXPECT_FLOAT_EQ(flat.e->DrawAlpha(flat.e->GetLive(0)), 0.8f);
}

TEST(WorldParticleEmitter, ParticlesDieBelowTheirFloorOrAtTheEndOfLife) {
  // Half the height is 0.1. The first particle's top is at -0.2 + 0.1 = -0.1, below the floor at
  // 0; the second's is at 0.1.
  Emitter t("size=0.2\nlife=1");
  t.e->floorHeight = 0;
  t.Spawn(0, -0.2f, 0);  // its top (y + half its height) is below the floor
  t.Spawn(1, 0, 0);      // on the floor: lives
  t.e->StepParticles(0.01f);
  ASSERT_EQ(t.e->GetLiveCount(), 1);
  // The particle that died was spawned first, yet the survivor is read at index 0: live particles
  // are numbered without gaps.
  EXPECT_EQ(t.e->GetLive(0).position[0], 1.0f);
  // The steps total 1.005 s, just over the life of 1 s.
  t.e->StepParticles(0.995f);
  EXPECT_EQ(t.e->GetLiveCount(), 0);
  t.e->StepParticles(0.01f);  // nothing alive: nothing happens
  EXPECT_EQ(t.e->GetLiveCount(), 0);
}

TEST(WorldParticleEmitter, IntegrationIsSemiImplicitWithGrowth) {
  Emitter t("startvelocity=0 1 0\ngrowth=0.5\nsize=1\ninfluences\n{\ngravity=1\n}");
  t.Spawn();
  t.e->StepParticles(0.1f);
  const WorldParticle& p = t.e->GetLive(0);
  EXPECT_FLOAT_EQ(p.acceleration[1], -9.81f);
  // One step gives 1 - 0.981 = 0.019, so the particle rises by 0.0019. Moving with the old
  // velocity would give 0.1, which makes the order of the two updates visible.
  const float v = 1.0f - 9.81f * 0.1f;
  EXPECT_FLOAT_EQ(p.velocity[1], v);
  EXPECT_FLOAT_EQ(p.position[1], v * 0.1f);  // moved with the new velocity
  // Growth is a rate per second: 1 + 0.5 * 0.1 = 1.05.
  EXPECT_FLOAT_EQ(p.size[1], 1.05f);
  EXPECT_FLOAT_EQ(p.lifeLeft, 4.9f);
}

TEST(AirFrictionInfluence, DeceleratesByAConstantAmountAndStopsWhenItCannot) {
  // Speed 1 along x, 0.1 s steps; dt x factor against the speed.
  const struct {
    float factor;
    float want;
  } cases[] = {
      {5.0f, 0.5f},     // slows by 0.5
      {15.0f, -0.5f},   // between the speed and twice it: reversed
      {20.0f, 0.0f},    // twice the speed: no loss of magnitude, stops
      {0.005f, 0.0f},   // a slowdown of 0.0005 is too small: stops at once
  };
  for (const auto& c : cases) {
    WorldScene scene;
    // std::to_string writes six decimals, so the smallest factor reaches the file as 0.005000 and
    // is not rounded to zero.
    Settings s("texture=none.tga\nstartvelocity=1 0 0\ninfluences\n{\nairfriction=" +
               std::to_string(c.factor) + "\n}");
    WorldParticleEmitter e(&scene, s.ini.get(), "t", "shaders");
    ASSERT_EQ(e.GetInfluenceCount(), 1);
    e.Spawn(DVector3(0, 0, 0), nullptr, nullptr);
    e.StepParticles(0.1f);
    EXPECT_NEAR(e.GetLive(0).velocity[0], c.want, 1e-5f) << c.factor;
  }
}

TEST(WorldWindSource, PowerSwingsBetweenItsLimitsOverFourTimesTheRate) {
  // The last three arguments are the mean power, its swing and the rate: 10 plus or minus 2 gives
  // the limits 8 and 12, and a rate of 1 gives a cycle of 4 s.
  WorldWindSource wind(DVector3(1, 0, 0), 0, 0, 10, 2, 1);
  float low = 1e9f, high = -1e9f;
  float first = 0;
  // The first update sets the reference value, and the 16 after it cover 16 * 0.25 = 4 s.
  for (int i = 0; i < 17; i++) {
    wind.Update(0.25f);
    if (i == 0) first = wind.currentPower;
    low = std::min(low, wind.currentPower);
    high = std::max(high, wind.currentPower);
    if (i == 16) {
      EXPECT_FLOAT_EQ(wind.currentPower, first);  // four seconds: one full cycle
    }
  }
  EXPECT_FLOAT_EQ(low, 8.0f);
  EXPECT_FLOAT_EQ(high, 12.0f);
  EXPECT_EQ(wind.currentDirection[0], 1.0f);  // the direction does not change
}

TEST(WindInfluence, PushesAlongThePublishedWindAndNothingWithoutOne) {
  Emitter t("influences\n{\nwind=0.5\n}");
  t.Spawn();
  t.e->StepParticles(0.1f);
  EXPECT_EQ(t.e->GetLive(0).velocity[0], 0.0f);  // no wind on this track
  // This wind is never updated, so it acts with the direction and power from its constructor.
  WorldWindSource wind(DVector3(0, 0, 1), 0, 0, 4, 0, 0);
  WorldWindSource::SetCurrent(&wind);
  t.e->StepParticles(0.1f);
  // The published pointer is shared by the whole class and wind is a local, so it is withdrawn
  // before wind is destroyed. Otherwise later tests would step against a dead object.
  WorldWindSource::SetCurrent(nullptr);
  // Factor 0.5 times power 4 is an acceleration of 2, which over 0.1 s gives a velocity of 0.2
  // along z.
  EXPECT_FLOAT_EQ(t.e->GetLive(0).velocity[2], 0.5f * 0.1f * 4.0f);
}

TEST(WorldParticleEmitter, InfluencesLoadInOrderAndAZeroFactorIsLoggedAndLeftOut) {
  WarningCapture warnings;
  Emitter t("influences\n{\nairfriction=0.2\nwind=0\ngravity=2\nturbulence=1\n}");
  ASSERT_EQ(t.e->GetInfluenceCount(), 2);  // turbulence is read and makes nothing
  EXPECT_NE(dynamic_cast<const AirFrictionInfluence*>(t.e->GetInfluence(0)), nullptr);
  // Gravity is third in the file but has index 1, because the refused wind entry leaves no gap.
  EXPECT_FLOAT_EQ(t.e->GetInfluence(1)->GetFactor(), 2.0f);
  const std::string log = TempDir::ReadFile("QLOG.txt");
  EXPECT_NE(log.find("Particles.ini: [t] ->wind<-\"Adding a Particle Influence with factor zero "
                     "is redundant. Please remove!"),
            std::string::npos)
      << log;
  // Constructing an influence directly with zero throws. The emitter above was built with a zero
  // in its settings, so no such exception leaves the loading.
  EXPECT_THROW(GravityInfluence(0.0f), ZeroInfluenceException);
}

TEST(WorldParticleEmitter, EmptyTextureWarnsAndAReloadKillsEveryParticle) {
  WorldScene scene;
  // Settings is used directly because Emitter would add the texture line whose absence is tested
  // here.
  Settings s("max=5");
  // The capture must exist before the emitter, since the warning comes from its constructor.
  WarningCapture warnings;
  WorldParticleEmitter e(&scene, s.ini.get(), "t", "shaders");
  EXPECT_EQ(warnings.Count("WorldParticleEmitter:LoadSettings(); texture for 't.texture' is empty"),
            1);
  EXPECT_STREQ(e.GetClassName(), "particleSystem");
  EXPECT_STREQ(e.GetName().cstr(), "t");
  EXPECT_TRUE(e.GetFlags() & WorldNode::UPDATE);
  e.Spawn(DVector3(0, 0, 0), nullptr, nullptr);
  // The settings are unchanged, so it is the reload itself that empties the pool, not a new value.
  e.Reload(s.ini.get(), "t", "shaders");
  EXPECT_EQ(e.GetLiveCount(), 0);
}

// The manager creates a sparks system of its own on construction, so that type has to be present
// as well as the one the tests add.
const char* kTwoTypes = "sparks\n{\nmax=4\ntexture=s.tga\n}\nsmoke\n{\nmax=8\ntexture=s.tga\n}\n";

// m is given pointers to scene and ini, so it is declared last and destroyed first.
struct Manager {
  TempDir dir;
  WorldScene scene;
  std::unique_ptr<QInfo> ini;
  std::unique_ptr<RParticleManager> m;
  Manager() {
    TempDir::WriteFile(dir.File("particles.ini"), kTwoTypes);
    ini = std::make_unique<QInfo>(dir.File("particles.ini").c_str());
    m = std::make_unique<RParticleManager>(&scene, ini.get(), "shaders");
  }
};

TEST(RParticleManager, NamesAreCaseInsensitiveAndUnknownTypesRefused) {
  Manager t;
  ASSERT_NE(t.m->GetSparks(), nullptr);
  EXPECT_EQ(t.scene.FindNode("particleManager"), t.m.get());
  EXPECT_EQ(t.m->GetSparks()->GetParent(), t.m.get());
  WorldParticleEmitter* smoke = nullptr;
  ASSERT_TRUE(t.m->AddSystem("smoke", "smoke", &smoke));
  WarningCapture warnings;
  // Starts as a valid pointer so that the check for null proves a refused AddSystem clears its
  // output.
  WorldParticleEmitter* other = smoke;
  EXPECT_FALSE(t.m->AddSystem("smoke", "Smoke", &other));
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(warnings.Count("RParticleManager: Adding particle system failed"), 1);
  EXPECT_EQ(t.m->GetSystem("SMOKE"), smoke);  // the first stays
  EXPECT_FALSE(t.m->AddSystem("fog", "car_fog", &other));
  EXPECT_EQ(warnings.Count("RParticleManager: tried to add particle system with type 'fog' and "
                           "name: 'car_fog'. Not found in particles.ini"),
            1)
      << warnings.All();
  // The manager's own sparks and the first smoke; neither refused call left an entry behind.
  EXPECT_EQ(t.m->GetSystemCount(), 2);
}

TEST(RParticleManager, RemovalOfAnUnknownSystemFailsAndDestroysNothing) {
  Manager t;
  WorldParticleEmitter* smoke = nullptr;
  ASSERT_TRUE(t.m->AddSystem("smoke", "car_smoke", &smoke));
  EXPECT_FALSE(t.m->RemoveSystem(nullptr));
  WorldScene elsewhere;
  Settings s("texture=x.tga");
  WorldParticleEmitter stranger(&elsewhere, s.ini.get(), "t", "shaders");
  // Opened after the null removal, so the one message counted below belongs to stranger.
  WarningCapture warnings;
  EXPECT_FALSE(t.m->RemoveSystem(&stranger));
  EXPECT_EQ(warnings.Count("system not found"), 1);
  EXPECT_EQ(t.m->GetSystemCount(), 2);
  EXPECT_TRUE(t.m->RemoveSystem(smoke));
  EXPECT_EQ(t.m->GetSystem("car_smoke"), nullptr);
  // The registry knows the system as car_smoke, but its scene node carries the type's name, so the
  // node is looked up as smoke.
  EXPECT_EQ(t.scene.FindNode("smoke"), nullptr);  // gone from the scene too
}

TEST(RParticleManager, ReloadRebuildsThePoolsAndKeepsThePointers) {
  Manager t;
  WorldParticleEmitter* smoke = nullptr;
  ASSERT_TRUE(t.m->AddSystem("smoke", "car_smoke", &smoke));
  smoke->Spawn(DVector3(0, 0, 0), nullptr, nullptr);
  TempDir::WriteFile(t.dir.File("particles.ini"),
                     "sparks\n{\nmax=4\ntexture=s.tga\n}\nsmoke\n{\nmax=33\ntexture=s.tga\n}\n");
  auto fresh = std::make_unique<QInfo>(t.dir.File("particles.ini").c_str());
  t.m->Reload(fresh.get());
  // The assignment frees the old QInfo, so it comes after Reload has handed the manager the new
  // one. The new one then lives as long as the fixture.
  t.ini = std::move(fresh);
  // The emitter is rebuilt in place, so pointers handed out by AddSystem stay valid across a
  // reload.
  EXPECT_EQ(t.m->GetSystem("car_smoke"), smoke);
  EXPECT_EQ(smoke->GetMaxParticles(), 33);
  EXPECT_EQ(smoke->GetLiveCount(), 0);
}

TEST(RParticleManager, DestroyingItWithSystemsLeftReportsThem) {
  Manager t;
  WorldParticleEmitter* smoke = nullptr;
  ASSERT_TRUE(t.m->AddSystem("smoke", "car_smoke", &smoke));
  WarningCapture warnings;
  t.m.reset();
  // Only car_smoke is reported. The manager's own sparks is left out here, although GetSystemCount
  // includes it.
  EXPECT_EQ(warnings.Count("RParticleManager dtor: still 1 undestroyed particle systems"), 1);
  EXPECT_EQ(warnings.Count("- 1) id: car_smoke, type: smoke"), 1);
  EXPECT_EQ(t.scene.CountNodes(), 0);  // nothing left pointing at a freed system
}

}  // namespace
