// The director camera over a straight test road: shot lengths and easing, variation 0's zoom,
// the orbit, the good-shot rules and the hand-over to the track cameras.
#include "sim/present/rdirectorcamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/prandom15.h"
#include "sim/present/rdirectorhost.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// A road along +z, 10 m wide, its left edge at x = -5; the car drives on it.
struct StraightRoad : RDirectorHost {
  RCar* car = nullptr;
  int raceState = 3, raceTime = 0, handOvers = 0;
  bool driving = true, trackMode = false;
  RCar* GetDirectedCar() const override { return car; }
  float GetCarTrackDistance(const RCar* c) const override { return c->GetBody()->position.z; }
  float GetCarLateral(const RCar* c) const override {
    return (c->GetBody()->position.x + 5) / 10;
  }
  bool GetTrackPoint(float d, float l, DVector3* out) const override {
    *out = DVector3(l * 10 - 5, 0, d);
    return true;
  }
  int GetRaceState() const override { return raceState; }
  int GetRaceTime() const override { return raceTime; }
  bool IsCarDriving(const RCar*) const override { return driving; }
  bool IsDirectorTrackMode() const override { return trackMode; }
  void SwitchToTrackCameras() override { handOvers++; }
};

class Director : public testing::Test {
 protected:
  void SetUp() override {
    saved = PRandomState();
    PRandomSeed(11);
    road.car = &car;
  }
  void TearDown() override { PRandomSeed(saved); }
  void CarAt(float z, float speed) {
    car.GetBody()->position = DVector3(0, 0, z);
    car.GetBody()->velocity = DVector3(0, 0, speed);
  }
  unsigned saved = 0;
  TempDir dir;
  RCar car{"none", 0};
  StraightRoad road;
};

TEST_F(Director, ShotLengthsEasingAndFixedShots) {
  const struct {
    int variation;
    float duration;
    bool fixed;
    float easedAt1;  // the curve at shot time 1 s
  } cases[] = {{0, 4, true, 1},     {1, 2.5f, false, 1}, {2, 3, false, 1},
               {3, 4, false, 1},    {4, 5, true, 1},     {5, 2.5f, false, 0.75f},
               {6, 30, false, 1},   {7, 30, false, 1},   {8, 10, false, 1}};
  CarAt(0, 10);
  for (const auto& c : cases) {
    RDirectorCamera cam(c.variation, &road);
    cam.Switch();
    EXPECT_FLOAT_EQ(cam.duration, c.duration) << c.variation;
    EXPECT_EQ((cam.flags & RCamera::FIXED_SHOT) != 0, c.fixed) << c.variation;
    EXPECT_NEAR(cam.curve.Evaluate(1), c.easedAt1, 1e-5) << c.variation;
    EXPECT_FLOAT_EQ(cam.time, 0);
    EXPECT_TRUE(cam.firstStep);
    EXPECT_EQ(cam.shotBits & ~0x7fff, 0);
    // Shake grows with speed: |v|^2 = 100 gives the factor 0.5.
    EXPECT_FLOAT_EQ(cam.GetZQCamera()->shaker.maxAmplitude, 0.005f);
    EXPECT_FLOAT_EQ(cam.GetZQCamera()->shaker.period, 0.035f);
  }
}

TEST_F(Director, RoadsideShotZoomsByTheCarsDistance) {
  const struct {
    int bits;
    float carZ;
    float wantFov;
  } cases[] = {{1, 50, 40}, {1, 150, 10}, {1, -50, 10}, {1, 70, 31}, {0, 50, 30}, {0, 150, 30}};
  for (const auto& c : cases) {
    RDirectorCamera cam(0, &road);
    CarAt(0, 0);
    cam.Switch();  // the shot's camera stands 50 m on from here
    cam.shotBits = c.bits;
    CarAt(c.carZ, 0);
    cam.Integrate();
    EXPECT_NEAR(cam.fov, c.wantFov, 1e-4) << c.bits << " " << c.carZ;
    // Lateral 0.9 (no bits 0x10, 0x20), 0.9 m up: a fixed shot jumps to its point.
    EXPECT_NEAR(cam.src->position.Distance(DVector3(4, 0.9f, 50)), 0, 1e-4);
    EXPECT_NEAR(cam.dst->position.Distance(DVector3(0, 0.7f, c.carZ)), 0, 1e-4);
  }
}

TEST_F(Director, OrbitCirclesTheCar) {
  RDirectorCamera cam(5, &road);
  CarAt(20, 0);
  cam.Switch();
  for (int i = 0; i < 300; i++) {
    cam.Integrate();
    const DVector3 d = cam.eye - DVector3(0, 0, 20);
    ASSERT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 5, 1e-3);
  }
  EXPECT_FLOAT_EQ(cam.fov, 50);
  EXPECT_EQ(cam.lookAt, DVector3(0, 0, 20));
  // The last eye was computed at 0.299 s, in the first piece of the curve (slope 0.75).
  const float a = 0.299f * 0.75f * 2.2f;
  EXPECT_NEAR(cam.eye.x, 5 * std::sin(a), 2e-3);
}

TEST_F(Director, GoodShots) {
  const struct {
    int variation, raceState, raceTime;
    float speed;
    bool driving;
    float shotTime;
    bool want;
  } cases[] = {
      {1, 3, 0, 10, true, 3, false},       // the shot is over
      {7, 2, 0, 10, true, 0, true},        // before the start only the slow orbit
      {1, 2, 0, 10, true, 0, false},
      {7, 3, 10001, 10, true, 0, false},   // the slow orbit only in the first 10 s of a race
      {7, 3, 9999, 10, true, 0, true},
      {6, 3, 0, 10, true, 0, false},       // a moving car is no shot for variation 6
      {2, 3, 0, 10, true, 0, true},
      {2, 3, 0, 10, false, 0, false},      // not driving: no close shots
      {5, 3, 0, 10, false, 0, true},
      {6, 3, 0, 0, true, 0, true},         // standing: only variation 6
      {1, 3, 0, 0, true, 0, false},
  };
  for (const auto& c : cases) {
    RDirectorCamera cam(c.variation, &road);
    CarAt(0, c.speed);
    road.raceState = c.raceState;
    road.raceTime = c.raceTime;
    road.driving = c.driving;
    cam.Switch();
    cam.time = c.shotTime;
    EXPECT_EQ(cam.IsGoodShot(), c.want) << c.variation << " state " << c.raceState << " speed "
                                        << c.speed << " t " << c.shotTime;
  }
}

TEST_F(Director, HandsOverToTrackCamerasOnlyInARunningRace) {
  CarAt(0, 10);
  RDirectorCamera cam(2, &road);
  const struct {
    bool trackMode;
    int raceState;
    bool some;
  } cases[] = {{true, 3, true}, {false, 3, false}, {true, 2, false}};
  for (const auto& c : cases) {
    road.trackMode = c.trackMode;
    road.raceState = c.raceState;
    road.handOvers = 0;
    for (int i = 0; i < 2000; i++)
      cam.Switch();
    if (c.some) {
      // A chance of 2000 in 16384 per switch.
      EXPECT_NEAR(road.handOvers, 2000 * 2000 / 16384, 60);
    } else {
      EXPECT_EQ(road.handOvers, 0);
    }
  }
}

TEST_F(Director, OnlyTheFastOrbitCanBeSetAgain) {
  RDirectorCamera cam(2, &road);
  cam.time = 1;
  cam.firstStep = false;
  WarningCapture w;
  cam.SetVariation(3);
  EXPECT_EQ(w.Count("RDirectorCamera:SetVariation(); unsupported variation 3"), 1);
  EXPECT_EQ(cam.GetVariation(), 2);
  EXPECT_FLOAT_EQ(cam.time, 0);
  EXPECT_TRUE(cam.firstStep);
  cam.SetVariation(5);
  EXPECT_EQ(cam.GetVariation(), 5);
  EXPECT_GE(cam.src->k, 150);
  EXPECT_LT(cam.src->k, 230);
  EXPECT_FLOAT_EQ(cam.dst->damping, 20);
}

}  // namespace
