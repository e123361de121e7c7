// The console's words for the scene's debug drawings and the live environment map, on a real
// GL context: the demo car on the demo track seen from above with each drawing shown and
// hidden again, and the environment map's faces written to data/dump.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "support/racefixture.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "world/worldscene.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 320, kH = 240;

class ConsoleDrawings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "drawings", kW, kH), nullptr);
    zqGetDGlobal();
    CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  }
  // extra: ini text added to the main ini as it stands.
  void Start(const std::string& extra = "") {
    WriteIni("tovik.ini", {{"resolution.width", std::to_string(kW)},
                           {"resolution.height", std::to_string(kH)},
                           {"console.port", "0"},
                           {"console.port_mt", "0"},
                           {"console.maxline", "30"}});
    AppendText("tovik.ini", extra);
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
    delete app;
  }
  bool Printed(const std::string& line) const {
    for (const std::string& l : m->GetConsole()->GetLines())
      if (l == line) return true;
    return false;
  }
  // The scene's debug drawings alone, seen from 30 m above the car (x across, -z up), and the
  // pixels that pass the test.
  int DebugPixels(const std::function<bool(const unsigned char*)>& colour) const {
    const DVector3 p = car->GetBody()->position;
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(p.x - 12, p.x + 12, -p.z - 9, -p.z + 9, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 1, 0, 0);
    m->GetScene()->PaintDebug();
    glFinish();
    std::vector<unsigned char> px(size_t(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
      n += colour(&px[i]) ? 1 : 0;
    return n;
  }

  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RManager> m;
  RCar* car = nullptr;
};

TEST_F(ConsoleDrawings, ShowAndHideEachDebugDrawing) {
  Start();
  // Moving at 20 m/s the car's draft cones reach 6 m behind it and 1.2 m ahead.
  car->GetBody()->draft.Update(car->GetBody()->position, DVector3(0, 0, -20));
  struct Drawing {
    const char* what;
    int least;  // pixels of its colour when shown
    bool (*colour)(const unsigned char*);
  };
  const Drawing kDrawings[] = {
      // The spline triangles' red edges around the car.
      {"splines", 100, [](const unsigned char* c) { return c[0] > 150 && c[1] < 40 && c[2] < 40; }},
      // The collision box's green edges and corners.
      {"carbbox", 60, [](const unsigned char* c) { return c[1] > 100 && c[0] < 40 && c[2] < 40; }},
      // The body origin as a large white point, the last wheel's contact point in white.
      {"carpoints", 50,
       [](const unsigned char* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }},
      // The rear cone filled in magenta.
      {"aero", 200, [](const unsigned char* c) { return c[0] > 150 && c[1] < 40 && c[2] > 150; }},
  };
  for (const Drawing& d : kDrawings) {
    EXPECT_EQ(DebugPixels(d.colour), 0) << d.what;
    RScript((std::string("show ") + d.what).c_str());
    EXPECT_GE(DebugPixels(d.colour), d.least) << d.what;
    RScript((std::string("hide ") + d.what).c_str());
    EXPECT_EQ(DebugPixels(d.colour), 0) << d.what;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The six faces, named by their suffixes.
std::vector<std::string> DumpedFaces() {
  std::vector<std::string> faces;
  for (const char* f : {"lt", "rt", "up", "dn", "fw", "bw"})
    if (fs::exists(std::string("data/dump/track_") + f + ".tga")) faces.push_back(f);
  return faces;
}

TEST_F(ConsoleDrawings, TrackmapSaveWritesAllSixFacesOverTheFramesThatDrawThem) {
  // Three faces a frame: the request holds until the second frame has drawn the other three.
  Start("envmap\n{\n  live_track=1\n  {\n    fbo=1\n    size=32\n    sides_per_frame=3\n  }\n}\n");
  ASSERT_NE(m->GetLiveEnvMap(), nullptr);
  RScript("envmap render");
  EXPECT_TRUE(Printed("** Envmap render_once is not on!"));
  RScript("trackmap save");
  m->GetScene()->Paint();
  EXPECT_EQ(DumpedFaces().size(), 3u);
  EXPECT_FALSE(Printed("Trackmap saved."));
  m->GetScene()->Paint();
  EXPECT_EQ(DumpedFaces().size(), 6u);
  EXPECT_TRUE(Printed("Trackmap saved."));
  EXPECT_EQ(m->GetScene()->GetDumpRequest(), 0);
  // A 32-bit picture of the face's size: header and 32 x 32 pixels of four bytes.
  std::FILE* f = std::fopen("data/dump/track_dn.tga", "rb");
  ASSERT_NE(f, nullptr);
  unsigned char header[18];
  ASSERT_EQ(std::fread(header, 1, 18, f), 18u);
  EXPECT_EQ(header[2], 2);  // true colour
  EXPECT_EQ(header[12] | header[13] << 8, 32);
  EXPECT_EQ(header[14] | header[15] << 8, 32);
  EXPECT_EQ(header[16], 32);
  // The file holds the face as the cube map has it (the file's rows bottom first, BGRA).
  std::vector<unsigned char> px(32 * 32 * 4);
  ASSERT_EQ(std::fread(px.data(), 1, px.size(), f), px.size());
  std::fclose(f);
  std::vector<unsigned char> face(32 * 32 * 4);
  m->GetLiveEnvMap()->GetCubeTexture()->Select();
  glGetTexImage(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, GL_RGBA, GL_UNSIGNED_BYTE, face.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  int differ = 0;
  for (size_t i = 0; i < px.size(); i += 4)
    differ += px[i] != face[i + 2] || px[i + 1] != face[i + 1] || px[i + 2] != face[i];
  EXPECT_EQ(differ, 0);
  // The ground below and the sky above: each file its own face.
  std::FILE* up = std::fopen("data/dump/track_up.tga", "rb");
  ASSERT_NE(up, nullptr);
  unsigned char sky[18 + 4];
  ASSERT_EQ(std::fread(sky, 1, sizeof sky, up), sizeof sky);
  std::fclose(up);
  EXPECT_NE(std::vector<unsigned char>(sky + 18, sky + 21),
            std::vector<unsigned char>(px.begin(), px.begin() + 3));
}

TEST_F(ConsoleDrawings, EnvmapRenderDrawsAMapDrawnOnceAgain) {
  Start("envmap\n{\n  live_track=1\n  {\n    fbo=1\n    size=32\n    render_once=1\n  }\n}\n");
  RScene* scene = m->GetScene();
  scene->Paint();
  scene->Paint();
  EXPECT_EQ(scene->GetEnvFacesRendered(), 6);
  RScript("trackmap save");
  scene->Paint();
  EXPECT_TRUE(DumpedFaces().empty()) << "saved on the next drawing of the map";
  RScript("envmap render");
  EXPECT_TRUE(Printed("Rerendering envmap"));
  scene->Paint();
  EXPECT_EQ(scene->GetEnvFacesRendered(), 12);
  EXPECT_EQ(DumpedFaces().size(), 6u);
  EXPECT_TRUE(Printed("Trackmap saved."));
  scene->Paint();
  EXPECT_EQ(scene->GetEnvFacesRendered(), 12) << "and once only";
}

}  // namespace
