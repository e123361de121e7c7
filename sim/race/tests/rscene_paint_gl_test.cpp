// Painting the scene through its camera modes on real GL (an offscreen 800 x 600 window): the
// demo car on the demo track from its chase camera, the rear-view mirror, and every camera mode.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/core/qsystem.h"
#include "sim/console/rscript.h"
#include "sim/race/rcargraphics.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmodel.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rpilotanimation.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"
#include "support/gridplace.h"
#include "support/racefixture.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldbillboardnode.h"
#include "world/worldrenderblock.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "world/worldvarnode.h"
#include "zq/camera/dcamera.h"
#include "zq/math/dquat.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 800, kHeight = 600;

struct Rgb {
  int r, g, b;
  // The body's red, lit or in shade.
  bool IsBody() const { return r > 60 && g < 25 && b < 25; }
  bool IsGrey() const { return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 40 && r < 150; }
};

Rgb Pixel(int x, int y) {
  unsigned char p[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// How wide the body shows on the picture's middle row, in pixels.
int BodyWidth() {
  int n = 0;
  for (int x = 0; x < kWidth; x += 2)
    n += Pixel(x, kHeight / 2).IsBody() ? 2 : 0;
  return n;
}

class ScenePaint : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "scenepaint", kWidth, kHeight), nullptr);
    for (const char* f : {"cars/default", "cars/tovik_r1", "tracks/tovik_ring", "fonts"}) {
      fs::create_directories(fs::path("data") / f);
      fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
               fs::copy_options::recursive);
    }
    fs::create_directories("data/images");
    fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data/images/lightflare.tga",
             "data/images/lightflare.tga");
  }
  void TearDown() override {
    if (m && m->GetScene()) m->GetScene()->RemoveAllCars();
    track.reset();
    m.reset();
    delete app;
  }
  // extra: ini text added to the file as it stands.
  void Make(IniKeys keys, const std::string& extra = "") {
    keys["resolution.width"] = std::to_string(kWidth);
    keys["resolution.height"] = std::to_string(kHeight);
    keys["textures.enable"] = "1";
    WriteIni("tovik.ini", keys);
    AppendText("tovik.ini", extra);
    m = std::make_unique<RManager>(0);
    m->SetNoControllers(true);
    ASSERT_TRUE(m->Create());
    world = m->GetWorldScene();
    track = LoadTrackInto(m.get(), "tovik_ring");
    ASSERT_NE(track, nullptr);
    ground = std::make_unique<RTrackGround>(track.get());
    services.manager = m.get();
    services.ground = ground.get();
    car = new RCar("tovik_r1", 0u, &services);
    ASSERT_TRUE(car->Load());
    const DVector3 facing = PlaceOnFirstGrid(car, track.get());
    heading = std::atan2(facing.x, facing.z);
    ASSERT_TRUE(m->GetScene()->AddCar(car));
    m->GetScene()->SetTrack(track.get());
  }
  void Turn(float byRad) {
    const float h = heading + byRad;
    car->SetRotation(DQuat(std::cos(h / 2), 0, std::sin(h / 2), 0));
  }
  void Paint() {
    world->Update(0.001f);  // the car's model follows its body
    m->GetScene()->UpdateCars();  // the frame's update: the parts follow the car
    m->GetScene()->Paint();
    glFinish();
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  WorldScene* world = nullptr;
  std::unique_ptr<RTrackVRML> track;
  std::unique_ptr<RTrackGround> ground;
  ManagerCarServices services;
  RCar* car = nullptr;
  float heading = 0;

  // A second car 9 m ahead of the first, facing the same way, with the first kept in focus;
  // nullptr when it does not load or join.
  RCar* AddCarAhead(const char* driver) {
    const DVector3 at = car->GetBody()->position;
    auto other = std::make_unique<RCar>("tovik_r1", 1u, &services);
    if (!other->Load()) return nullptr;
    if (driver) other->SetDriver(driver, "");
    other->SetRotation(DQuat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
    other->SetPosition(at + DVector3(std::sin(heading), 0, std::cos(heading)) * 9.0f);
    if (!m->GetScene()->AddCar(other.get())) return nullptr;
    m->GetScene()->SetFocusCar(car);
    return other.release();  // the scene owns it now
  }
};

TEST_F(ScenePaint, ChaseCameraKeepsTheCarCentredAsItTurns) {
  Make({});
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  ASSERT_EQ(scene->GetCurrentCarCamera(), car->GetCamera(0));
  ASSERT_EQ(car->GetCamera(0)->flags & RCamera::FOLLOW_YAW, RCamera::FOLLOW_YAW);
  int width[2] = {};
  for (const int i : {0, 1}) {
    Turn(i * 1.5707964f);
    Paint();
    EXPECT_TRUE(Pixel(kWidth / 2, kHeight / 2).IsBody()) << i;
    // Left and right of the car the road or the grass shows, not the body.
    EXPECT_FALSE(Pixel(kWidth / 8, kHeight / 2).IsBody()) << i;
    EXPECT_FALSE(Pixel(7 * kWidth / 8, kHeight / 2).IsBody()) << i;
    width[i] = BodyWidth();
  }
  // Still seen from behind after the quarter turn: as wide as before.
  EXPECT_GT(width[0], 40);
  EXPECT_NEAR(width[1], width[0], width[0] / 10);
  // A camera that keeps its world yaw (it looks along +z) sees a car facing +x from its side:
  // longer.
  car->GetCamera(0)->flags = 0;
  Turn(1.5707964f - heading);
  Paint();
  EXPECT_TRUE(Pixel(kWidth / 2, kHeight / 2).IsBody());
  EXPECT_GT(BodyWidth(), width[0] * 3 / 2);
}

TEST_F(ScenePaint, RearViewMirrorShowsTheRoadBehind) {
  Make({{"mirrors.texture.enable", "1"},
        {"mirrors.simple.enable", "1"},
        {"mirrors.simple.wid", "200"},
        {"mirrors.simple.hgt", "60"},
        {"mirrors.simple.y", "10"},
        {"mirrors.texture.fov", "50"},
        {"mirrors.texture.update_rate", "3"}});
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  Paint();
  EXPECT_EQ(scene->GetMirrorRenders(), 0);  // every third frame
  Paint();
  Paint();
  EXPECT_EQ(scene->GetMirrorRenders(), 1);
  // The glass: 200 x 60 at the top middle of the 800 x 600 screen; its frame is black.
  const int top = kHeight - 10, bottom = top - 60;
  EXPECT_EQ(Pixel(400, top + 1).r, 0);
  // Looking back from above the car: the road behind fills the glass's lower part, the car
  // itself is hidden for the pass.
  int grey = 0, body = 0;
  for (int x = 320; x < 480; x += 8) {
    grey += Pixel(x, bottom + 6).IsGrey();
    body += Pixel(x, bottom + 30).IsBody();
  }
  EXPECT_GE(grey, 15);
  EXPECT_EQ(body, 0);
  for (int i = 0; i < 3; i++)
    Paint();
  EXPECT_EQ(scene->GetMirrorRenders(), 2);
}

TEST_F(ScenePaint, MirrorRateZeroDrawsEveryFrame) {
  Make({{"mirrors.texture.enable", "1"}, {"mirrors.texture.update_rate", "0"}});
  m->GetScene()->SetCamMode(0);
  Paint();
  Paint();
  EXPECT_EQ(m->GetScene()->GetMirrorRenders(), 2);
}

TEST_F(ScenePaint, LightingAndTheStepMarker) {
  Make({{"timing.draw_every_step", "1"}});
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  Paint();
  // The renderer's lighting call-back lit the scene with the default light.
  const WorldSceneLight& light = world->GetSceneLight();
  EXPECT_NEAR(light.direction[0], 0.57735f, 1e-4);
  EXPECT_NEAR(light.direction[1], 0.57735f, 1e-4);
  EXPECT_FLOAT_EQ(light.diffuse[2], 1);
  EXPECT_FLOAT_EQ(light.ambient[0], 0.2f);
  GLfloat diffuse[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  EXPECT_FLOAT_EQ(diffuse[0], 1);
  // Second 0 of the simulation clock, its first 100 ms: the whole picture is the red marker.
  ASSERT_EQ(m->GetTime()->GetSimTime() % 1000, 0);
  const Rgb c = Pixel(kWidth / 2, kHeight / 2);
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g + c.b, 0);
}

TEST_F(ScenePaint, LightZeroComesFromTheSunOnceItHasATimeOfDay) {
  Make({});
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  RSun* sun = track->GetSun();
  ASSERT_NE(sun, nullptr);
  ASSERT_FALSE(sun->HasTimeOfDay()) << "the demo track sets none";
  Paint();
  EXPECT_FLOAT_EQ(world->GetSceneLight().ambient[0], 0.2f) << "the default light";
  sun->SetTimeOfDay(8 * 3600, false);
  Paint();
  const WorldSceneLight& light = world->GetSceneLight();
  const DVector3& d = sun->GetDirection();
  EXPECT_NEAR(light.direction[0], d.x, 1e-5);
  EXPECT_NEAR(light.direction[1], d.y, 1e-5);
  EXPECT_NEAR(light.direction[2], d.z, 1e-5);
  GLfloat diffuse[4], ambient[4], position[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(diffuse[i], sun->GetDiffuse()[i]) << i;
    EXPECT_FLOAT_EQ(ambient[i], sun->GetAmbient()[i]) << i;
    EXPECT_FLOAT_EQ(light.diffuse[i], sun->GetDiffuse()[i]) << i;
  }
  // GL keeps the position in eye coordinates: a directional light (w 0) of unit length.
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[3], 0);
  EXPECT_NEAR(std::sqrt(position[0] * position[0] + position[1] * position[1] +
                        position[2] * position[2]),
              1.0, 1e-4);
}

TEST_F(ScenePaint, LiveEnvironmentMapSeesTheTrackAroundTheCar) {
  // live_track is both a switch and the group of its settings.
  Make({}, "envmap\n{\n  live_track=1\n  {\n    fbo=1\n    size=64\n    render_once=1\n  }\n}\n");
  DFBOCubeMap* cube = m->GetLiveEnvMap();
  ASSERT_NE(cube, nullptr);
  ASSERT_TRUE(cube->IsCreated());
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  Paint();
  EXPECT_EQ(scene->GetEnvFacesRendered(), 6);  // all six at once
  Paint();
  EXPECT_EQ(scene->GetEnvFacesRendered(), 6);  // and then no more
  // The face below the car shows the road, no longer the target's first colour (0.2, 0.2, 0.3).
  std::vector<unsigned char> face(64 * 64 * 4);
  cube->GetCubeTexture()->Select();
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  const unsigned char* p = &face[(32 * 64 + 32) * 4];
  const Rgb below{p[0], p[1], p[2]};
  EXPECT_FALSE(below.r == 51 && below.g == 51 && below.b == 76);
  EXPECT_TRUE(below.IsGrey()) << below.r << " " << below.g << " " << below.b;
  // The main picture was drawn after the pass, at the window's size.
  EXPECT_TRUE(Pixel(kWidth / 2, kHeight / 2).IsBody());
}

TEST_F(ScenePaint, EveryCameraModePaintsWithoutGLErrors) {
  Make({{"gfx.check_opengl_errors", "1"},
        {"gfx.show_car_points", "1"},
        {"mirrors.texture.enable", "1"},
        {"mirrors.simple.enable", "1"},
        {"camera.auto_switch_director_track_cam", "0"}});
  RScene* scene = m->GetScene();
  while (glGetError() != GL_NO_ERROR) {
  }
  WarningCapture w;
  for (const int mode : {0, 1, 2, 3, 4}) {
    scene->SetCamMode(mode);
    for (int f = 0; f < 3; f++) {
      world->Update(0.001f);  // steps the mode's director and camera
      Paint();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << mode;
    EXPECT_EQ(w.Count("OpenGL error"), 0) << mode;
    EXPECT_EQ(w.Count("has no director"), 0) << mode;
    EXPECT_EQ(w.Count("no cam selected"), 0) << mode;
    if (mode == 4) {
      const Rgb c = Pixel(kWidth / 2, kHeight / 2);
      EXPECT_EQ(c.r + c.g + c.b, 0);  // nothing but black
    } else {
      EXPECT_FALSE(Pixel(kWidth / 2, kHeight / 2).r == 0 && Pixel(kWidth / 2, 2).r == 0) << mode;
    }
  }
}

}  // namespace

namespace {

// The yellow marker on the demo car's tyres, over the whole picture.
int MarkerPixels() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  int n = 0;
  for (size_t i = 0; i < p.size(); i += 4)
    n += p[i] > 140 && p[i + 1] > 120 && p[i + 2] < 70 ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(ScenePaint, DemoCarWheelsTurnAndItsSteeringWheelFollowsTheInput) {
  Make({});
  // The 2D dashboard (Ctrl+V) off: its yellow digits are not the tyres' markers.
  if (m->IsFlagSet(RManager::CONSTRUCTED)) m->ToggleFlag(RManager::CONSTRUCTED);
  m->GetScene()->SetCamMode(0);
  m->GetScene()->SetCamera(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  ASSERT_NE(host, nullptr);
  const RCarGraphics* g = host->FindGraphics(car);
  ASSERT_NE(g, nullptr);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(g->GetWheelModels(i).count, 1) << i;
    EXPECT_NE(g->GetWheelModels(i).brake, nullptr) << i;
  }
  ASSERT_NE(g->GetSteeringModel(), nullptr);
  ASSERT_NE(g->GetPilotAnimation(), nullptr);
  ASSERT_NE(g->GetLamp(RCarGraphics::BRAKE_L), nullptr);
  EXPECT_EQ(g->GetPilotAnimation()->GetFlags(),
            RPilotAnimation::STEER_CLIP | RPilotAnimation::SHIFT_CLIPS);

  // From the chase camera the tyres' markers come and go as the wheels turn.
  std::vector<int> counts;
  for (int k = 0; k < 8; k++) {
    for (int i = 0; i < 4; i++)
      car->GetWheel(i)->rotAngle = static_cast<float>(k) * 3.14159265f / 4;
    Paint();
    counts.push_back(MarkerPixels());
  }
  const auto [low, high] = std::minmax_element(counts.begin(), counts.end());
  EXPECT_GT(*high, 20);
  EXPECT_LT(*low, *high / 2);
  // A view that hides the car's models hides its wheels too; the cockpit view keeps them but
  // hides the shell and the driver.
  RCamera* chase = car->GetCamera(0);
  const int flags = chase->flags;
  chase->flags = flags | RCamera::MODEL_2;
  Paint();
  EXPECT_EQ(MarkerPixels(), 0);
  EXPECT_FALSE(g->GetPilotBody()->GetTransform()->IsVisible());
  chase->flags = flags | RCamera::MODEL_1;
  Paint();
  EXPECT_GT(MarkerPixels(), 0);
  EXPECT_FALSE(g->GetPilotBody()->GetTransform()->IsVisible());
  EXPECT_TRUE(g->GetSteeringModel()->GetTransform()->IsVisible());
  chase->flags = flags;
  Paint();
  EXPECT_TRUE(g->GetPilotBody()->GetTransform()->IsVisible());

  // The flares: two headlights, dark with the lights off, and two brake lights lit by the
  // brakes.
  ASSERT_EQ(g->GetFlareCount(), 4);
  EXPECT_EQ(g->GetFlareRule(0), RCarGraphics::FLARE_HEADLIGHT);
  EXPECT_EQ(g->GetFlareRule(2), RCarGraphics::FLARE_BRAKE);
  struct FlareCase {
    bool lights;
    float brakes;
    bool head, brake;
  } flareCases[] = {{false, 0, false, false}, {true, 0, true, false}, {false, 0.5f, false, true}};
  for (const FlareCase& c : flareCases) {
    car->SetLights(c.lights);
    RCarControls controls;
    controls.brakes = c.brakes;
    car->SetControls(controls);
    Paint();
    EXPECT_EQ(g->GetFlare(0)->IsVisible(), c.head) << c.lights << " " << c.brakes;
    EXPECT_EQ(g->GetFlare(3)->IsVisible(), c.brake) << c.lights << " " << c.brakes;
  }
  car->SetLights(false);

  // The brake flares face the chase camera and draw the shipped flare image, tinted red, over
  // the rear lamps.
  ASSERT_TRUE(QFileExists("data/images/lightflare.tga"));
  ASSERT_NE(g->GetFlare(2)->GetTexture(), nullptr);
  std::vector<unsigned char> lit[2];
  for (const bool flares : {false, true}) {
    world->Update(0.001f);
    m->GetScene()->UpdateCars();
    if (!flares)
      for (int i = 0; i < g->GetFlareCount(); i++)
        g->GetFlare(i)->Hide();
    m->GetScene()->Paint();
    glFinish();
    lit[flares].resize(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, lit[flares].data());
  }
  EXPECT_GT(g->GetFlare(2)->GetLastAlpha(), 0.9f);
  int redder = 0;
  for (size_t i = 0; i < lit[0].size(); i += 4)
    redder += lit[1][i] > lit[0][i] + 20 && lit[1][i + 1] < lit[1][i] ? 1 : 0;
  EXPECT_GT(redder, 20);
  car->SetControls(RCarControls());

  // Each brake glows with its temperature: (T - ambient) / (max - ambient) above its model.
  RWheel* hot = car->GetWheel(0);
  const float ambient = car->GetHost()->GetAmbientTemperature();
  hot->brakeTemperature = ambient + 0.25f * (hot->brakeMaxTemp - ambient);
  Paint();
  ASSERT_NE(g->GetWheelModels(0).heat, nullptr);
  EXPECT_NEAR(g->GetWheelModels(0).heat->value, 0.25f, 1e-5);
  EXPECT_EQ(g->GetWheelModels(1).heat->value, 0);
  hot->brakeTemperature = ambient;

  // The helmet sits on the driver's neck, upright while the car stands.
  ASSERT_NE(g->GetHelmet(), nullptr);
  const DMatrix4& helmet = g->GetHelmet()->GetTransform()->matrix;
  EXPECT_NEAR(helmet.m[13], 0.74f, 1e-5);
  EXPECT_NEAR(helmet.Get(1, 1), 1, 0.05);

  // The steering wheel's model turns about its column with the input, and the driver's arms'
  // clip follows it.
  RSteeringWheel* steer = car->GetSteeringWheel();
  const RPilotAnimation* pilot = g->GetPilotAnimation();
  for (int input : {0, 500, -1000}) {
    steer->SetInput(input);
    Paint();
    const DMatrix4& mat = g->GetSteeringModel()->GetTransform()->matrix;
    const DMatrix4 want = RCarGraphics::SteeringMatrix(*steer);
    for (int e = 0; e < 16; e++)
      EXPECT_NEAR(mat.m[e], want.m[e], 1e-5) << input;
    // The column's turn: the wheel's x axis is (cos a, sin a cos t, sin a sin t) for a turn a
    // about the column and a tilt t about x.
    const float a = -0.5f * static_cast<float>(input) * 0.001f * steer->GetLock();
    EXPECT_NEAR(mat.Get(0, 0), std::cos(a), 1e-4) << input;
    EXPECT_NEAR(mat.Get(1, 0), std::sin(a) * std::cos(20 / 57.29578f), 1e-4) << input;
    EXPECT_NEAR(pilot->GetSteerEntry()->clock,
                std::fmax(0.0f, 1.0f + steer->GetModelAngle() * pilot->GetSteerFactor()), 1e-4);
  }
}

namespace {

std::vector<unsigned char> Screen() {
  std::vector<unsigned char> p(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

// The pixels where b is darker (by) or brighter (-by) than a in all three colours, and their
// mean place.
struct Change {
  int count = 0;
  float x = 0, y = 0;
};
Change Compare(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int by) {
  Change c;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++) {
      const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
      bool all = true;
      for (int k = 0; k < 3; k++)
        all = all && (by > 0 ? a[i + k] - b[i + k] > by : b[i + k] - a[i + k] > -by);
      if (!all) continue;
      c.count++;
      c.x += static_cast<float>(x);
      c.y += static_cast<float>(y);
    }
  if (c.count > 0) {
    c.x /= static_cast<float>(c.count);
    c.y /= static_cast<float>(c.count);
  }
  return c;
}

// The window pixel of a world point through the scene camera of the last view.
bool ToWindow(WorldScene* world, const DVector3& p, float* x, float* y) {
  const DCamera* cam = world->GetCamera();
  DMatrix4 vp;
  vp.SetProduct(cam->projection, cam->modelview);
  const float* m = vp.m;
  const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  if (w <= 0) return false;
  *x = (cx / w * 0.5f + 0.5f) * kWidth;
  *y = (cy / w * 0.5f + 0.5f) * kHeight;
  return *x >= 0 && *x < kWidth && *y >= 0 && *y < kHeight;
}

}  // namespace

TEST_F(ScenePaint, TheCarsShadowDarkensTheGroundUnderIt) {
  Make({});
  if (m->IsFlagSet(RManager::CONSTRUCTED)) m->ToggleFlag(RManager::CONSTRUCTED);
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  ASSERT_NE(host, nullptr);
  RCarGraphics* g = const_cast<RCarGraphics*>(host->FindGraphics(car));
  ASSERT_NE(g, nullptr);
  WorldSinglePolyNode* shadow = g->GetShadow();
  ASSERT_NE(shadow, nullptr);
  EXPECT_STREQ(shadow->GetShader()->GetName(), "carSimpleShadow");
  EXPECT_EQ(shadow->GetShader()->sortKey, 300 + zqGetDGlobal()->sortBase);

  // The quad lies on the ground under the standing car.
  for (int k = 0; k < 300; k++) {
    car->Step();
    world->Update(0.001f);
    car->PostStep();
  }
  Paint();
  ASSERT_TRUE(shadow->IsVisible());
  const float* c = shadow->corners;
  const DVector3 at = car->GetBody()->position;
  const float span = std::hypot(c[0] - c[6], c[2] - c[8]);  // the diagonal
  EXPECT_NEAR(span, std::hypot(1.9f, 4.0f), 0.05f);
  EXPECT_NEAR(0.25f * (c[0] + c[3] + c[6] + c[9]), at.x, 0.5f);
  EXPECT_LT(c[1], at.y - 0.2f);
  // It faces up, so the front faces drawn are seen from above.
  const DVector3 e1(c[3] - c[0], c[4] - c[1], c[5] - c[2]),
      e2(c[6] - c[0], c[7] - c[1], c[8] - c[2]);
  EXPECT_GT(e1.z * e2.x - e1.x * e2.z, 0);

  // Seen from the chase camera the ground round the car's wheels is darker with it than
  // without it, and only there.
  shadow->alpha = 0;
  Paint();
  const std::vector<unsigned char> without = Screen();
  shadow->alpha = 0.7f;
  Paint();
  const Change darker = Compare(without, Screen(), 20);
  EXPECT_GT(darker.count, 300);
  float x0 = kWidth, x1 = 0, y0 = kHeight, y1 = 0;
  for (int i = 0; i < 4; i++) {
    float x, y;
    ASSERT_TRUE(ToWindow(world, DVector3(c[3 * i], c[3 * i + 1], c[3 * i + 2]), &x, &y)) << i;
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  }
  EXPECT_GE(darker.x, x0);
  EXPECT_LE(darker.x, x1);
  EXPECT_GE(darker.y, y0);
  EXPECT_LE(darker.y, y1);

  // Not from the car's own cockpit, nor when the view hides the car; the free camera sees it
  // from any view.
  RCamera* chase = car->GetCamera(0);
  const int flags = chase->flags;
  for (int hide : {RCamera::MODEL_1, RCamera::MODEL_2}) {
    chase->flags = flags | hide;
    Paint();
    EXPECT_FALSE(shadow->IsVisible()) << hide;
    const int state = m->GetLoadState();
    m->SetLoadState(RManager::LOAD_ALT_CAMERA);
    Paint();
    EXPECT_TRUE(shadow->IsVisible()) << hide;
    m->SetLoadState(state);
  }
  chase->flags = flags;
  // A hidden car has none.
  car->Hide();
  Paint();
  EXPECT_FALSE(shadow->IsVisible());
}

TEST_F(ScenePaint, TheOtherCarsCarryTheirDriversNames) {
  Make({{"graphics.show_names", "1"}});
  if (m->IsFlagSet(RManager::CONSTRUCTED)) m->ToggleFlag(RManager::CONSTRUCTED);
  ASSERT_TRUE(m->IsFlagSet(RManager::SHOW_NAMES));
  ASSERT_NE(m->GetTexFont(), nullptr);
  ASSERT_TRUE(m->GetTexFont()->IsLoaded());
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  RCarGraphics* g = const_cast<RCarGraphics*>(host->FindGraphics(car));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetNameImage(), nullptr) << "the first car came without a driver's name";

  // A second car ahead joins with its driver's name: white letters on a clear picture.
  RCar* other = AddCarAhead("Ada");
  ASSERT_NE(other, nullptr);
  RCarGraphics* og = const_cast<RCarGraphics*>(host->FindGraphics(other));
  ASSERT_NE(og, nullptr);
  const QBitMap* image = og->GetNameImage();
  ASSERT_NE(image, nullptr);
  const float textWidth = m->GetTexFont()->GetWidth("Ada");
  EXPECT_GE(image->GetWidth(), static_cast<int>(textWidth));
  EXPECT_LE(image->GetWidth(), static_cast<int>(textWidth) + 8);
  int white = 0, clear = 0;
  const unsigned char* p = image->GetBuffer();
  for (int i = 0; i < image->GetWidth() * image->GetHeight(); i++) {
    white += p[4 * i] == 255 && p[4 * i + 1] == 255 && p[4 * i + 3] == 255;
    clear += p[4 * i + 3] == 0;
  }
  EXPECT_GT(white, 10);
  EXPECT_GT(clear, white) << "the letters, not a filled box";

  // The tag shows over the other car and not over the focus car: a picture without names and
  // one with them differ only round the other car's tag.
  g->SetNameTag("Bob", m->GetTexFont());
  m->ToggleFlag(RManager::SHOW_NAMES);
  Paint();
  EXPECT_FALSE(og->GetNameBoard()->IsVisible());
  const std::vector<unsigned char> without = Screen();
  m->ToggleFlag(RManager::SHOW_NAMES);
  Paint();
  ASSERT_TRUE(og->GetNameBoard()->IsVisible());
  EXPECT_FALSE(g->GetNameBoard()->IsVisible());
  EXPECT_NEAR(og->GetNameBoard()->position.y, other->GetBody()->position.y + 1.2f, 1e-4);
  const Change brighter = Compare(without, Screen(), -40);
  EXPECT_GT(brighter.count, 10);
  float x, y;
  ASSERT_TRUE(ToWindow(world, og->GetNameBoard()->position, &x, &y));
  EXPECT_NEAR(brighter.x, x, 40);
  EXPECT_NEAR(brighter.y, y, 40);
}

TEST_F(ScenePaint, NamesTurnedOnMidRaceTagTheCarsAlreadyRacing) {
  Make({});
  if (m->IsFlagSet(RManager::CONSTRUCTED)) m->ToggleFlag(RManager::CONSTRUCTED);
  ASSERT_FALSE(m->IsFlagSet(RManager::SHOW_NAMES));
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  RCar* other = AddCarAhead("Ada");
  ASSERT_NE(other, nullptr);
  const RCarGraphics* og = host->FindGraphics(other);
  ASSERT_NE(og, nullptr);
  EXPECT_EQ(og->GetNameImage(), nullptr) << "joined with names off";

  RScript("show names");
  ASSERT_TRUE(m->IsFlagSet(RManager::SHOW_NAMES));
  ASSERT_NE(og->GetNameImage(), nullptr);
  EXPECT_GE(og->GetNameImage()->GetWidth(), static_cast<int>(m->GetTexFont()->GetWidth("Ada")));
  Paint();
  EXPECT_TRUE(og->GetNameBoard()->IsVisible());

  // Off and on again keeps the one tag.
  const QBitMap* image = og->GetNameImage();
  m->SetShowNames(false);  // "hide names" is a race command: this scene has no track
  EXPECT_FALSE(m->IsFlagSet(RManager::SHOW_NAMES));
  Paint();
  EXPECT_FALSE(og->GetNameBoard()->IsVisible());
  RScript("show names");
  EXPECT_EQ(og->GetNameImage(), image);
}

TEST_F(ScenePaint, AnAutoJoinSlaveShowsTheFocusCarsNameToo) {
  Make({{"graphics.show_names", "1"}, {"autojoin.slave", "1"}});
  m->GetScene()->SetCamMode(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  RCarGraphics* g = const_cast<RCarGraphics*>(host->FindGraphics(car));
  ASSERT_NE(g, nullptr);
  g->SetNameTag("Ada", m->GetTexFont());
  Paint();
  EXPECT_TRUE(g->GetNameBoard()->IsVisible());
}

TEST_F(ScenePaint, EveryCarsBrakeCarriesItsOwnHeat) {
  Make({});
  RScene* scene = m->GetScene();
  scene->SetCamMode(0);
  scene->SetCamera(0);
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  RCar* other = AddCarAhead(nullptr);
  ASSERT_NE(other, nullptr);
  const float ambient = car->GetHost()->GetAmbientTemperature();
  const float heats[2] = {0.25f, 0.6f};
  RCar* cars[2] = {car, other};
  for (int k = 0; k < 2; k++)
    for (int i = 0; i < cars[k]->GetWheelCount(); i++) {
      RWheel* w = cars[k]->GetWheel(i);
      w->brakeTemperature = ambient + heats[k] * (w->brakeMaxTemp - ambient);
    }
  Paint();
  // Each brake model's blocks were taken with its car's value, whichever car came last.
  const int heat = world->FindVar("heat");
  ASSERT_GE(heat, 0);
  for (int k = 0; k < 2; k++) {
    const RModel* brake = host->FindGraphics(cars[k])->GetWheelModels(0).brake.get();
    ASSERT_NE(brake, nullptr);
    int found = 0;
    for (int b = 0; b < world->GetRenderBlockCount(); b++) {
      const WorldRenderBlock* block = world->GetRenderBlock(b);
      for (const WorldNode* n = block->node; n; n = n->GetParent())
        if (n == brake->GetTransform()) {
          EXPECT_EQ(block->varIndex, heat);
          EXPECT_NEAR(block->varValue, heats[k], 1e-5);
          found++;
          break;
        }
    }
    EXPECT_GT(found, 0) << k;
  }
}
