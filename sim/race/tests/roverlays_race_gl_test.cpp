// The overlays in the race frame on a real GL context: the demo car's dashboard over the
// picture of the demo track (and gone with the 2D dials switch), the 3D dashboard's node,
// and the minimap's picture of the track with the car's arrow.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/present/rminimap.h"
#include "sim/present/rview.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "naxo/core/qrect.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "support/racefixture.h"
#include "testsupport/appwindow.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"
#include "world/worldscene.h"
#include "zq/texture/dglobal.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 400, kH = 300;

struct Rgb {
  int r, g, b;
};

Rgb At(int x, int y) {
  unsigned char p[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Pixels of the box (GL window coordinates) that are the needle's red.
int RedIn(int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const Rgb c = At(x, y);
      n += c.r > 180 && c.g < 90 && c.b < 90;
    }
  return n;
}

class OverlaysInTheRace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "overlays", kW, kH), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring", "gui", "fonts", "images"});
    WriteIni("tovik.ini", {{"resolution.width", std::to_string(kW)},
                           {"resolution.height", std::to_string(kH)},
                           {"textures.enable", "1"},
                           {"minimap.x", "660"},
                           {"minimap.y", "70"},
                           {"minimap.wid", "130"},
                           {"minimap.hgt", "130"}});
    log = std::make_unique<MessageLog>();
    m = std::make_unique<RManager>(0);
    m->SetNoControllers(true);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("tovik_ring"));
    car = AddFocusCarOnGrid(m.get(), "tovik_r1");
    ASSERT_NE(car, nullptr);
  }
  void TearDown() override {
    if (m && m->GetScene()) m->GetScene()->RemoveAllCars();
    m.reset();
    log.reset();
    delete app;
  }
  void Paint() {
    m->GetWorldScene()->Update(0.001f);
    m->GetScene()->Paint();
    glFinish();
  }
  RManagerSceneHost* Host() const { return dynamic_cast<RManagerSceneHost*>(m->GetSceneHost()); }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<MessageLog> log;
  std::unique_ptr<RManager> m;
  RCar* car = nullptr;
};

TEST_F(OverlaysInTheRace, TheDemoCarsDashboardIsOverThePictureUntilSwitchedOff) {
  RViewSet* views = Host()->FindViews(car);
  ASSERT_NE(views, nullptr);
  EXPECT_EQ(views->GetViewCount(), 4);
  ASSERT_NE(Host()->GetGlobalViews(), nullptr);
  // The images come from the car's folder and data/images, none is the loader's stub.
  EXPECT_EQ(log->Count("dash_"), 0);
  EXPECT_EQ(log->Count("logo.tga"), 0);
  EXPECT_EQ(log->Count("car_indicator"), 0);
  // The rev counter's needle at standstill points to the lower left of the dial at (710, 120)
  // of the 800 x 600 screen: (355, 60) here.
  Paint();
  const int needle = RedIn(320, 32, 356, 62);
  EXPECT_GT(needle, 10);
  // The needle follows the engine: at 4000 rpm it points straight up.
  car->GetEngine()->SetRPM(4000);
  Paint();
  EXPECT_GT(RedIn(350, 62, 362, 102), 10);
  EXPECT_LT(RedIn(320, 32, 350, 57), needle);
  // Ctrl+V's switch hides the 2D dashboards.
  m->ToggleFlag(RManager::CONSTRUCTED);
  Paint();
  EXPECT_EQ(RedIn(320, 30, 370, 102), 0);
  m->ToggleFlag(RManager::CONSTRUCTED);
}

TEST_F(OverlaysInTheRace, TheMinimapShowsTheTrackAndTheCar) {
  RMinimap* map = Host()->GetMinimap();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->GetTexture(), 0u);
  // The map's rectangle: x 330..395, y (from the bottom) 200..265. The road band is light grey
  // between black edges.
  auto band = [] {
    int n = 0;
    for (int y = 200; y < 265; y++)
      for (int x = 330; x < 395; x++) {
        const Rgb c = At(x, y);
        n += c.r > 215 && c.r < 240 && std::abs(c.r - c.g) < 4 && std::abs(c.g - c.b) < 4;
      }
    return n;
  };
  m->ToggleFlag(RManager::MINIMAP);
  Paint();
  const int without = band();
  m->ToggleFlag(RManager::MINIMAP);
  Paint();
  EXPECT_GT(band() - without, 50);
  EXPECT_EQ(map->GetArrowsPainted(), 1);
  car->Hide();
  Paint();
  EXPECT_EQ(map->GetArrowsPainted(), 0);  // a hidden car has no arrow
  // Where the car's arrow goes the map shows the road (light grey or its black edge).
  const QRect& r = m->GetMinimapRect();
  float ax = 0, ay = 0;
  map->ArrowPosition(car->GetBody()->position, tvScalePosX(static_cast<float>(r.x)),
                     static_cast<float>(kH) - tvScaleY(static_cast<float>(r.y)), &ax, &ay);
  int onRoad = 0;
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++) {
      const Rgb c = At(static_cast<int>(ax) + dx, static_cast<int>(ay) + dy);
      onRoad += (c.r > 215 && c.r < 240 && c.g > 215 && c.b > 215) || (c.r < 40 && c.g < 40 && c.b < 40);
    }
  EXPECT_GE(onRoad, 5) << ax << ", " << ay;
}

TEST(Minimap, ScaleAndPlacementOfTheMap) {
  const RMinimap::Layout wide = RMinimap::Fit(480, 240);
  EXPECT_FLOAT_EQ(wide.scale, 0.5f);
  EXPECT_FLOAT_EQ(wide.x0, 8);
  const RMinimap::Layout tall = RMinimap::Fit(240, 480);
  EXPECT_FLOAT_EQ(tall.scale, 0.5f);
  EXPECT_FLOAT_EQ(tall.x0, 128);  // pushed to the right edge
  EXPECT_FLOAT_EQ(tall.xOffset, 120);
}

}  // namespace
