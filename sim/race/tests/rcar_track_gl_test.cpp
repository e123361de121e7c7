// The demo car on the demo track's ground: parked on the brake on the steepest stretch of road it
// stays put, rolling onto the grass verge it slows by the drag that the grass's settings give,
// and driven into one of the cones on the verge it knocks the cone away. Textured models need a GL context, which SDL makes offscreen without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtracknode.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rwheel.h"
#include "support/demotrack.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "world/worldtransformationnode.h"
#include "zq/texture/dglobal.h"

namespace {

const char* kMainIni =
    "dbg_car\n{\n  max_force=20000\n}\n"
    "assist\n{\n  auto_shift=1\n  auto_clutch=1\n}\n"
    "ini\n{\n  ff_damping=1\n}\n";

struct Host : RCarHost {
  std::unique_ptr<QInfo> ini;
  const RGround* ground = nullptr;
  const QInfo* GetMainIni() const override { return ini.get(); }
  const RGround* GetGround() const override { return ground; }
};

class CarOnTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "cartracktest", 32, 32), nullptr);
    zqGetDGlobal();
    ASSERT_TRUE(demo.Load());
    TempDir::WriteFile("tovik.ini", kMainIni);
    host.ini = std::make_unique<QInfo>("tovik.ini");
    host.ground = demo.ground.get();
    car = std::make_unique<RCar>("tovik_r1", 0u, &host);
    ASSERT_TRUE(car->Load());
  }
  void TearDown() override {
    car.reset();
    demo.Reset();
    delete app;
  }

  // The road's middle at `distance` and its direction there (along the road, level).
  void RoadAt(float distance, DVector3* at, DVector3* along) const {
    DVector3 p[2], q[2];
    demo.track->GetSplinePosition(distance, p, 0.5f);
    demo.track->GetSplinePosition(distance + 1, q, 0.5f);
    *at = p[0];
    *along = q[0] - p[0];
  }
  // The rise of the road's middle over the `span` metres after `distance`, per metre.
  float GradeAt(float distance, float span) const {
    DVector3 a, b, heading;
    RoadAt(distance, &a, &heading);
    RoadAt(distance + span, &b, &heading);
    return std::fabs(b.y - a.y) / span;
  }
  // Drops the car 2 cm above its touching height at `at`, facing `facing` (level).
  void Place(const DVector3& at, DVector3 facing) {
    facing.y = 0;
    facing.Normalize();
    const float heading = std::atan2(facing.x, facing.z);
    car->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
    car->SetPosition(at + DVector3(0, 0.30f + 0.313f + 0.02f, 0));
  }
  void Step() {
    car->SetControls(controls);
    car->Step();
    demo.world->Update(0.001f);
    car->PostStep();
  }
  void Run(int ms) {
    for (int i = 0; i < ms; i++)
      Step();
  }
  float Speed() const { return car->GetBody()->velocity.Length(); }

  QApp* app = nullptr;
  TempDir dir;
  DemoTrack demo;
  Host host;
  std::unique_ptr<RCar> car;
  RCarControls controls;
};

TEST_F(CarOnTrack, ParkedOnTheSteepestSlopeStaysPut) {
  const float length = demo.track->GetTrackLength();
  float steepest = 0, where = 0;
  for (float d = 0; d + 10 < length; d += 5) {
    const float grade = GradeAt(d, 10);
    if (grade > steepest) {
      steepest = grade;
      where = d;
    }
  }
  ASSERT_GT(steepest, 0.01f);  // the ring climbs and falls a few metres
  DVector3 at, along;
  RoadAt(where, &at, &along);
  Place(at, along);
  controls.brakes = 1;
  Run(60000);  // settled on its springs and tyres
  const DVector3 start = car->GetBody()->position;
  float fastest = 0;
  for (int t = 0; t < 600000; t++) {
    Step();
    fastest = std::fmax(fastest, Speed());
  }
  EXPECT_LT((car->GetBody()->position - start).Length(), 0.0001f);
  EXPECT_LT(fastest, 0.001f);
}

// Rolling in neutral at 3 m/s onto the verge: each tyre drags with 1000 x viscosity x its
// speed (well below its cap of twice its load), on top of four times the road's rolling
// resistance and the air.
TEST_F(CarOnTrack, GrassDragsAsItsSettingsSay) {
  const float length = demo.track->GetTrackLength();
  // A level stretch, and the grass a few metres beyond the road's edge.
  float flattest = 1, where = 0;
  for (float d = 0; d + 20 < length; d += 5) {
    const float grade = GradeAt(d, 20);
    if (grade < flattest) {
      flattest = grade;
      where = d;
    }
  }
  DVector3 at, along;
  RoadAt(where, &at, &along);
  along.y = 0;
  along.Normalize();
  const DVector3 side(along.z, 0, -along.x);
  DVector3 grass;
  bool found = false;
  for (float k = 4; k < 30 && !found; k += 0.5f) {
    RGroundHit hit;
    const DVector3 p = at + side * k;
    if (demo.ground->CastRay(p + DVector3(0, 20, 0), DVector3(0, -1, 0), 40, &hit) && hit.surface &&
        hit.surface->dragCoefficient > 0) {
      // Far enough onto it that the whole car stands on grass.
      if (demo.ground->CastRay(p + side * 3 + DVector3(0, 20, 0), DVector3(0, -1, 0), 40, &hit) &&
          hit.surface && hit.surface->dragCoefficient > 0) {
        grass = hit.point - side * 1.5f;
        found = true;
      }
    }
  }
  ASSERT_TRUE(found);
  Place(grass, along);
  Run(2000);
  for (int i = 0; i < car->GetWheelCount(); i++)
    ASSERT_FLOAT_EQ(car->GetWheel(i)->GetSurface().surface->dragCoefficient, 0.5f) << i;

  // Rolling at 3 m/s along the verge, the wheels turning with it.
  const float v0 = 3;
  car->SetVelocity(along * v0);
  for (int i = 0; i < car->GetWheelCount(); i++)
    car->GetWheel(i)->SetSpin(v0 / car->GetWheel(i)->GetRadius());
  Run(20);
  const float v1 = Speed();
  float load = 0, drag = 0, applied = 0, tyres = 0;
  const int kSteps = 50;
  for (int t = 0; t < kSteps; t++) {
    Step();
    for (int i = 0; i < car->GetWheelCount(); i++) {
      const RWheel* w = car->GetWheel(i);
      load += w->GetLoad();
      drag += 1000 * 0.5f * std::hypot(w->velocityCar.x, w->velocityCar.z);
      applied += w->surfaceDrag.Length();
      tyres += w->tyreForce.z;  // the spinning wheels push a little as the body slows
    }
  }
  const float measured = (v1 - Speed()) / (0.001f * kSteps);
  EXPECT_NEAR(applied, drag, 0.01f * drag);
  EXPECT_LT(drag, 2 * load);  // below the cap
  const float expected = (drag - tyres) / kSteps / car->GetMass();
  EXPECT_NEAR(measured, expected, 0.03f * expected);
  EXPECT_GT(measured, 4);  // over 0.4 g at walking pace: grass stops a car quickly
}

TEST_F(CarOnTrack, DrivenIntoAConeMovesIt) {
  RAnimatedPhy* cone = nullptr;
  for (int i = 0; i < demo.track->GetNodeCount() && !cone; i++)
    if (demo.track->GetNode(i)->name == "cone0")
      cone = dynamic_cast<RAnimatedPhy*>(demo.track->GetNode(i)->movable);
  ASSERT_NE(cone, nullptr);
  ASSERT_NE(cone->body, nullptr);
  RMovableBodyList* movables = demo.track->GetMovableBodies();
  // The cone stands still on the verge on its own.
  auto frames = [&](int n) {
    for (int f = 0; f < n; f++) {
      movables->Update();  // once per painted frame: gravity for the objects
      Run(16);
    }
  };
  frames(60);
  cone->body->Sync(0);
  const DVector3 start = cone->body->position;
  EXPECT_NEAR(start.y, cone->position.y, 0.02f);

  // The car 5 m behind it on the straight, driving at it.
  DVector3 at, along;
  RoadAt(100, &at, &along);
  along.y = 0;
  along.Normalize();
  const DVector3 foot = start - along * 5.0f - DVector3(0, 0.25f, 0);
  Place(foot, along);
  frames(60);
  car->SetVelocity(along * 8.0f);
  for (int i = 0; i < car->GetWheelCount(); i++)
    car->GetWheel(i)->SetSpin(8.0f / car->GetWheel(i)->GetRadius());
  controls.throttle = 0.3f;
  frames(120);
  cone->body->Sync(0);
  const DVector3 moved = cone->body->position - start;
  EXPECT_GT(std::hypot(moved.x, moved.z), 0.5f);
  // The model shows where the body went.
  const float* m = cone->model->GetTransform()->matrix.m;
  EXPECT_NEAR(m[12], cone->body->position.x, 0.2f);
}

}  // namespace
