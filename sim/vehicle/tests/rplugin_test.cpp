// A real physics plug-in, loaded from the program's plug-in folder and stepped in place of the
// built-in physics; plug-ins in a car's folder, old ones and ones without Step are refused.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cartestutil.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "sim/vehicle/rambexinterface.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcarphysicsinput.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcarphysicsoutput.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rpartialphysics.h"
#include "sim/vehicle/rphysicsplugin.h"
#include "sim/vehicle/rplugin.h"
#include "testsupport/warningcapture.h"

namespace {

// The car "pl" of the working folder, driven by the test plug-in, and a main ini that enables
// physics plug-ins.
void WritePluginCar(cartest::TestHost* host) {
  cartest::WriteCar("default", cartest::kDefaultCar);
  std::string ini = cartest::FourWheelCar();
  ini.replace(ini.find("wheels=4"), 8, "wheels=4\n  physics=testphysics");
  cartest::WriteCar("pl", ini);
  cartest::MakeDirs("data/plugins/physics");
  std::filesystem::copy_file(TOVIK_TEST_PHYSICS_PLUGIN, "data/plugins/physics/testphysics.so");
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

TEST(RPluginTest, PluginsOnlyFromTheProgramsFolderAndOnlyWhenCurrent) {
  TempDir dir;
  cartest::TestHost host;
  WritePluginCar(&host);
  // The same plug-in in the car's own folder only: refused, the car keeps its own physics.
  std::filesystem::remove("data/plugins/physics/testphysics.so");
  cartest::MakeDirs("data/cars/pl/plugins");
  std::filesystem::copy_file(TOVIK_TEST_PHYSICS_PLUGIN, "data/cars/pl/plugins/testphysics.so");
  {
    cartest::Messages m;
    RCar car("pl", 0, &host);
    ASSERT_TRUE(car.Load());
    EXPECT_EQ(car.GetPhysicsPlugin(), nullptr);
    EXPECT_EQ(m.Count("lies in the car's own folder; plug-ins load only from data/plugins/physics"), 1);
  }
  cartest::Messages m;
  RPhysicsPlugin old(TOVIK_TEST_PHYSICS_OLD);
  EXPECT_FALSE(old.IsValid());
  EXPECT_TRUE(old.GetFlags() & RPhysicsPlugin::REFUSED);
  EXPECT_EQ(m.Count("plugin version (100) older than required (200)"), 1);
  RPhysicsPlugin noStep(TOVIK_TEST_PHYSICS_NOSTEP);
  EXPECT_FALSE(noStep.IsValid());
  EXPECT_EQ(m.Count("no Step() function found (fatal - plugin refused)"), 1);
  RPhysicsPlugin missing("data/plugins/physics/none.so");
  EXPECT_FALSE(missing.IsValid());
  EXPECT_EQ(m.Count("RPlugin: can't open 'data/plugins/physics/none.so'"), 1);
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

namespace {

// The input record as the link lays it out, the gear mapping, the axes and the NaN check.
struct LinkHost : cartest::TestHost {
  bool GetControlValue(int index, float* value) const override {
    const float values[] = {0.75f, 0.25f, 0.6f, 0.3f, 1.0f, 0.0f, 0.2f, 0.9f};
    if (index >= 0 && index < 8) {
      *value = values[index];
      return true;
    }
    if (index == 27) {
      *value = 0.25f;
      return true;
    }
    return false;
  }
  void Print(const char* text) override { printed += text; }
  std::string printed;
};

template <class T>
T At(const RCarPhysicsInput& in, int offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&in) + offset, sizeof v);
  return v;
}

TEST(RPluginGroupTest, AddFindAndRemoveByNameUpToFifty) {
  WarningCapture warnings;
  RPluginGroup group("motion");
  EXPECT_EQ(group.Find("p0"), nullptr) << "an empty group";
  std::vector<std::unique_ptr<RPlugin>> plugins;
  for (int i = 0; i <= RPluginGroup::kMaxPlugins; i++)
    plugins.push_back(std::make_unique<RPlugin>(("p" + std::to_string(i)).c_str()));
  for (int i = 0; i < RPluginGroup::kMaxPlugins; i++)
    ASSERT_TRUE(group.Add(plugins[i].get())) << i;
  EXPECT_FALSE(group.Add(plugins.back().get()));
  EXPECT_EQ(warnings.Count("RPluginGroup motion: out of plugin space (max=50)"), 1);
  EXPECT_EQ(group.Find("p7"), plugins[7].get());
  EXPECT_EQ(group.Find("p50"), nullptr);
  EXPECT_EQ(group.Find("P7"), nullptr) << "names compare exactly";
  EXPECT_TRUE(group.Remove(plugins[7].get()));
  EXPECT_FALSE(group.Remove(plugins[7].get()));
  EXPECT_EQ(group.Find("p7"), nullptr);
  EXPECT_EQ(group.GetCount(), 49);
  EXPECT_EQ(group.GetPlugin(7), plugins[8].get()) << "the rest keep their order";
  EXPECT_TRUE(group.Add(plugins.back().get())) << "room again";
}

TEST(RPluginGroupTest, LoadChecksTheVersionAndTheType) {
  WarningCapture warnings;
  RPlugin current("current");
  EXPECT_TRUE(current.Load(TOVIK_TEST_PHYSICS_PLUGIN));
  EXPECT_NE(current.GetProc("Version"), nullptr);
  EXPECT_EQ(current.GetProc("NoSuchExport"), nullptr);
  EXPECT_FALSE(current.IsType("physics")) << "it exports no Type";
  current.Unload();
  EXPECT_FALSE(current.IsLoaded());
  RPlugin old("old");
  EXPECT_FALSE(old.Load(TOVIK_TEST_PHYSICS_OLD));
  EXPECT_TRUE(old.GetFlags() & RPlugin::REFUSED);
  EXPECT_EQ(warnings.Count("RPlugin [old]: plugin version (100) older than required (200)"), 1);
  RPlugin missing("missing");
  EXPECT_FALSE(missing.Load("/nonexistent/plugin.so"));
  EXPECT_EQ(warnings.Count("RPlugin: can't open '/nonexistent/plugin.so'"), 1);
}

TEST(RAmbexInterfaceTest, InputOffsetsGearsAxesAndNaN) {
  TempDir dir;
  LinkHost host;
  WritePluginCar(&host);
  host.time = 1234;
  RCar car("pl", 0, &host);
  ASSERT_TRUE(car.Load());
  car.Warp(DVector3(1, 2, 3), DVector3(1, 2, 4));
  RAmbexInterface link(&car);
  RCarPhysicsInput in;
  std::memset(&in, 0xab, sizeof in);
  link.FillInput(&in);
  EXPECT_FLOAT_EQ(in.dt, 0.001f);
  EXPECT_EQ(in.time, 1234);
  // The placement as the car keeps it from Warp: position, then the quaternion w, x, y, z.
  EXPECT_FLOAT_EQ(At<float>(in, 8), static_cast<float>(car.GetWarpPosition().x));
  EXPECT_FLOAT_EQ(At<float>(in, 12), static_cast<float>(car.GetWarpPosition().y));
  EXPECT_FLOAT_EQ(At<float>(in, 16), static_cast<float>(car.GetWarpPosition().z));
  EXPECT_FLOAT_EQ(At<float>(in, 20), static_cast<float>(car.GetWarpOrientation().w));
  const float lock = car.GetSteeringWheel()->GetLock();
  EXPECT_FLOAT_EQ(At<float>(in, 68), lock * 0.5f * (0.75f - 0.25f));
  EXPECT_FLOAT_EQ(At<float>(in, 72), 0.6f);
  EXPECT_FLOAT_EQ(At<float>(in, 76), 0.3f);
  EXPECT_FLOAT_EQ(At<float>(in, 80), 0.2f);
  EXPECT_FLOAT_EQ(At<float>(in, 84), 0.9f);
  EXPECT_EQ(At<unsigned char>(in, 88), 0) << "shift down";
  EXPECT_EQ(At<unsigned char>(in, 89), 1) << "shift up";
  for (int b = 100; b < 128; b++)
    EXPECT_EQ(At<unsigned char>(in, b), 0) << b;
  EXPECT_FLOAT_EQ(At<float>(in, 168), -0.5f);
  EXPECT_FLOAT_EQ(At<float>(in, 172 + 16), car.GetWheel(0)->GetPenetration());
  EXPECT_FLOAT_EQ(At<float>(in, 172 + 20 + 4), static_cast<float>(car.GetWheel(1)->contactCar.x));
  // Bytes the record does not name are left as they were.
  EXPECT_EQ(At<unsigned char>(in, 90), 0xab);
  EXPECT_EQ(At<unsigned char>(in, 40), 0xab);

  struct Gear {
    int plugin;
    int car;
  } gears[] = {{-1, 1}, {0, 0}, {3, 4}, {12, 10}};
  for (const Gear& g : gears) {
    RCarPhysicsOutput out{};
    out.gear = g.plugin;
    out.pos[0] = 1;
    out.pos[1] = 2;
    out.pos[2] = 3;
    ASSERT_TRUE(link.ConvertOutput(&out));
    EXPECT_EQ(out.gear, g.car) << g.plugin;
    EXPECT_FLOAT_EQ(out.pos[0], 2);
    EXPECT_FLOAT_EQ(out.pos[1], 3);
    EXPECT_FLOAT_EQ(out.pos[2], 1);
  }
  cartest::Messages m;
  RCarPhysicsOutput bad{};
  bad.wheel[2][1] = std::nanf("");
  bad.gear = 3;
  EXPECT_FALSE(link.ConvertOutput(&bad));
  EXPECT_EQ(bad.gear, 3) << "left unconverted";
  EXPECT_EQ(m.Count("Ambex: DLL produces NaN output"), 1);
  EXPECT_NE(host.printed.find("Ambex: DLL produces NaN output\n"), std::string::npos);
  link.PrintInput(in);
  EXPECT_NE(host.printed.find("IPhy in: t=1234, thr=0.60, brk=0.30, hbrk=0.90, cltch=0.20"),
            std::string::npos);
  EXPECT_NE(host.printed.find(" sideLoad=-0.50, shiftDown=0, shiftUp=1\n"), std::string::npos);
}

}  // namespace

namespace {

struct PartialHost : cartest::TestHost {
  void Print(const char* text) override { printed += text; }
  int GetOpponents(const RCar*, Opponent* out, int max) const override {
    int n = 0;
    for (; n < static_cast<int>(others.size()) && n < max; n++)
      out[n] = others[static_cast<size_t>(n)];
    return n;
  }
  std::string printed;
  std::vector<Opponent> others;
};

// A car with the partial plug-in for its engine and aerodynamics; the main ini sets
// pambex.enable as given.
void WritePartialCar(PartialHost* host, bool enable, bool aero = true) {
  cartest::WriteCar("default", cartest::kDefaultCar);
  std::string ini = cartest::FourWheelCar();
  ini += std::string("partialphysics\n{\n  model=testpartial\n  engine=1\n  aero=") +
         (aero ? "1" : "0") + "\n}\n";
  cartest::WriteCar("pp", ini);
  cartest::MakeDirs("data/plugins/physics");
  // Never over a copy that is loaded already: that would change mapped code.
  if (!std::filesystem::exists("data/plugins/physics/testpartial.so"))
    std::filesystem::copy_file(TOVIK_TEST_PARTIAL_PLUGIN, "data/plugins/physics/testpartial.so");
  host->SetMainIni(enable ? "pambex\n{\n  enable=1\n  debug_input=1\n}\n" : "pambex\n{\n  enable=0\n}\n");
}

// What the test plug-in saw of the opponents in its last car state (-1 before any).
int LastOpponents(int* first) {
  void* lib = dlopen("data/plugins/physics/testpartial.so", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return -2;
  auto fn = reinterpret_cast<int (*)(int*)>(dlsym(lib, "TestLastOpponents"));
  const int n = fn ? fn(first) : -3;
  dlclose(lib);
  return n;
}

TEST(RPartialPhysicsTest, TakesOverEngineAndAeroWhileTheRestOfTheStepRuns) {
  TempDir dir;
  {
    PartialHost off;
    WritePartialCar(&off, false);
    RCar car("pp", 0, &off);
    ASSERT_TRUE(car.Load());
    EXPECT_EQ(car.GetPartialPhysics(), nullptr) << "pambex.enable=0 loads nothing";
  }
  PartialHost host;
  WritePartialCar(&host, true);
  RCar car("pp", 0, &host);
  ASSERT_TRUE(car.Load());
  ASSERT_NE(car.GetPartialPhysics(), nullptr);
  EXPECT_EQ(car.GetPartialPhysics()->GetFlags() & 3, 3);
  car.GetEngine()->SetEngineFlag(REngine::STALLED, false);
  car.GetEngine()->SetRPM(3000);
  RCarControls controls;
  controls.throttle = 0.5f;
  car.SetControls(controls);
  cartest::Messages m;
  car.Step();
  car.PostStep();
  // The engine's torque is the plug-in's; the built-in step ran for the rest (the wheels).
  EXPECT_FLOAT_EQ(car.GetEngine()->GetTorque(), 123.0f);
  EXPECT_NE(host.printed.find("DLL: partial step\n"), std::string::npos);
  // The plug-in's upward aero force: 1000 N more on the body than the same car without it.
  PartialHost plain;
  WritePartialCar(&plain, true, false);
  RCar without("pp", 0, &plain);
  ASSERT_TRUE(without.Load());
  without.GetEngine()->SetEngineFlag(REngine::STALLED, false);
  without.GetEngine()->SetRPM(3000);
  without.SetControls(controls);
  without.Step();
  without.PostStep();
  EXPECT_NEAR(car.GetBody()->force.y - without.GetBody()->force.y, 1000.0f, 1.0f);
  // Alone in the race: no opponents, and the car state's print says so.
  int first = -1;
  EXPECT_EQ(LastOpponents(&first), 0);
  EXPECT_NE(host.printed.find("No opponents.\n"), std::string::npos) << host.printed;
  EXPECT_NE(host.printed.find("carIndex=0, name="), std::string::npos) << host.printed;
  EXPECT_NE(host.printed.find("suspHgt vs cgHgt: "), std::string::npos) << host.printed;
}

TEST(RPartialPhysicsTest, TheCarStateCarriesTheOpponents) {
  TempDir dir;
  PartialHost host;
  WritePartialCar(&host, true);
  for (int i = 0; i < 12; i++) {
    RCarHost::Opponent o;
    o.index = 5 + i;
    o.flags = i == 0 ? 1 : 2;
    o.lon = 100.0f + static_cast<float>(i);
    host.others.push_back(o);
  }
  RCar car("pp", 0, &host);
  ASSERT_TRUE(car.Load());
  car.Step();
  int first = -1;
  EXPECT_EQ(LastOpponents(&first), 10) << "at most ten";
  EXPECT_EQ(first, 5);
  EXPECT_NE(host.printed.find("Op0: #5, lon 100.00, lat 0.00, AI=1, NW=0\n"), std::string::npos)
      << host.printed;
  EXPECT_NE(host.printed.find("Op9: #14, lon 109.00, lat 0.00, AI=0, NW=1\n"), std::string::npos);
  EXPECT_EQ(host.printed.find("Op10:"), std::string::npos);
  EXPECT_EQ(host.printed.find("No opponents."), std::string::npos);
}

}  // namespace
