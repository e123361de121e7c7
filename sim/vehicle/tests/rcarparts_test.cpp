// The car's small parts: wings, wipers, the steering wheel, the lamps, the simple shadow and
// the driver figure's animation.
#include <gtest/gtest.h>

#include <cmath>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rpilotanimation.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rwing.h"
#include "sim/vehicle/rwipers.h"
#include "zq/anim/zqanim.h"

using cartest::FourWheelCar;
using cartest::WriteCar;

namespace {

// Gives each test its own car through ini text: SetUp writes the default car and an empty main
// ini, then Load writes a variant of the four-wheel car as "test" and reads it back through RCar.
// The cars get a pointer to host; as locals of the test body they are gone before the fixture is.
class RCarPartsTest : public testing::Test {
 protected:
  TempDir dir;
  cartest::TestHost host;
  void SetUp() override {
    WriteCar("default", cartest::kDefaultCar);
    host.SetMainIni("");
  }
  // extra goes at the end; inCar into the car group; steer replaces the steer group.
  std::unique_ptr<RCar> Load(const std::string& extra, unsigned flags = 0,
                             const std::string& inCar = "", const std::string& steer = "") {
    std::string ini = FourWheelCar(extra);
    // The text to find must stand in FourWheelCar exactly as written, and 11 is the length of that
    // line. If find fails it returns npos, and replace then throws std::out_of_range.
    ini.replace(ini.find("  wheels=4\n"), 11, "  wheels=4\n" + inCar);
    if (!steer.empty()) ini.replace(ini.find("steer\n{\n  lock=540\n}\n"), 20, steer);
    WriteCar("test", ini);
    auto car = std::make_unique<RCar>("test", flags, &host);
    EXPECT_TRUE(car->Load());
    return car;
  }
};

}  // namespace

TEST_F(RCarPartsTest, WingForceGrowsWithTheSquareOfSpeed) {
  auto car = Load(
      "aero\n{\n  wings=2\n  wing0\n  {\n    span=1.5\n    cord=0.4\n    coeff_down=2\n"
      "    coeff_drag=0.5\n    angle=10\n    center=0 0.8 -1.8\n  }\n  wing1\n  {\n    span=1\n"
      "    cord=1\n    coeff_down=3\n    coeff_drag=1\n    angle=0\n  }\n}\n");
  ASSERT_EQ(car->GetWingCount(), 2);
  RWing* w = car->GetWing(0);
  // For wing 0, k is -0.3 and the down factor 0.1745 * -0.3 * 2 * 1.225 = about -0.128. The minus
  // sign makes a positive angle push down.
  const float angle = 10 / 57.29578f, k = -0.5f * 1.5f * 0.4f;
  EXPECT_NEAR(w->GetDownFactor(), angle * k * 2 * 1.225f, 1e-6);
  // The speed is squared, so -20 gives the same force as 20, about -0.128 * 400 = -51.3. A draft
  // of 0.5 takes away half of it.
  struct Case {
    float v, draft;
  } cases[] = {{0, 0}, {10, 0}, {20, 0}, {-20, 0}, {20, 0.5f}};
  for (const Case& c : cases) {
    w->CalcForces(c.v, c.draft);
    const float v2 = (1 - c.draft) * c.v * c.v;
    EXPECT_NEAR(w->GetForce().y, w->GetDownFactor() * v2, 1e-3) << c.v;
    EXPECT_NEAR(w->GetForce().z, w->GetDragFactor() * v2, 1e-3) << c.v;
    // Zero angle: no force at all, whatever its coefficients.
    car->GetWing(1)->CalcForces(c.v, c.draft);
    EXPECT_EQ(car->GetWing(1)->GetForce().y, 0) << c.v;
    EXPECT_EQ(car->GetWing(1)->GetForce().z, 0) << c.v;
  }
  w->CalcForces(20, 0);
  EXPECT_LT(w->GetForce().y, 0);  // downforce pushes down
  // In the car's step the wing pushes the car down.
  car->SetVelocity(car->BodyDirToWorld(DVector3(0, 0, 30)));
  // Without arguments the wing takes the speed from the car itself. The 30 were turned from body
  // to world axes, so they lie along the car's own z whichever way it faces.
  w->CalcForces();
  EXPECT_NEAR(w->GetForce().y, w->GetDownFactor() * 900, 1e-2);
}

TEST_F(RCarPartsTest, WipersSweep) {
  cartest::Messages m;
  auto car = Load("wipers\n{\n  count=5\n  wiper0\n  {\n    min_angle=10\n    max_angle=90\n  }\n}\n");
  EXPECT_EQ(m.Count("RWipers:Load(); wipers.count=5, only 3 supported"), 1);
  const RWipers* w = car->GetWipers();
  ASSERT_EQ(w->GetCount(), 3);
  // The sweep tops out after a quarter period (pi / 0.002 / 2 = 785 ms) and is back at the
  // start after half of one.
  struct Case {
    // Milliseconds. The angle follows min + (max - min) * |sin(0.002 * t)|: 393 ms gives 10 + 80 *
    // 0.707 = about 66.6 degrees, and 2356 ms, where the sine is -1, gives 90 again, not -70.
    int t;
    double angle;
  } cases[] = {{0, 10}, {393, 10 + 80 * std::sin(0.786)}, {785, 90}, {1571, 10}, {2356, 90}};
  for (const Case& c : cases)
    EXPECT_NEAR(w->GetAngle(0, c.t), c.angle, 0.05) << c.t;
  EXPECT_EQ(w->GetAngle(7, 785), 0);
}

// Runs the same inputs through a player's and an AI car's wheel with the same steer group, because
// linearity bends only the player's model angle; the player's GetAngle stays linear.
TEST_F(RCarPartsTest, SteeringWheelFollowsTheInput) {
  const std::string steer = "steer\n{\n  lock=540\n  linearity=0.5\n  x=0.3\n  y=0.5\n  z=0.2\n}\n";
  auto player = Load("", 0, "", steer);
  auto ai = Load("", RCar::AI_DRIVEN, "", steer);
  const float lock = 540 / 57.29578f;
  struct Case {
    int input;
    float x;
  } cases[] = {{0, 0}, {500, 0.5f}, {-500, -0.5f}, {1500, 1}, {-1500, -1}};
  for (const Case& c : cases) {
    player->GetSteeringWheel()->SetInput(c.input);
    ai->GetSteeringWheel()->SetInput(c.input);
    EXPECT_NEAR(ai->GetSteeringWheel()->GetModelAngle(), 0.5f * c.x * lock, 1e-5);
    // For x = 0.5 the curve is 0.0625 + 0.25 = 0.3125, so the player's model turns 0.5 * 0.3125 *
    // 9.42 = 1.47 rad where the AI car's turns 2.36. At zero and at full lock both agree.
    const float curve = c.x * c.x * c.x * 0.5f + 0.5f * c.x;
    EXPECT_NEAR(player->GetSteeringWheel()->GetModelAngle(), 0.5f * curve * lock, 1e-5);
    EXPECT_NEAR(player->GetSteeringWheel()->GetAngle(), 0.5f * c.x * lock, 1e-5);
  }
  EXPECT_EQ(player->GetSteeringWheel()->GetInput(), -1000);
  EXPECT_FLOAT_EQ(player->GetSteeringWheel()->GetPosition().y, 0.5f);
}

TEST_F(RCarPartsTest, LampsFollowBrakesHeadlightsAndReverse) {
  auto car = Load("");
  struct Case {
    // The brake lamps need more than 0.1: exactly 0.1 leaves them dark, 0.11 lights them.
    float brakes;
    bool headlights;
    // A gear index: 0 is neutral, 1 reverse and 2 first gear.
    int gear;
    bool brakeLights, reverse, head;
  } cases[] = {
      {0.0f, false, 2, false, false, false}, {0.1f, false, 2, false, false, false},
      {0.11f, false, 2, true, false, false}, {1.0f, true, 1, true, true, true},
      {0.0f, true, 0, false, false, true},
  };
  for (const Case& c : cases) {
    RCarControls controls;
    controls.brakes = c.brakes;
    car->SetControls(controls);
    car->SetLights(c.headlights);
    car->GetGearBox()->SetGear(c.gear);
    const RCar::LightState l = car->GetLightState();
    EXPECT_EQ(car->IsBraking(), c.brakeLights) << c.brakes;
    EXPECT_EQ(l.brakeLights, c.brakeLights) << c.brakes;
    EXPECT_EQ(l.reverseLights, c.reverse) << c.gear;
    EXPECT_EQ(l.headlights, c.head);
    EXPECT_EQ(l.projectedLight, c.head);
  }
  // A hidden car shows no lamps, even when headlights and full brakes are set after it was hidden.
  car->Hide();
  car->SetLights(true);
  RCarControls controls;
  controls.brakes = 1;
  car->SetControls(controls);
  EXPECT_FALSE(car->GetLightState().brakeLights);
  EXPECT_FALSE(car->GetLightState().headlights);
}

TEST_F(RCarPartsTest, SimpleShadowWithFourAndThreeWheels) {
  auto car = Load("", 0, "  shadow\n  {\n    width=2\n    length=4\n    offset_z=0.5\n  }\n");
  // Ground points of a car standing level at the origin: fronts at z = 1, rears at z = -1.
  const DVector3 ground[4] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  // All four contact points are set, but only the first onGround wheels get a small penetration;
  // at 1.0 a wheel counts as off the ground. Its point stays in place, so a sum that failed to
  // skip it would shift the centre.
  auto place = [&](int onGround) {
    for (int i = 0; i < 4; i++) {
      car->GetWheel(i)->contactWorld = ground[i];
      car->GetWheel(i)->penetration = i < onGround ? 0.1f : 1.0f;
    }
  };
  place(4);
  RCar::SimpleShadow s = car->ComputeSimpleShadow();
  ASSERT_TRUE(s.hasPlane);
  EXPECT_NEAR(s.planeNormal.y, 1, 1e-6);
  // Centre (0, 0, 0); forward from wheel 2 to 0 is +z, side from wheel 1 to 0 is +x.
  EXPECT_NEAR(s.corner[0].z, 0.5f + 2, 1e-6);
  EXPECT_NEAR(s.corner[0].x, 1, 1e-6);
  EXPECT_NEAR(s.corner[2].z, 0.5f - 2, 1e-6);
  EXPECT_NEAR(s.corner[2].x, -1, 1e-6);
  // Three wheels down: the centre lies between them, not a quarter of their sum.
  place(3);
  s = car->ComputeSimpleShadow();
  ASSERT_TRUE(s.hasPlane);
  // Wheel 3 at (-1, 0, -1) is left out, so the centre moves to a third in x and z, and corner 0
  // comes to z = 0.333 + 0.5 + 2 = 2.833.
  const float cz = (1 + 1 - 1) / 3.0f, cx = (1 - 1 + 1) / 3.0f;
  EXPECT_NEAR(s.corner[0].z, cz + 2.5f, 1e-5);
  EXPECT_NEAR(s.corner[0].x, cx + 1, 1e-5);
  place(2);
  s = car->ComputeSimpleShadow();
  EXPECT_FALSE(s.hasPlane);
  EXPECT_EQ(s.corner[0].x, 0);
}

namespace {

// A driver figure: one bone with a skin of one vertex and four clips: steer (2 s), up, down
// and a spare.
DAnimObject MakeFigure() {
  DAnimObject o;
  o.skeleton = std::make_unique<DSkeleton>();
  auto* root = new DBone("root", nullptr);
  root->SetTrack(0);
  o.skeleton->SetRoot(root);
  o.skeleton->Prepare();
  o.skin = std::make_unique<DSkin>();
  o.skin->Allocate(1);
  o.skin->AddInfluence(0, root, 1);
  o.animation = std::make_unique<DAnimation>();
  const char* names[] = {"steer", "up", "down", "spare"};
  const float lengths[] = {2, 0.5f, 0.5f, 1};
  for (int i = 0; i < 4; i++) {
    auto* s = new DAnimSequence(names[i]);
    s->SetLength(lengths[i]);
    auto* t = new DAnimTrack();
    auto* k0 = new DAnimKey();
    auto* k1 = new DAnimKey();
    k1->time = lengths[i];
    // Each clip ends at its own x offset, from 1 for steer to 4 for spare.
    k1->translation = DVector3(static_cast<float>(i + 1), 0, 0);
    t->AddKey(k0);
    t->AddKey(k1);
    s->SetTrack(t, 0);
    o.animation->AddSequence(s);
  }
  return o;
}

// Nests inner under pilot.body.model.animation. The closing braces follow at once, so inner must
// end in a newline.
std::string FigureKeys(const std::string& inner) {
  return "pilot\n{\n  body\n  {\n    model\n    {\n      animation\n      {\n" + inner +
         "      }\n    }\n  }\n}\n";
}

}  // namespace

TEST_F(RCarPartsTest, DriverSteersWithTheWheel) {
  auto car = Load(FigureKeys("        steer_seq=0\n        steer_range=200\n") +
                  "gearbox\n{\n  gears=4\n}\n");
  DAnimObject figure = MakeFigure();
  RPilotAnimation pilot;
  ASSERT_TRUE(pilot.Load(car.get(), &figure, car->GetInfo()));
  EXPECT_EQ(pilot.GetFlags(), RPilotAnimation::STEER_CLIP);
  EXPECT_NEAR(pilot.GetSteerFactor(), 2 / (200 / 57.29577951308232f), 1e-4);
  EXPECT_NEAR(pilot.GetSteerFactor(), 0.573f, 1e-3);
  const float lock = car->GetSteeringWheel()->GetLock();
  for (int input : {0, 400, -1000}) {
    car->GetSteeringWheel()->SetInput(input);
    host.time += 16;
    pilot.Update();
    // Half the lock moves the clip's start to one end of the wheel's travel. With a lock of 9.42
    // rad the sum is 0.5 * 9.42 * 0.573 = 2.7 already when straight ahead, so inputs 0 and 400
    // stop at the clip's end of 2 s, and -1000 gives 0.
    const float clock = 0.5f * lock * pilot.GetSteerFactor() +
                        car->GetSteeringWheel()->GetModelAngle() * pilot.GetSteerFactor();
    EXPECT_NEAR(pilot.GetSteerEntry()->clock, std::fmin(2.0f, std::fmax(0.0f, clock)), 1e-5)
        << input;
  }
  // Steering range = lock: straight ahead is the clip's middle, full lock its ends.
  auto matched = Load(FigureKeys("        steer_seq=0\n        steer_range=540\n"));
  RPilotAnimation even;
  ASSERT_TRUE(even.Load(matched.get(), &figure, matched->GetInfo()));
  // The host's time stands still in this loop, yet the clock moves: it is set from the wheel's
  // angle. The factor is 2 / 9.42 = 0.212, so straight ahead gives 0.5 * 9.42 * 0.212 = 1 s.
  for (const auto& [input, clock] : {std::pair{0, 1.0f}, {1000, 2.0f}, {-1000, 0.0f}}) {
    matched->GetSteeringWheel()->SetInput(input);
    even.Update();
    EXPECT_NEAR(even.GetSteerEntry()->clock, clock, 1e-4) << input;
  }
  // A figure without skin is refused.
  DAnimObject bare = MakeFigure();
  bare.skin.reset();
  RPilotAnimation none;
  EXPECT_FALSE(none.Load(car.get(), &bare, car->GetInfo()));
}

TEST_F(RCarPartsTest, DriverShiftClipsByDirection) {
  auto car = Load(FigureKeys("        shiftmode=0\n        flip_up_seq=1\n        flip_down_seq=2\n"
                             "        shiftspeed_factor=-3\n") +
                  "gearbox\n{\n  gears=5\n  gear2\n  {\n    ratio=3\n  }\n  gear3\n  {\n"
                  "    ratio=2\n  }\n  gear4\n  {\n    ratio=1.5\n  }\n}\n");
  DAnimObject figure = MakeFigure();
  // Set before the figure loads, so that the first row is a change from 2 to 3.
  car->GetGearBox()->SetGear(2);
  RPilotAnimation pilot;
  ASSERT_TRUE(pilot.Load(car.get(), &figure, car->GetInfo()));
  EXPECT_EQ(pilot.GetFlags(), RPilotAnimation::SHIFT_CLIPS);  // no steering clip touched
  EXPECT_FLOAT_EQ(pilot.GetShiftSpeed(), 0.01f);
  struct Case {
    // The direction of the change picks the clip: going from 2 to 4 skips a gear and still plays
    // the up clip 1, while 3 to 2 plays the down clip 2.
    int gear, clip;
  } cases[] = {{3, 1}, {2, 2}, {4, 1}};
  for (const Case& c : cases) {
    car->GetGearBox()->SetGear(c.gear);
    host.time += 10;
    pilot.Update();
    EXPECT_EQ(pilot.GetLastShiftClip(), c.clip) << c.gear;
  }
  EXPECT_EQ(pilot.GetMixer()->GetEntryCount(), 3);
}
