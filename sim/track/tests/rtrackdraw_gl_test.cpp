// The track's drawings on a real GL context, pixels read back: debug lines of the demo track,
// the racing-line strip, the pace-note images and the sun's flare.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qinfo.h"
#include "physics/plightning.h"
#include "physics/pnewtonworld.h"
#include "physics/ptimeline.h"
#include "sim/race/tv.h"
#include "sim/track/renvironment.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rracingline.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "zq/camera/dcamera.h"
#include "zq/texture/dglobal.h"

namespace {

constexpr int kSize = 64;

// Pixels whose colour is near (r, g, b) in 0..255.
int CountPixels(int r, int g, int b, int tolerance = 40) {
  std::vector<unsigned char> px(kSize * kSize * 4);
  glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  int n = 0;
  for (int i = 0; i < kSize * kSize; i++)
    if (std::abs(px[4 * i] - r) <= tolerance && std::abs(px[4 * i + 1] - g) <= tolerance &&
        std::abs(px[4 * i + 2] - b) <= tolerance)
      n++;
  return n;
}

void Clear() {
  glViewport(0, 0, kSize, kSize);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// A camera above the point, looking down.
void LookDownAt(const DVector3& p, float height = 40) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, 1, 1, 1000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(p.x, p.y + height, p.z, p.x, p.y, p.z, 0, 0, 1);
}

void Pixels2D() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, 0, kSize, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
}

class TrackDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "drawtest", kSize, kSize), nullptr);
    zqGetDGlobal();
    tvSetScreenSize(kSize, kSize);
  }
  void TearDown() override {
    track.reset();
    tvResetScreenScale();
    delete app;
  }
  void LoadDemoTrack() {
    MakeDirs("data/tracks");
    std::filesystem::copy(std::string(TOVIK_SOURCE_DIR) + "/data/tracks/tovik_ring",
                          "data/tracks/tovik_ring", std::filesystem::copy_options::recursive);
    track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(&world);
    ASSERT_TRUE(track->Load());
  }

  TempDir dir;
  QApp* app = nullptr;
  PNewtonWorld world;
  std::unique_ptr<RTrackVRML> track;
};

}  // namespace

TEST_F(TrackDrawTest, DebugDrawingsOfTheDemoTrackPaint) {
  LoadDemoTrack();
  const PTimeLine* line = track->GetTimeLine(0);
  ASSERT_NE(line, nullptr);
  const DVector3 middle = (line->from + line->to) * 0.5f;

  Clear();
  LookDownAt(middle);
  track->PaintTimeLines();
  EXPECT_GT(CountPixels(255, 255, 0), 3) << "yellow fence";

  const RSplineLine* start = track->GetSplines().GetLine(0);
  Clear();
  LookDownAt((start->cp0 + start->cp1) * 0.5f);
  track->PaintSplines(2);
  EXPECT_GT(CountPixels(255, 0, 0, 100), 3) << "red spline edges";
  EXPECT_GT(CountPixels(0, 255, 0, 20), 3) << "the start line";
  EXPECT_GT(CountPixels(102, 230, 102, 20), 3) << "the selected line";

  Clear();
  LookDownAt(middle);
  track->PaintCollision();
  EXPECT_GT(CountPixels(255, 255, 255, 10), 3) << "white collision polygons";

  Clear();
  LookDownAt(track->GetGridPos(0).from);
  track->PaintLines();
  EXPECT_GT(CountPixels(0, 255, 0), 3) << "green grid fences";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TrackDrawTest, RacingLineStripShowsItsColours) {
  LoadDemoTrack();
  const RSplineRep& splines = track->GetSplines();
  const int n = splines.GetLineCount();
  // Constant speed but for one stretch of hard braking just ahead of line 10.
  std::vector<RRacingLine::LineSample> samples(static_cast<size_t>(n), {40, 0.5f});
  for (int i = 12; i < n; i++) samples[static_cast<size_t>(i)].velocity = 20;
  RRacingLine line;
  line.Build(splines, samples.data(), n);
  ASSERT_EQ(line.GetVertexCount(), 2 * n);
  EXPECT_FLOAT_EQ(line.GetColour(2 * 12).r, 1);
  EXPECT_FLOAT_EQ(line.GetColour(2 * 12).g, 0);
  EXPECT_FLOAT_EQ(line.GetColour(0).g, 1);
  const RSplineLine* l = splines.GetLine(12);
  Clear();
  LookDownAt((l->cp0 + l->cp1) * 0.5f, 12);
  line.SetFlags(RRacingLine::SHOW);  // opaque for the read-back
  line.Paint(12, false);
  EXPECT_GT(CountPixels(255, 0, 0, 30), 0) << "braking red";
  EXPECT_GT(CountPixels(0, 255, 0, 30), 0) << "green where the speed holds";
  // Switched off, nothing is drawn.
  Clear();
  line.SetFlags(0);
  line.Paint(12, false);
  EXPECT_EQ(CountPixels(0, 0, 0, 0), kSize * kSize);
}

TEST_F(TrackDrawTest, PaceNotesDrawTheirImagesCentred) {
  MakeDirs("data/images/pacenotes");
  for (const char* name : {"l1", "l2", "l3", "l4", "l5", "r1", "r2", "r3"})
    tsRunCommand(std::string("convert -size 8x8 xc:'#ff0000' -depth 8 TGA:data/images/pacenotes/") + name + ".tga");
  // Positions are on the 800 x 600 screen the display scales from: the middle here.
  TempDir::WriteFile("tovik.ini", "pacenotes\n{\n  x=400\n  y=300\n  wid=10\n  hgt=10\n}\n");
  QInfo ini("tovik.ini");
  RPaceNotes notes(&ini, true);
  ASSERT_NE(notes.GetImage(7), nullptr);
  EXPECT_EQ(notes.GetImage(8), nullptr);  // r4 is missing: loading stops there
  TempDir::WriteFile("notes.ini",
                     "pacenotes\n{\n  count=2\n  pacenote0\n  {\n    start=0\n    end=100\n    image=7\n  }\n"
                     "  pacenote1\n  {\n    start=50\n    end=150\n    image=2\n  }\n}\n");
  QInfo file("notes.ini");
  notes.Load(&file);
  notes.Update(60);
  Clear();
  Pixels2D();
  notes.Paint(0x8000, kSize);
  EXPECT_EQ(notes.GetImagesPainted(), 2);
  // Two notes, one step (10 px + the scaled 10 px gap) apart, centred on x.
  const float step = tvScaleSizeX(10) + 10;
  EXPECT_FLOAT_EQ(notes.GetFirstPaintedX(), static_cast<float>(static_cast<int>(tvScalePosX(400))) - step);
  EXPECT_NEAR(CountPixels(255, 0, 0, 30), 2 * 10 * 10, 25);
  // Without the minimap switch nothing is drawn.
  Clear();
  notes.Paint(0, kSize);
  EXPECT_EQ(notes.GetImagesPainted(), 0);
}

TEST_F(TrackDrawTest, SunFlareAndWhiteOutPaintWhileTheSunIsOnScreen) {
  MakeDirs("data/images");
  for (int i = 0; i < 5; i++)
    tsRunCommand("convert -size 8x8 xc:white -type TrueColor BMP3:data/images/flare" + std::to_string(i) + ".bmp");
  TempDir::WriteFile("tovik.ini",
                     "fx\n{\n  sun\n  {\n    length=0 0.5 1 1 1 1 1 1\n    size=0.05 0.05 0.05 0.05 "
                     "0.05 0.05 0.05 0.05\n  }\n}\n");
  QInfo ini("tovik.ini");
  RSun sun(&ini, true);
  sun.SetTimeOfDay(13 * 3600, false);
  // A camera that looks at the sun from the origin.
  DCamera camera;
  camera.viewportWidth = camera.viewportHeight = kSize;
  const DVector3 d = sun.GetDirection();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, 1, 1, 10000);
  glGetFloatv(GL_PROJECTION_MATRIX, camera.projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 0, d.x, d.y, d.z, 0, 1, 0);
  glGetFloatv(GL_MODELVIEW_MATRIX, camera.modelview.m);
  sun.CheckVisibility(camera, kSize, kSize);
  ASSERT_TRUE(sun.GetFlags() & RSun::VISIBLE);
  EXPECT_NEAR(sun.GetScreenPos().x, kSize / 2, 0.5);
  EXPECT_NEAR(sun.GetScreenPos().y, kSize / 2, 0.5);
  for (int i = 0; i < 2000; i++) sun.UpdateFade(0.001f);
  const int viewport[4] = {0, 0, kSize, kSize};
  sun.SetWhiteout(0);
  Clear();
  Pixels2D();
  sun.PaintFlare(viewport, 0);
  EXPECT_EQ(sun.GetFlareElementsDrawn(), 8);
  // Eight elements on the sun add up to white there.
  EXPECT_GT(CountPixels(255, 255, 255, 30), 20);
  EXPECT_GT(CountPixels(0, 0, 0, 0), kSize * kSize / 2);
  // The white-out brightens the whole view while the sun stands at its centre.
  sun.SetWhiteout(40000);
  Clear();
  sun.PaintFlare(viewport, 0);
  EXPECT_GT(CountPixels(229, 229, 229, 15), kSize * kSize / 2);
  // Behind a full-screen fade the sun paints nothing.
  Clear();
  sun.PaintFlare(viewport, 0.5f);
  EXPECT_EQ(sun.GetFlareElementsDrawn(), 0);

  // Looking away, the sun is not visible and the fade goes back down.
  gluLookAt(0, 0, 0, -d.x, -d.y, -d.z, 0, 1, 0);
  glGetFloatv(GL_MODELVIEW_MATRIX, camera.modelview.m);
  sun.CheckVisibility(camera, kSize, kSize);
  EXPECT_FALSE(sun.GetFlags() & RSun::VISIBLE);

  // More than 100 pixels outside the viewport the flare is not drawn, visible or not.
  const int small[4] = {200, 200, 10, 10};
  sun.SetFlags(sun.GetFlags() | RSun::VISIBLE);
  Clear();
  sun.PaintFlare(small, 0);
  EXPECT_EQ(sun.GetFlareElementsDrawn(), 0);
  EXPECT_EQ(CountPixels(0, 0, 0, 0), kSize * kSize);
}

TEST_F(TrackDrawTest, LightningFlashCoversTheView) {
  REnvironment env(nullptr, nullptr);
  const int viewport[4] = {0, 0, kSize, kSize};
  Clear();
  env.PaintFlash(viewport);
  EXPECT_EQ(CountPixels(0, 0, 0, 0), kSize * kSize);  // no flash
  env.GetLightning()->SetFlashOverride(0.5f);
  env.PaintFlash(viewport);
  EXPECT_EQ(CountPixels(128, 128, 128, 2), kSize * kSize);
}
