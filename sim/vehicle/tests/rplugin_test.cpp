// A real physics plug-in, loaded from the car's plugins folder and stepped in place of the
// built-in physics.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cartestutil.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rphysicsplugin.h"

namespace {

TEST(RPluginTest, CarStepsThroughItsPlugin) {
  TempDir dir;
  cartest::WriteCar("default", cartest::kDefaultCar);
  std::string ini = cartest::FourWheelCar();
  ini.replace(ini.find("wheels=4"), 8, "wheels=4\n  physics=testphysics");
  cartest::WriteCar("pl", ini);
  cartest::MakeDirs("data/cars/pl/plugins");
  std::filesystem::copy_file(TOVIK_TEST_PHYSICS_PLUGIN, "data/cars/pl/plugins/testphysics.so");
  cartest::TestHost host;
  host.SetMainIni("ambex\n{\n  enable=1\n}\n");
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

TEST(RPluginTest, PluginWithoutStepIsInvalid) {
  // The loader of the core library reports the missing library; the plug-in stays invalid.
  RPhysicsPlugin missing("./no_such_plugin.so");
  EXPECT_FALSE(missing.IsValid());
  char text[RPhysicsPlugin::kErrorSize];
  EXPECT_FALSE(missing.GetError(text));
}

}  // namespace
