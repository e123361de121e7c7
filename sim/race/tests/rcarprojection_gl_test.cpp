// The demo car's projected headlight and projected shadow on the demo track, drawn through
// the chase camera on real GL (an offscreen 800 x 600 window) and read back.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rcargraphics.h"
#include "sim/race/rcarprojlight.h"
#include "sim/race/rcarprojshadow.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rscene.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "support/gridplace.h"
#include "support/racefixture.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldbillboardnode.h"
#include "world/worldlightnode.h"
#include "world/worldscene.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 800, kHeight = 600;

// The picture's red, green and blue, row by row from the bottom.
std::vector<unsigned char> Picture() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

int Level(const std::vector<unsigned char>& p, int x, int y) {
  const unsigned char* c = &p[(static_cast<size_t>(y) * kWidth + x) * 4];
  return c[0] + c[1] + c[2];
}

// The mean level of the rows y0..y1 over the middle third of the picture.
double Band(const std::vector<unsigned char>& p, int y0, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = kWidth / 3; x < 2 * kWidth / 3; x += 2, n++)
      sum += Level(p, x, y);
  return n ? sum / n : 0;
}

class CarProjection : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "carprojection", kWidth, kHeight), nullptr);
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
    WriteIni("tovik.ini", {{"resolution.width", std::to_string(kWidth)},
                           {"resolution.height", std::to_string(kHeight)},
                           {"textures.enable", "1"}});
    m = std::make_unique<RManager>(0);
    m->SetNoControllers(true);
    ASSERT_TRUE(m->Create());
    // The 2D dashboard off: only the scene is read.
    if (m->IsFlagSet(RManager::CONSTRUCTED)) m->ToggleFlag(RManager::CONSTRUCTED);
    world = m->GetWorldScene();
    track = LoadTrackInto(m.get(), "tovik_ring");
    ASSERT_NE(track, nullptr);
    ground = std::make_unique<RTrackGround>(track.get());
    services.manager = m.get();
    services.ground = ground.get();
    car = new RCar("tovik_r1", 0u, &services);
    ASSERT_TRUE(car->Load());
    // On the first grid place, settled on its springs.
    PlaceOnFirstGrid(car, track.get());
    ASSERT_TRUE(m->GetScene()->AddCar(car));
    m->GetScene()->SetTrack(track.get());
    for (int k = 0; k < 300; k++) {
      car->Step();
      world->Update(0.001f);
      car->PostStep();
    }
    m->GetScene()->SetCamMode(0);
    m->GetScene()->SetCamera(0);
    auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
    ASSERT_NE(host, nullptr);
    graphics = const_cast<RCarGraphics*>(host->FindGraphics(car));
    ASSERT_NE(graphics, nullptr);
  }
  void TearDown() override {
    if (m && m->GetScene()) m->GetScene()->RemoveAllCars();
    track.reset();
    m.reset();
    delete app;
  }
  // The frame's update, then the picture.
  std::vector<unsigned char> Paint() {
    world->Update(0.001f);
    m->GetScene()->UpdateCars();
    m->GetScene()->Paint();
    glFinish();
    return Picture();
  }
  // The scene painted again as it stands, without the frame's update.
  std::vector<unsigned char> Repaint() {
    m->GetScene()->Paint();
    glFinish();
    return Picture();
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  WorldScene* world = nullptr;
  std::unique_ptr<RTrackVRML> track;
  std::unique_ptr<RTrackGround> ground;
  ManagerCarServices services;
  RCar* car = nullptr;
  RCarGraphics* graphics = nullptr;
};

TEST_F(CarProjection, HeadlightLightsTheRoadAheadWhileTheLightsAreOn) {
  RCarProjLight* light = graphics->GetProjLight();
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(light->GetFov(), 20);
  EXPECT_FLOAT_EQ(light->GetAspect(), 5);
  EXPECT_FLOAT_EQ(light->GetPitch(), 7);
  EXPECT_TRUE(light->HasTexture());
  EXPECT_FLOAT_EQ(light->GetNode()->zFar, 60);
  // Ahead of the car is above it in the chase camera's picture; the road between the camera
  // and the car is below it.
  const int aheadLow = kHeight / 2 + 40, aheadHigh = kHeight / 2 + 160;
  const int behindLow = 20, behindHigh = kHeight / 2 - 120;
  car->SetLights(false);
  const std::vector<unsigned char> off = Paint();
  EXPECT_FALSE(light->GetNode()->IsVisible());
  car->SetLights(true);
  const std::vector<unsigned char> on = Paint();
  EXPECT_TRUE(light->GetNode()->IsVisible());
  EXPECT_EQ(world->GetRenderLightCount(), 1);
  EXPECT_GT(Band(on, aheadLow, aheadHigh), Band(off, aheadLow, aheadHigh) + 30);
  EXPECT_NEAR(Band(on, behindLow, behindHigh), Band(off, behindLow, behindHigh), 2);
  // The light sits ahead of the body and looks forward and down.
  const DMatrix4& lm = light->GetNode()->lightMatrix;
  const DVector3 at = car->GetBody()->position;
  const DVector3 look(-lm.m[8], -lm.m[9], -lm.m[10]);
  const DVector3 forward(car->GetBody()->R.Get(0, 2), car->GetBody()->R.Get(1, 2),
                         car->GetBody()->R.Get(2, 2));
  EXPECT_NEAR((DVector3(lm.m[12], lm.m[13], lm.m[14]) - at).Length(), 2, 1e-3);
  EXPECT_NEAR(look.Dot(forward), std::cos(7 / 57.29578f), 1e-3);
  EXPECT_LT(look.y, 0);
  // Off again: the picture is as before; a hidden car throws no light.
  car->SetLights(false);
  EXPECT_NEAR(Band(Paint(), aheadLow, aheadHigh), Band(off, aheadLow, aheadHigh), 1);
  car->SetLights(true);
  car->Hide();
  Paint();
  EXPECT_FALSE(light->GetNode()->IsVisible());
  car->Show();
}

// A far plane not beyond the near one (fx.visibility is 0 unless set) would make no frustum;
// a picture that does not load leaves the light without one.
TEST_F(CarProjection, ALightWithoutAFarPlaneOrPictureKeepsItsOwn) {
  TempDir::WriteFile("light.ini", "lights\n{\n  light0\n  {\n    texture=missing.tga\n  }\n}\n");
  QInfo info("light.ini");
  RCarProjLight light(world, nullptr);
  WarningCapture warnings;
  light.Load(&info, "lights.light0", "data/cars/tovik_r1", 0);
  EXPECT_FLOAT_EQ(light.GetNode()->zFar, 1000);
  EXPECT_FLOAT_EQ(light.GetFov(), 20);
  EXPECT_FALSE(light.HasTexture());
  EXPECT_EQ(warnings.Count("RCarProjLight:Load(); can't load 'missing.tga'"), 1);
}

TEST_F(CarProjection, ProjectedShadowDarkensTheGroundUnderTheCar) {
  RCarProjShadow* shadow = graphics->GetProjShadow();
  ASSERT_NE(shadow, nullptr);
  // The simple quad is kept out of the picture: only the projected shadow differs.
  graphics->GetShadow()->alpha = 0;
  const std::vector<unsigned char> with = Paint();
  WorldProjectedShadowNode* node = shadow->GetNode();
  ASSERT_TRUE(node->IsVisible());
  EXPECT_NEAR(node->alpha, track->GetShadowIntensity(), 1e-5);
  node->Hide();
  const std::vector<unsigned char> without = Repaint();
  // Darkened pixels: on the road around the car, below the horizon, each darkened once by the
  // shadow's intensity (the flattened shell overlaps itself many times).
  int near = 0, far = 0;
  double ratio = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const int a = Level(with, x, y), b = Level(without, x, y);
      if (a + 15 >= b) continue;
      if (y < kHeight / 2 + 20) {
        near++;
        ratio += static_cast<double>(a) / b;
      } else {
        far++;
      }
    }
  EXPECT_GT(near, 500);
  EXPECT_EQ(far, 0);
  ASSERT_GT(near, 0);
  EXPECT_NEAR(ratio / near, 1 - track->GetShadowIntensity(), 0.06);
  // Not from the car's own cockpit, nor when the view hides the car.
  RCamera* chase = car->GetCamera(0);
  const int flags = chase->flags;
  for (int hide : {RCamera::MODEL_1, RCamera::MODEL_2}) {
    chase->flags = flags | hide;
    Paint();
    EXPECT_FALSE(node->IsVisible()) << hide;
  }
  chase->flags = flags;
  // A ground plane facing away from the light is turned to face it (from behind, every
  // flattened point would be clipped); a light along the ground casts none.
  DMatrix4 level;
  shadow->Place(level, DVector3(0, 1, 0), DPlane3(DVector3(0, -1, 0), 0.5f));
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(node->plane[1], 1);
  EXPECT_EQ(node->plane[3], -0.5f);
  shadow->SetLight(DVector3(1, 0, 0), 0.3f);
  shadow->Place(level, DVector3(0, 1, 0), DPlane3(DVector3(0, 1, 0), 0));
  EXPECT_FALSE(node->IsVisible());
}

}  // namespace
