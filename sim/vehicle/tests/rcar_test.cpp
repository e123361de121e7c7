// Loading a car: the settings chain, the checks that refuse a car, the limits, every key handed
// to its part, and the static mass and loads.
#include "sim/vehicle/rcar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

using cartest::FourWheelCar;
using cartest::Messages;
using cartest::TestHost;
using cartest::WriteCar;

namespace {

class RCarLoadTest : public testing::Test {
 protected:
  TempDir dir;
  TestHost host;
  // Every test gets the default car, since it is the last link of the settings chain that the cars
  // under test fall back on.
  void SetUp() override { WriteCar("default", cartest::kDefaultCar); }
  std::string Replace(std::string s, const std::string& from, const std::string& to) {
    // Replaces the first match only. If the text is not found, find() gives npos and replace()
    // throws std::out_of_range, so a changed car template fails the test instead of silently
    // leaving the settings unmodified.
    s.replace(s.find(from), from.size(), to);
    return s;
  }
};

// The table brackets the oldest accepted version, 050b6. Versions are compared as strings, byte by
// byte: "1" passes because '1' is above '0', "050" fails because it is a mere prefix of 050b6, and
// "050c" passes because 'c' is above 'b'.
TEST_F(RCarLoadTest, VersionTable) {
  const struct {
    const char* version;
    bool loads;
  } cases[] = {{"050b6", true},
               {"050b7", true},
               {"051", true},
               {"1", true},
               {"050b5", false},
               {"050a9", false},
               {"049", false},
               {"050", false},
               {"", false},
               // Bytes, not letters: capitals rank below small letters.
               {"050B6", false},
               {"050B9", false},
               {"050c", true}};
  for (const auto& c : cases) {
    WriteCar("v", Replace(FourWheelCar(), "version=050b6", std::string("version=") + c.version));
    // A new capture for each case, so that counts do not add up across the table.
    Messages m;
    RCar car("v", 0, &host);
    EXPECT_EQ(car.Load(), c.loads) << c.version;
    EXPECT_EQ(m.Count("is incompatible with this Tovik version (car="), c.loads ? 0 : 1)
        << c.version;
  }
}

// The main ini's dev.note_ini_fallback has the car's settings log every key that only the
// default car gives.
TEST_F(RCarLoadTest, NoteIniFallbackLogsDefaultedKeys) {
  WriteCar("f", FourWheelCar());
  for (const bool on : {false, true}) {
    // The off case still writes a dev group, but with a different key, which must not turn the
    // notes on.
    host.SetMainIni(on ? "dev\n{\n  note_ini_fallback=1\n}\n" : "dev\n{\n  report_fallback=1\n}\n");
    // The log is removed before the car is made, so what is read back below was written by this
    // car alone.
    std::remove("QLOG.txt");
    RCar car("f", 0, &host);
    ASSERT_TRUE(car.Load());
    const std::string log = TempDir::ReadFile("QLOG.txt");
    // ai.grip_factor serves as the probe because FourWheelCar() leaves it to the default car.
    EXPECT_EQ(log.find("'ai.grip_factor' only found in fallback file.") != std::string::npos, on)
        << log;
  }
}

// The cases allow letters, digits and underscores, up to 32 characters; 33 is the first length
// refused. The last entry writes a pair of quotes into the file, which reads as an empty ID.
TEST_F(RCarLoadTest, IdCheck) {
  const struct {
    std::string id;
    bool loads;
  } cases[] = {{"good_ID_09", true},
               {std::string(32, 'a'), true},
               {std::string(33, 'a'), false},
               {"bad id", false},
               {"bad-id", false},
               {"\"\"", false}};
  for (const auto& c : cases) {
    WriteCar("i", Replace(FourWheelCar(), "id=test_car", "id=" + c.id));
    Messages m;
    RCar car("i", 0, &host);
    EXPECT_EQ(car.Load(), c.loads) << c.id;
    EXPECT_EQ(m.Count("Car 'Test Car' has bad ID ("), c.loads ? 0 : 1) << c.id;
  }
  EXPECT_TRUE(RCar::IsValidID("A"));
  EXPECT_FALSE(RCar::IsValidID(""));
}

TEST_F(RCarLoadTest, MissingCarIniFails) {
  Messages m;
  RCar car("nothere", 0, &host);
  // The ID can be asked for before Load() and holds a placeholder until a car.ini has supplied
  // one.
  EXPECT_STREQ(car.GetCarId(), "unknown_id");
  EXPECT_FALSE(car.Load());
  EXPECT_EQ(
      m.Count("Can't find car.ini for 'nothere' (file 'data/cars/nothere/car.ini' not found)"), 1);
}

// Each block makes a new car, because the setup is named before Load() and decides which file
// heads the chain. The values differ at each level (70 in the setup, 60 in car.ini), so the result
// shows which file answered.
TEST_F(RCarLoadTest, SetupOverridesCarIniWhichOverridesTheDefaultCar) {
  WriteCar("chain", FourWheelCar("ai\n{\n  max_velocity=60\n}\n"));
  cartest::MakeDirs("data/cars/chain/setup");
  TempDir::WriteFile("data/cars/chain/setup/race.ini",
                     "ai\n{\n  max_velocity=70\n}\ncar\n{\n  cg\n  {\n    y=0.3\n  }\n}\n");
  {
    RCar car("chain", 0, &host);
    ASSERT_TRUE(car.Load());
    EXPECT_FLOAT_EQ(car.GetAIMaxVelocity(), 60);   // car.ini
    EXPECT_FLOAT_EQ(car.GetAIGripFactor(), 0.8f);  // default car
    EXPECT_FLOAT_EQ(car.GetCG().y, 0.4f);
  }
  {
    RCar car("chain", 0, &host);
    car.SetSetupName("race.stp");  // the extension is replaced by .ini
    ASSERT_TRUE(car.Load());
    EXPECT_FLOAT_EQ(car.GetAIMaxVelocity(), 70);   // setup
    EXPECT_FLOAT_EQ(car.GetAIGripFactor(), 0.8f);  // default car through car.ini
    EXPECT_FLOAT_EQ(car.GetCG().y, 0.3f);
    EXPECT_EQ(car.GetWheelCount(), 4);  // car.ini through the setup
  }
  {
    // A setup that does not exist is no reason to refuse the car: loading goes on with car.ini at
    // the head of the chain.
    RCar car("chain", 0, &host);
    car.SetSetupName("missing");
    ASSERT_TRUE(car.Load());
    EXPECT_FLOAT_EQ(car.GetAIMaxVelocity(), 60);
  }
  // Keys no tree has take the car's own defaults.
  RCar car("chain", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_FLOAT_EQ(car.GetUndersteerCorrect(), 99999.0f);
  EXPECT_FLOAT_EQ(car.GetFFFactor(), 1.0f);
  EXPECT_FLOAT_EQ(car.GetAbsBrakingFactor(), 0.5f);
}

TEST_F(RCarLoadTest, ReferenceIniMakesASkinnedCopy) {
  WriteCar("base", FourWheelCar());
  cartest::MakeDirs("data/cars/skinned");
  TempDir::WriteFile("data/cars/skinned/reference.ini", "reference\n{\n  car=base\n  skin=3\n}\n");
  RCar car("skinned", 0, &host);
  // The reference is followed in the constructor, so directory and skin are already right before
  // Load(). The folder name stays that of the referring folder, while the car's name comes from
  // the base car.
  EXPECT_STREQ(car.GetCarDir(), "data/cars/base");
  EXPECT_EQ(car.GetSkin(), 3);
  ASSERT_TRUE(car.Load());
  EXPECT_STREQ(car.GetCarName(), "Test Car");
  EXPECT_STREQ(car.GetFolderName(), "skinned");
}

TEST_F(RCarLoadTest, FolderNamesFromOutsideAreOnePathComponent) {
  WriteCar("base", FourWheelCar());
  for (const char* bad : {"../base", "..", "a/b", "a\\b", ""}) {
    Messages m;
    RCar car(bad, 0, &host);
    EXPECT_FALSE(car.Load()) << bad;
    // One message in all, although both the constructor and Load() have run by now.
    EXPECT_EQ(m.Count("RCar: bad car folder name"), 1) << bad;
  }
  cartest::MakeDirs("data/cars/sneaky");
  TempDir::WriteFile("data/cars/sneaky/reference.ini",
                     "reference\n{\n  car=../../secret\n  skin=2\n}\n");
  // Load() is not called in this part: the constructor alone reads the reference and reports it.
  Messages m;
  RCar car("sneaky", 0, &host);
  EXPECT_STREQ(car.GetCarDir(), "data/cars/sneaky");
  // The refused reference is dropped as a whole. Its skin=2 is ignored together with the car name,
  // and the skin keeps its default of 1.
  EXPECT_EQ(car.GetSkin(), 1);
  EXPECT_EQ(m.Count("is not a car folder name; ignored"), 1);
}

// Most values in the car file differ from one another, so a key handed to the wrong part shows up
// as a wrong number. The links between the parts are checked by comparing pointers.
TEST_F(RCarLoadTest, KeysReachTheirParts) {
  // The ASL flag comes from the main ini, while the ABS flag comes from the car's own file; both
  // end up in the same flag word.
  host.SetMainIni("assist\n{\n  asl=1\n}\n");
  std::string ini = FourWheelCar(
      "abs\n{\n  enable=1\n  max_velocity_ratio=1.2\n  braking_factor=0.7\n}\n"
      "ai\n{\n  understeer_correct=5\n  oversteer_correct=6\n}\n"
      "handbrakes\n{\n  wheels=23\n}\n");
  ini =
      Replace(ini, "  max_torque=300\n",
              "  max_torque=300\n  shifting\n  {\n    blip_throttle=0.3\n    cut_throttle=0\n  }\n"
              "  autoclutch=1\n");
  WriteCar("keys", ini);
  RCar car("keys", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_FLOAT_EQ(car.GetBody()->GetMass(), 900);
  EXPECT_FLOAT_EQ(car.GetBody()->inertia.y, 1100);
  EXPECT_FLOAT_EQ(car.GetEngine()->GetMass(), 100);
  EXPECT_FLOAT_EQ(car.GetEngine()->GetInertia(), 0.15f);
  EXPECT_EQ(car.GetGearBox()->GetGearCount(), 2);
  car.GetGearBox()->SetGear(2);
  EXPECT_FLOAT_EQ(car.GetGearBox()->GetRatio(), 3.2f);
  EXPECT_FLOAT_EQ(car.GetDriveLine()->GetClutchMaxTorque(), 450);
  ASSERT_EQ(car.GetDifferentialCount(), 1);
  EXPECT_FLOAT_EQ(car.GetDifferential(0)->GetRatio(), 3.9f);
  EXPECT_EQ(car.GetDifferential(0)->GetWheel(0), car.GetWheel(2));
  EXPECT_EQ(car.GetDifferential(0)->GetWheel(1), car.GetWheel(3));
  // The link has to hold both ways: the differential knows its wheels, and each driven wheel knows
  // its differential.
  EXPECT_EQ(car.GetWheel(2)->GetDifferential(), car.GetDifferential(0));
  EXPECT_EQ(car.GetDifferential(0)->GetEngine(), car.GetEngine());
  EXPECT_FLOAT_EQ(car.GetSuspension(0)->position.z, 1.2f);
  EXPECT_FLOAT_EQ(car.GetSuspension(3)->position.x, -0.75f);
  EXPECT_FLOAT_EQ(car.GetSuspension(1)->k, 40000);
  EXPECT_FLOAT_EQ(car.GetWheel(1)->GetRadius(), 0.3f);
  EXPECT_TRUE(car.GetWheel(0)->IsSteering());
  EXPECT_FALSE(car.GetWheel(2)->IsSteering());
  // Files give angles in degrees and the car keeps radians: 540 / 57.29578 is about 9.42.
  EXPECT_NEAR(car.GetSteeringWheel()->GetLock(), 540 / 57.29578f, 1e-5);
  // The ratio is the steering wheel's lock over the road wheel's lock, 540 / 30 = 18.
  EXPECT_NEAR(car.GetSteeringWheel()->GetRatio(), 540.0f / 30.0f, 1e-3);
  // The drive-line tree: engine, gearbox, differential, the two rear wheels.
  EXPECT_EQ(car.GetDriveLine()->GetRoot(), car.GetEngine());
  EXPECT_EQ(car.GetEngine()->GetChild(0), car.GetGearBox());
  EXPECT_EQ(car.GetGearBox()->GetChild(0), car.GetDifferential(0));
  EXPECT_EQ(car.GetDifferential(0)->GetChild(1), car.GetWheel(3));
  EXPECT_EQ(car.GetDriveLine()->GetDifferentialCount(), 1);
  // handbrakes.wheels "23".
  EXPECT_FALSE(car.GetWheel(1)->IsHandbrakeWheel());
  EXPECT_TRUE(car.GetWheel(2)->IsHandbrakeWheel());
  EXPECT_TRUE(car.GetWheel(3)->IsHandbrakeWheel());
  // Flags from car.ini and the main ini.
  const unsigned f = car.GetFlags();
  EXPECT_TRUE(f & RCar::ABS_ON);
  EXPECT_TRUE(f & RCar::ASL_ON);
  EXPECT_TRUE(f & RCar::BLIP_THROTTLE);
  // cut_throttle is present with the value 0, so a key's presence is not enough to set its flag.
  EXPECT_FALSE(f & RCar::CUT_THROTTLE);
  EXPECT_TRUE(f & RCar::AUTO_CLUTCH);
  EXPECT_FLOAT_EQ(car.GetBlipThrottle(), 0.3f);
  EXPECT_FLOAT_EQ(car.GetAbsBrakingFactor(), 0.7f);
  EXPECT_FLOAT_EQ(car.GetUndersteerCorrect(), 5);
  EXPECT_FLOAT_EQ(car.GetOversteerCorrect(), 6);
  EXPECT_EQ(car.GetLoadSerial(), 1);
}

// Index 4 is the first one past a four-wheeled car, whose wheels are 0 to 3. It is skipped and the
// car still loads.
TEST_F(RCarLoadTest, HandbrakeWheelIndexOutsideTheCarMarksNothing) {
  WriteCar("hb", FourWheelCar("handbrakes\n{\n  wheels=4\n}\n"));
  RCar car("hb", 0, &host);
  ASSERT_TRUE(car.Load());
  for (int i = 0; i < 4; i++)
    EXPECT_FALSE(car.GetWheel(i)->IsHandbrakeWheel()) << i;
}

TEST_F(RCarLoadTest, Limits) {
  const struct {
    // This text replaces the wheels line inside the car group. The entries with wings close that
    // group and open aero, which is then closed by the brace that used to end car.
    const char* extra;
    // Too many wheels are cut to the maximum of 8, whereas a count of zero or less falls back to
    // 4. Text that is no number, such as nan, counts as 0 and takes the same path.
    int wheels, wings;
    const char* message;
  } cases[] = {
      {"  wheels=9\n", 8, 0, "RCar: wheels=9, but max=8"},
      // A car without wheels would fall through the world.
      {"  wheels=0\n", 4, 0, "car.wheels (0)"},
      {"  wheels=-5\n", 4, 0, "car.wheels (-5)"},
      {"  wheels=nan\n", 4, 0, "car.wheels (0)"},
      {"  wheels=4\n}\naero\n{\n  wings=11\n", 4, 10, "RCar: too many wings defined (11, max=10)"},
      {"  wheels=4\n}\naero\n{\n  wings=10\n", 4, 10, nullptr},
  };
  for (const auto& c : cases) {
    WriteCar("lim", Replace(FourWheelCar(), "  wheels=4\n", c.extra));
    Messages m;
    RCar car("lim", 0, &host);
    ASSERT_TRUE(car.Load()) << c.extra;
    EXPECT_EQ(car.GetWheelCount(), c.wheels) << c.extra;
    EXPECT_EQ(car.GetWingCount(), c.wings) << c.extra;
    // No message is expected for exactly 10 wings: the limit itself is allowed, and 11 is the
    // first count cut back.
    if (c.message) {
      EXPECT_EQ(m.Count(c.message), 1) << c.extra;
    }
  }
}

// Counts and sizes a car file cannot sensibly hold are refused with the file and key named: a
// bar count that would loop for ever, wheels without size.
TEST_F(RCarLoadTest, HostileCountsAndSizesAreRefused) {
  // The two counts fail at different stages. 2000000000 still fits a 32-bit int and is caught by
  // the range check; 99999999999 does not fit and is reported before any range applies.
  const struct {
    const char* extra;
    const char* message;
  } cases[] = {
      {"antirollbar\n{\n  count=2000000000\n}\n",
       "QInfo(data/cars/h/car.ini): 'antirollbar.count' (2000000000) is outside 0..8; using 0"},
      {"antirollbar\n{\n  count=99999999999\n}\n",
       "'antirollbar.count' (99999999999) does not fit"},
  };
  for (const auto& c : cases) {
    WriteCar("h", FourWheelCar(c.extra));
    Messages m;
    RCar car("h", 0, &host);
    ASSERT_TRUE(car.Load()) << c.extra;
    EXPECT_EQ(m.Count(c.message), 1) << c.extra;
  }
  // Replace() changes the first radius only, which is wheel 0's. Wheel 1 keeps its 0.3, and the
  // substitute 0.25 differs from it, so the two cannot be confused.
  WriteCar("r", Replace(FourWheelCar(), "radius=0.3", "radius=0"));
  Messages m;
  RCar car("r", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(m.Count("'wheel0.radius' (0) is outside 0.01..5; using 0.25"), 1);
  EXPECT_FLOAT_EQ(car.GetWheel(0)->GetRadius(), 0.25f);
  EXPECT_FLOAT_EQ(car.GetWheel(1)->GetRadius(), 0.3f);
}

TEST_F(RCarLoadTest, AntiRollBarWithBadIndicesIsIgnoredWithOneMessage) {
  WriteCar("arb",
           FourWheelCar("antirollbar\n{\n  count=3\n  arb0\n  {\n    susp_left=-1\n    "
                        "susp_right=9\n    k=5000\n  }\n"
                        "  arb1\n  {\n    susp_left=2\n    susp_right=4\n    k=5000\n  }\n"
                        "  arb2\n  {\n    susp_left=0\n    susp_right=1\n    k=8000\n  }\n}\n"));
  Messages m;
  RCar car("arb", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(m.Count("Out of range left suspension (-1) in antirollbar 0; arb ignored"), 1);
  // Both ends of bar 0 are bad, but checking stops at the left one, so the right end is not
  // reported.
  EXPECT_EQ(m.Count("Out of range right suspension (9) in antirollbar 0"), 0);
  EXPECT_EQ(m.Count("Out of range right suspension (4) in antirollbar 1; arb ignored"), 1);
  // Bar 1 has a valid left end, 2, and a bad right end, 4. Both indices must be checked before
  // anything is linked, or suspension 2 would be left with half a bar.
  EXPECT_EQ(car.GetSuspension(2)->GetAntiRollPartner(), nullptr);
  EXPECT_EQ(car.GetSuspension(0)->GetAntiRollPartner(), car.GetSuspension(1));
  EXPECT_EQ(car.GetSuspension(1)->GetAntiRollPartner(), car.GetSuspension(0));
  // The rate is stored on both ends of the bar; the right one is looked at here.
  EXPECT_FLOAT_EQ(car.GetSuspension(1)->arbRate, 8000);
}

TEST_F(RCarLoadTest, MassAndStaticLoads) {
  WriteCar("mass", FourWheelCar());
  RCar car("mass", 0, &host);
  ASSERT_TRUE(car.Load());
  const float g = 9.80665f;
  EXPECT_FLOAT_EQ(car.GetMass(), 900 + 100 + 4 * 20);
  EXPECT_FLOAT_EQ(car.GetMassWithoutWheels(), 1000);
  EXPECT_FLOAT_EQ(car.GetWheelBase(), 2.5f);
  EXPECT_FLOAT_EQ(car.GetTrackWidth(), 1.5f);
  // The lever rule about the rear axle: the front wheels are 1.2 m ahead of the centre of gravity
  // and the rear ones 1.3 m behind it, so the front carries 1.3 / 2.5 of the 1000 kg plus its own
  // two wheels, 5099.5 + 392.3 = 5491.7 N. With the rear's 5099.5 N this adds up to the weight of
  // the whole 1080 kg.
  EXPECT_NEAR(car.GetStaticLoadFront(), g * 1000 * 1.3f / 2.5f + 2 * g * 20, 0.01);
  EXPECT_NEAR(car.GetStaticLoadRear(), g * 1000 * 1.2f / 2.5f + 2 * g * 20, 0.01);
  EXPECT_FLOAT_EQ(car.GetBody()->totalMass, 1080);
  // Moving the centre of gravity forward shifts weight to the front.
  car.SetCG(DVector3(0, 0.4f, 0.2f));
  // With the centre 0.2 m further forward the rear arm is 1.5 m, which gives 5884.0 + 392.3 =
  // 6276.3 N. SetCG() must work the loads out again by itself, as there is no second Load().
  EXPECT_NEAR(car.GetStaticLoadFront(), g * 1000 * 1.5f / 2.5f + 2 * g * 20, 0.01);
}

TEST_F(RCarLoadTest, ThreeOrFiveWheelsKeepZeroStaticLoads) {
  for (int n : {3, 5}) {
    std::string ini = Replace(FourWheelCar(), "wheels=4", "wheels=" + std::to_string(n));
    // The fifth wheel's groups are written for both counts. The three-wheeled car must ignore
    // them, which its mass of 1060 shows; the five-wheeled one weighs 1105.
    ini += "susp4\n{\n  x=0\n  z=-2\n}\nwheel4\n{\n  mass=25\n}\n";
    WriteCar("odd", ini);
    Messages m;
    RCar car("odd", 0, &host);
    ASSERT_TRUE(car.Load());
    EXPECT_EQ(car.GetWheelCount(), n);
    EXPECT_FLOAT_EQ(car.GetMass(), n == 3 ? 1000 + 3 * 20 : 1000 + 4 * 20 + 25);
    EXPECT_EQ(car.GetStaticLoadFront(), 0);
    EXPECT_EQ(car.GetStaticLoadRear(), 0);
    EXPECT_EQ(m.Count("Static properties of car (front/rear weight distr.) not supported"), 1);
  }
}

TEST_F(RCarLoadTest, DifferentialOutputOutsideTheCarIsReported) {
  WriteCar("diff", Replace(FourWheelCar(), "output1=3", "output1=7"));
  Messages m;
  RCar car("diff", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(m.Count("Differential bad wheel index (7, max 4)"), 1);
  // The bad output stays null while the differential itself is kept, so code that walks the
  // outputs has to expect a null wheel.
  EXPECT_EQ(car.GetDifferential(0)->GetWheel(1), nullptr);
  EXPECT_EQ(car.GetDifferentialCount(), 1);
}

TEST_F(RCarLoadTest, FourthDifferentialIsRefused) {
  WriteCar("d", FourWheelCar());
  RCar car("d", 0, &host);
  ASSERT_TRUE(car.Load());
  // The loaded car already has one differential, so these two fill it up to the maximum of three.
  car.AddDifferential(car.CreateDifferential());
  car.AddDifferential(car.CreateDifferential());
  // Capturing starts after the allowed additions, so the message counted belongs to the fourth
  // differential.
  Messages m;
  car.AddDifferential(car.CreateDifferential());
  EXPECT_EQ(m.Count("RCar::AddDifferential(); maximum (3) exceeded"), 1);
  EXPECT_EQ(car.GetDifferentialCount(), 3);
}

TEST_F(RCarLoadTest, WheelKeyMessages) {
  // Three settings of wheel 0 are upset at once, and each must be reported on its own without
  // stopping the load.
  std::string ini = Replace(FourWheelCar(), "wheel0\n{\n  radius=0.3\n",
                            "wheel0\n{\n  radius=0.3\n  ackerman=-1\n  x=0.1\n");
  ini = Replace(ini, "lock=30", "lock=-35");
  WriteCar("wk", ini);
  Messages m;
  RCar car("wk", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(m.Count("Wheel 0 has lock<0; not allowed; setting it to 35.00"), 1);
  EXPECT_EQ(m.Count("Wheel 0 has ackermanFactor<0, is this intended? Normally it's >1"), 1);
  EXPECT_EQ(m.Count("Wheel 0 has x offset; use wheel0.model.offset.x instead! Resetting to 0."), 1);
  EXPECT_EQ(m.Count("(wheel offsets don't add to trackwidths)"), 1);
  // The negative lock is not replaced by a default: its sign is dropped, so -35 becomes 35
  // degrees, about 0.611 radians.
  EXPECT_NEAR(car.GetWheel(0)->GetLock(), 35 / 57.29578f, 1e-6);
  EXPECT_EQ(car.GetWheel(0)->offset.x, 0);
}

TEST_F(RCarLoadTest, PhysicsPluginIsOnlyTakenFromTheProgramsPluginFolder) {
  host.SetMainIni("ambex\n{\n  enable=1\n}\n");
  const struct {
    const char* name;
    // A name with a path in it is refused as written, so its message shows the raw name. A plain
    // name is first built into a path under data/plugins/physics with .so added, and that path is
    // what the message shows.
    const char* message;
  } cases[] = {
      {"../../evil", "attempted to load bad physics dll (../../evil); disabled"},
      {"sub/evil", "attempted to load bad physics dll (sub/evil); disabled"},
      {"missing", "attempted to load bad physics dll (data/plugins/physics/missing.so); disabled"},
  };
  for (const auto& c : cases) {
    WriteCar("pl",
             Replace(FourWheelCar(), "wheels=4", std::string("wheels=4\n  physics=") + c.name));
    Messages m;
    RCar car("pl", 0, &host);
    // A refused plugin does not refuse the car: it loads and runs without one.
    ASSERT_TRUE(car.Load()) << c.name;
    EXPECT_EQ(m.Count(c.message), 1) << c.name;
    EXPECT_EQ(car.GetPhysicsPlugin(), nullptr);
  }
  // A file that is no shared library is refused the same way.
  cartest::MakeDirs("data/plugins/physics");
  // This file exists at the right place, so the name and path pass and it is opening it as a
  // library that fails.
  TempDir::WriteFile("data/plugins/physics/fake.so", "not a library");
  WriteCar("pl", Replace(FourWheelCar(), "wheels=4", "wheels=4\n  physics=fake"));
  Messages m;
  RCar car("pl", 0, &host);
  ASSERT_TRUE(car.Load());
  EXPECT_EQ(car.GetPhysicsPlugin(), nullptr);
  EXPECT_EQ(m.Count("attempted to load bad physics dll (data/plugins/physics/fake.so); disabled"),
            1);
}

TEST_F(RCarLoadTest, ReloadKeepsTheNetworkIdentity) {
  WriteCar("rl", FourWheelCar());
  RCar car("rl", 0, &host);
  ASSERT_TRUE(car.Load());
  car.clientId = 4;
  car.networkId = 9;
  // Reload() reads the car again in the same object: the load serial goes from 1 to 2, while the
  // two IDs set from outside must survive.
  car.Reload(nullptr);
  EXPECT_EQ(car.clientId, 4);
  EXPECT_EQ(car.networkId, 9);
  EXPECT_EQ(car.GetWheelCount(), 4);
  EXPECT_EQ(car.GetLoadSerial(), 2);
}

}  // namespace
