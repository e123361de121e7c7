// Car-part models: a file shared by two parts is scaled and moved once, a zero scale warns, a
// point out of range falls back to wheel 0, a .anim beside the file without bones leaves a
// plain model, and the placement between two points.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rmodel.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rwheel.h"
#include "testsupport/appwindow.h"
#include "testsupport/messagelog.h"
#include "testsupport/quadmodel.h"
#include "testsupport/tempdir.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

class RModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "rmodeltest", 32, 32), nullptr);
    scene = std::make_unique<WorldScene>();
    ASSERT_TRUE(WriteQuadModel(dir.File("part.dof"), "grey", 0, 0, 1, 1, 0));
    ASSERT_TRUE(WriteQuadModel(dir.File("plain.dof"), "grey", 0, 0, 1, 1, 0));
  }
  void TearDown() override {
    scene.reset();
    delete app;
  }
  std::unique_ptr<QInfo> Ini(const std::string& text) {
    TempDir::WriteFile(dir.File("parts.ini"), text);
    return std::make_unique<QInfo>(dir.File("parts.ini").c_str());
  }
  static float FirstX(const RModel& m, int vertex) {
    return m.GetGeodeNode()->GetGeode()->GetGeob(0)->GetVertices()[3 * vertex];
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
};

}  // namespace

TEST_F(RModelTest, ASharedFileIsScaledOnce) {
  MessageLog log;
  auto ini = Ini(
      "a\n{\n  model\n  {\n    file=part.dof\n    scale\n    {\n      x=2\n      y=0\n    }\n"
      "    offset\n    {\n      x=1\n    }\n  }\n}\n"
      "b\n{\n  model\n  {\n    file=part.dof\n    scale\n    {\n      x=10\n    }\n  }\n}\n");
  RModel a(nullptr, 0), b(nullptr, 0);
  ASSERT_TRUE(a.Load(ini.get(), "a", "model", scene.get(), nullptr, dir.Path().c_str()));
  EXPECT_EQ(log.Count("a.model.scale.y is 0; scaling with zero means making the object invisible."),
            1);
  // Vertex 1 at x = 1: moved by 1, then doubled.
  EXPECT_FLOAT_EQ(FirstX(a, 1), 4);
  ASSERT_TRUE(b.Load(ini.get(), "b", "model", scene.get(), nullptr, dir.Path().c_str()));
  EXPECT_EQ(a.GetGeodeNode()->GetGeode(), b.GetGeodeNode()->GetGeode());
  EXPECT_FLOAT_EQ(FirstX(b, 1), 4);  // the second user's scale is not applied
  EXPECT_NE(a.GetTransform(), nullptr);
  // No file: no model, no message.
  RModel none(nullptr, 0);
  const int before = log.ProblemCount();
  EXPECT_FALSE(none.Load(ini.get(), "c", "model", scene.get(), nullptr, dir.Path().c_str()));
  EXPECT_EQ(log.ProblemCount(), before);
}

TEST_F(RModelTest, AnimationWithoutBonesLeavesAPlainModel) {
  // The bone section and nothing in it.
  TempDir::WriteFile(dir.File("plain.anim"), std::string("BONS\0\0\0\0BOES\0\0\0\0", 16));
  auto ini = Ini("p\n{\n  model\n  {\n    file=plain.dof\n  }\n}\n");
  RModel p(nullptr, 0);
  ASSERT_TRUE(p.Load(ini.get(), "p", "model", scene.get(), nullptr, dir.Path().c_str()));
  EXPECT_FALSE(p.HasAnimation());
  EXPECT_TRUE(p.IsLoaded());
}

TEST_F(RModelTest, PlacementBetweenWheelPoints) {
  std::filesystem::create_directories("data/cars/default");
  std::filesystem::create_directories("data/cars/c");
  TempDir::WriteFile("data/cars/default/car.ini",
                     "car\n{\n  name=Default\n  id=default\n  version=050b6\n}\n");
  TempDir::WriteFile("data/cars/c/car.ini",
                     "car\n{\n  name=C\n  id=c\n  version=050b6\n  wheels=2\n}\n"
                     "susp0\n{\n  x=1\n  z=1\n}\nsusp1\n{\n  x=-1\n  z=1\n}\n");
  RCarHost host;
  RCar car("c", 0, &host);
  ASSERT_TRUE(car.Load());
  car.GetWheel(0)->centre = DVector3(1, 0, 0);
  car.GetWheel(1)->centre = DVector3(1, 2, 0);
  MessageLog log;
  auto ini = Ini(
      "m\n{\n  model\n  {\n    file=part.dof\n    from=wheelpos0\n    to=wheelpos1\n    fit=1\n"
      "  }\n}\nn\n{\n  model\n  {\n    file=part.dof\n    from=wheelpos9\n    to=0 0 5\n  }\n}\n");
  RModel m(&car, 0), n(&car, 0);
  ASSERT_TRUE(m.Load(ini.get(), "m", "model", scene.get(), nullptr, dir.Path().c_str()));
  m.Update();
  // Local +y points away from the to point, stretched to the distance between them.
  const DMatrix4& p = m.GetPlacement();
  EXPECT_NEAR(p.Get(1, 1), -2, 1e-5);
  EXPECT_NEAR(p.m[12], 1, 1e-6);
  ASSERT_TRUE(n.Load(ini.get(), "n", "model", scene.get(), nullptr, dir.Path().c_str()));
  EXPECT_EQ(log.Count("RModel: from or to 'wheelpos9' out of range 0..8"), 1);
  EXPECT_NEAR(n.GetFromPoint().x, 1, 1e-6);  // wheel 0's
  EXPECT_NEAR(n.GetToPoint().z, 5, 1e-6);
}
