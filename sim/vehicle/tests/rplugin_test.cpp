// A real physics plug-in, loaded from the car's plugins folder and stepped in place of the
// built-in physics.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cartestutil.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rphysicsplugin.h"

namespace {

// The car "pl" of the working folder, driven by the test plug-in, and a main ini that enables
// physics plug-ins.
void WritePluginCar(cartest::TestHost* host) {
  cartest::WriteCar("default", cartest::kDefaultCar);
  std::string ini = cartest::FourWheelCar();
  ini.replace(ini.find("wheels=4"), 8, "wheels=4\n  physics=testphysics");
  cartest::WriteCar("pl", ini);
  cartest::MakeDirs("data/cars/pl/plugins");
  std::filesystem::copy_file(TOVIK_TEST_PHYSICS_PLUGIN, "data/cars/pl/plugins/testphysics.so");
  host->SetMainIni("ambex\n{\n  enable=1\n}\n");
}

TEST(RPluginTest, CarStepsThroughItsPlugin) {
  TempDir dir;
  cartest::TestHost host;
  WritePluginCar(&host);
  RCar car("pl", 0, &host);
  ASSERT_TRUE(car.Load());
  ASSERT_NE(car.GetPhysicsPlugin(), nullptr);

  std::vector<std::string> console;
  static std::vector<std::string>* sink;
  sink = &console;
  QDbgHandler prev = qmsg_set_handler([](const char* t) { sink->push_back(t); });
  cartest::Messages m;
  car.Step();
  car.Step();
  qmsg_set_handler(prev);
  // Its longitudinal axis is the car's z; its second gear is gear index 3.
  EXPECT_FLOAT_EQ(car.GetBody()->position.z, 2);
  EXPECT_EQ(car.GetGearBox()->GetGear(), 3);
  EXPECT_FLOAT_EQ(car.GetEngine()->GetRotationalVelocity(), 300);
  // Both texts of each step arrive whole and terminated.
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(console[0], "Phyplugin says: " + std::string(3000, 'e') + "\n");
  EXPECT_EQ(console[1], "Phyplugin says: short message\n");
  EXPECT_EQ(m.Count("Embex/DLL plugin says: short message"), 2);
}

// The pose the plug-in gives is the pose the physics kit collides: a box placed where the
// plug-in moved the car is pushed out of the car's body.
TEST(RPluginTest, ThePluginMovesTheCarsCollisionBody) {
  TempDir dir;
  PNewtonWorld world;
  cartest::TestHost host;
  WritePluginCar(&host);
  cartest::Messages m;
  RCar car("pl", 0, &host);
  ASSERT_TRUE(car.Load());
  for (int i = 0; i < 5; i++) {
    car.Step();
    world.Update(0.001f);
    car.PostStep();
  }
  const DVector3 at = car.GetBody()->position;
  ASSERT_GT(at.z, 4.5f);  // a metre a step along the car's z
  const float* kit = car.GetBody()->GetKitMatrix();
  EXPECT_NEAR(kit[14], at.z, 1e-4);

  PRigidBody box(&world);
  box.SetMass(10, 1, 1, 1);
  box.CreateBox(DVector3(0.5f, 0.5f, 0.5f), nullptr);
  box.SetPosition(at + DVector3(0.6f, 0, 0));  // 15 cm into the car's 1 m wide box
  for (int i = 0; i < 20; i++) {
    box.ClearForces();
    world.Update(0.001f);
    box.Sync(0.001f);
  }
  // Pushed clear of the car's side (the kit removes the overlap without a bounce).
  EXPECT_GT(box.position.x, at.x + 0.74f);
  EXPECT_GT(world.GetContactCount(), 0);
}

TEST(RPluginTest, PluginWithoutStepIsInvalid) {
  // The loader of the core library reports the missing library; the plug-in stays invalid.
  RPhysicsPlugin missing("./no_such_plugin.so");
  EXPECT_FALSE(missing.IsValid());
  char text[RPhysicsPlugin::kErrorSize];
  EXPECT_FALSE(missing.GetError(text));
}

}  // namespace
