// The effect nodes drawn into a real GL context and read back: a particle
// quad at its projection, faded with its life; a particle's size from its
// texture's shape; a skid mark darkening the road; the foreground fade and
// the callback node drawing after it in the render order; rain streaks.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/gpuprograms.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldcallbacknode.h"
#include "world/worldforegroundnode.h"
#include "world/worldparticleemitter.h"
#include "world/worldrainnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"
#include "zq/camera/dcamera.h"
#include "zq/texture/dbitmaptexture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;

// An opaque white TGA of w x h.
void WriteWhiteTGA(const std::string& path, int w, int h) {
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(w & 0xff),
                              static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h & 0xff),
                              static_cast<uint8_t>(h >> 8), 32, 8};
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(header), 18);
  const std::vector<char> px(static_cast<size_t>(w * h * 4), static_cast<char>(0xff));
  f.write(px.data(), static_cast<std::streamsize>(px.size()));
}

DTexture* WhiteTexture() {
  QBitMap pixel(32, 1, 1);
  uint8_t* p = pixel.GetBuffer();
  p[0] = p[1] = p[2] = p[3] = 255;
  return new DBitMapTexture(&pixel);
}

class EffectsGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "effectstest", kSize, kSize), nullptr);
    tsDropGPUPrograms();
    scene = std::make_unique<WorldScene>();
    scene->GetFog().density = 0;
    Look(DVector3(0, 0, 5), DVector3(0, 0, 0));
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    nodes.clear();
    scene.reset();
    tsDropGPUPrograms();
    delete app;
  }
  void Look(const DVector3& from, const DVector3& at) {
    DCamera* cam = scene->GetCamera();
    cam->from = from;
    cam->target = at;
    cam->fov = 60;
    cam->aspect = 1;
    cam->zNear = 0.1f;
    cam->viewportWidth = cam->viewportHeight = kSize;
  }
  template <class T>
  T* Add(std::unique_ptr<T> node) {
    T* raw = node.get();
    scene->AddNode(raw, nullptr);
    nodes.push_back(std::move(node));
    return raw;
  }
  void Frame(float grey = 0) {
    glClearColor(grey, grey, grey, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Render();
    glFinish();
  }
  std::array<int, 3> Pixel(int x, int y) {
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  void Project(float x, float y, float z, int* px, int* py) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    ASSERT_TRUE(gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz));
    *px = static_cast<int>(wx);
    *py = static_cast<int>(wy);
  }
  std::unique_ptr<WorldParticleEmitter> Emitter(const std::string& body,
                                                const char* folder = "shaders") {
    TempDir::WriteFile("p.ini", "t\n{\n" + body + "\n}\n");
    ini = std::make_unique<QInfo>("p.ini");
    return std::make_unique<WorldParticleEmitter>(scene.get(), ini.get(), "t", folder);
  }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<QInfo> ini;
  std::vector<std::unique_ptr<WorldNode>> nodes;
};

// Both builds: the simulator's quads built on the processor, the editor's
// expanded by the shipped programs from the per-particle arrays.
TEST_F(EffectsGL, ParticleQuadSitsAtItsProjectionAtHalfAlphaAtHalfLife) {
  TempDir dir;
  WriteWhiteTGA("white.tga", 4, 4);
  for (ZQBuild build : {ZQBuild::Simulator, ZQBuild::Editor}) {
    nodes.clear();
    scene = std::make_unique<WorldScene>(build);
    scene->GetFog().density = 0;
    Look(DVector3(0, 0, 5), DVector3(0, 0, 0));
    auto* e = Add(Emitter("texture=white.tga\nlife=2\nsize=0.5\nmax_alpha=1",
                          TOVIK_SOURCE_DIR "/data/renderer/shaders"));
    ASSERT_NE(e->GetTexture(), nullptr);
    if (build == ZQBuild::Editor) {
      ASSERT_GT(e->GetVertexProgram(), 0);
      ASSERT_GT(e->GetFragmentProgram(), 0);
      EXPECT_TRUE(e->ProgramTakesColour());
      EXPECT_FALSE(e->ProgramTakesVelocity());
    } else {
      EXPECT_EQ(e->GetVertexProgram(), 0);
    }
    e->Spawn(DVector3(1, 0, 0), nullptr, nullptr);
    e->StepParticles(1.0f);
    Frame();
    int cx = 0, cy = 0, ox = 0, oy = 0, fx = 0, fy = 0, bx = 0, by = 0;
    Project(1, 0, 0, &cx, &cy);
    Project(1.3f, 0.3f, 0, &ox, &oy);  // inside the quad (half size 0.5)
    Project(1.7f, 0, 0, &bx, &by);     // just beyond its edge
    Project(-1, 0, 0, &fx, &fy);       // elsewhere: nothing
    EXPECT_NEAR(Pixel(cx, cy)[0], 128, 6) << int(build);
    EXPECT_NEAR(Pixel(ox, oy)[1], 128, 6) << int(build);
    EXPECT_EQ(Pixel(bx, by)[0], 0) << int(build);
    EXPECT_EQ(Pixel(fx, fy)[0], 0) << int(build);
    // Dead: nothing is drawn, and the emitter reserves no block.
    e->StepParticles(1.5f);
    Frame();
    EXPECT_EQ(Pixel(cx, cy)[0], 0) << int(build);
  }
}

// A program that asks for the velocity gets it on unit 2; more particles than
// one batch holds are all drawn.
TEST_F(EffectsGL, ParticleProgramsTakeTheVelocityAndEveryBatch) {
  TempDir dir;
  WriteWhiteTGA("white.tga", 4, 4);
  fs::create_directories("fast");
  TempDir::WriteFile("fast/particles_v.cg",
                     "#version 120\n#pragma annotation color 0\n#pragma annotation velocity 1\n"
                     "void main() { vec2 c = gl_MultiTexCoord0.xy * 2.0 - 1.0;\n"
                     "  gl_Position = gl_ModelViewProjectionMatrix *\n"
                     "      vec4(gl_Vertex.xyz + vec3(c.y, c.x, 0.0) * gl_MultiTexCoord1.x, 1.0);\n"
                     "  gl_TexCoord[1] = vec4(gl_MultiTexCoord2.xyz, 1.0); }\n");
  TempDir::WriteFile("fast/particles_f.cg",
                     "#version 120\nvoid main() { gl_FragColor = gl_TexCoord[1]; }\n");
  scene = std::make_unique<WorldScene>(ZQBuild::Editor);
  scene->GetFog().density = 0;
  Look(DVector3(0, 0, 5), DVector3(0, 0, 0));
  auto* e =
      Add(Emitter("texture=white.tga\nlife=10\nsize=0.05\nmax=5000\n"
                  "startvelocity=0 1 0\nmax_alpha=1",
                  "fast"));
  ASSERT_GT(e->GetVertexProgram(), 0);
  EXPECT_FALSE(e->ProgramTakesColour());
  EXPECT_TRUE(e->ProgramTakesVelocity());
  // 4,999 particles in one place, the last one apart: it is in the second batch.
  for (int i = 0; i < 4999; i++)
    e->Spawn(DVector3(-1, 0, 0), nullptr, nullptr);
  e->Spawn(DVector3(1, 0, 0), nullptr, nullptr);
  ASSERT_EQ(e->GetLiveCount(), 5000);
  Frame();
  int x = 0, y = 0;
  Project(1, 0, 0, &x, &y);
  EXPECT_EQ(Pixel(x, y), (std::array<int, 3>{0, 255, 0}));  // the velocity (0, 1, 0)
  Project(-1, 0, 0, &x, &y);
  EXPECT_EQ(Pixel(x, y), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(EffectsGL, ParticleSizeFollowsTheTextureShape) {
  TempDir dir;
  WriteWhiteTGA("wide.tga", 256, 64);
  auto e = Emitter("texture=wide.tga\nsize=2");
  e->Spawn(DVector3(0, 0, 0), nullptr, nullptr);
  const WorldParticle& p = e->GetLive(0);
  EXPECT_FLOAT_EQ(p.size[0], 2.0f);
  EXPECT_FLOAT_EQ(p.size[1], 0.5f);
  EXPECT_FLOAT_EQ(p.size[2], 2.0f);
}

// Both builds darken alike: the editor's through the shipped programs.
TEST_F(EffectsGL, SkidMarkDarkensTheRoadByAQuarterOfItsBrightness) {
  TempDir dir;
  TempDir::WriteFile("fx.ini", "fx\n{\nskid_mark_buffer=16\nskid_mark_enable=1\n}\n");
  QInfo fx("fx.ini");
  for (ZQBuild build : {ZQBuild::Simulator, ZQBuild::Editor}) {
    nodes.clear();
    scene = std::make_unique<WorldScene>(build);
    scene->GetFog().density = 0;
    Look(DVector3(0, 10, 0.01f), DVector3(0, 0, 0));
    auto* skid = Add(std::make_unique<WorldSkidmarkNode>(scene.get(), "skidmark"));
    skid->Init(&fx, "fx", TOVIK_SOURCE_DIR "/data/renderer/shaders");
    EXPECT_EQ(skid->GetVertexProgram() > 0, build == ZQBuild::Editor);
    EXPECT_EQ(skid->GetFragmentProgram() > 0, build == ZQBuild::Editor);
    DTexture* white = WhiteTexture();
    skid->SetTexture(white);
    const int s = skid->AddPoint(-1, DVector3(-2, 0, 0), 1, 2);
    skid->AddPoint(s, DVector3(0, 0, 0), 1, 2);
    skid->AddPoint(s, DVector3(2, 0, 0), 1, 2);
    Frame(0.8f);
    int mx = 0, my = 0, ox = 0, oy = 0;
    Project(1, 0, 0, &mx, &my);  // on the ribbon (drawn from x 0 to 2)
    Project(1, 0, 3, &ox, &oy);  // beside it
    const int road = Pixel(ox, oy)[0];
    EXPECT_NEAR(road, 204, 2);
    // Black at alpha 0.75 x intensity over the road.
    EXPECT_NEAR(Pixel(mx, my)[0], road * 0.25, 3) << int(build);
    // At intensity 0.5 (its last slot moved by UpdateEnd) the mark is lighter.
    skid->UpdateEnd(s, DVector3(2, -0.01f, 0), 0.5f, 2);
    skid->AddPoint(s, DVector3(4, 0, 0), 0.5f, 2);
    Frame(0.8f);
    int hx = 0, hy = 0;
    Project(3, 0, 0, &hx, &hy);
    EXPECT_NEAR(Pixel(hx, hy)[0], road * (1 - 0.375), 3) << int(build);
  }
  // The editor's marks are what its programs make of them.
  fs::create_directories("red");
  TempDir::WriteFile("red/skidmark_v.cg",
                     "#version 120\nvoid main() { gl_Position = ftransform(); }\n");
  TempDir::WriteFile("red/skidmark_f.cg",
                     "#version 120\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n");
  auto* red = Add(std::make_unique<WorldSkidmarkNode>(scene.get(), "red"));
  red->Init(&fx, "fx", "red");
  red->SetTexture(WhiteTexture());
  const int r = red->AddPoint(-1, DVector3(0, 0, -2), 1, 2);
  red->AddPoint(r, DVector3(0, 0, -4), 1, 2);
  red->AddPoint(r, DVector3(0, 0, -6), 1, 2);
  Frame(0.8f);
  int px = 0, py = 0;
  Project(0, 0, -5, &px, &py);  // drawn from z -4 to -6
  EXPECT_EQ(Pixel(px, py), (std::array<int, 3>{255, 0, 0}));
}

void PaintWhiteCentre(int) {
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glVertex3f(-0.5f, -0.5f, 0);
  glVertex3f(0.5f, -0.5f, 0);
  glVertex3f(0.5f, 0.5f, 0);
  glVertex3f(-0.5f, 0.5f, 0);
  glEnd();
}

TEST_F(EffectsGL, ForegroundFadeDarkensAndTheCallbackDrawsAfterItInSortOrder) {
  // Added first, so only the sort order can put it after the fade.
  Add(std::make_unique<WorldCallbackNode>(scene.get(), "dials3D", PaintWhiteCentre, 0));
  auto* fgr = Add(std::make_unique<WorldForegroundNode>(scene.get(), "fgr"));
  fgr->SetFade(0.75f);
  Frame(1.0f);
  EXPECT_NEAR(Pixel(2, 2)[0], 128, 3);        // white under black at alpha 0.5
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2)[0], 255);  // the callback's quad over the fade
  fgr->SetFade(0.5f);
  Frame(1.0f);
  EXPECT_EQ(Pixel(2, 2)[0], 255);  // no darkening at half level
}

TEST_F(EffectsGL, RainStreaksDrawOverTheViewOnlyWithALevel) {
  TempDir dir;
  auto* rain = Add(std::make_unique<WorldRainNode>(scene.get(), "rain"));
  rain->LoadSettings(nullptr, "renderer.rain", "shaders");
  DTexture* white = WhiteTexture();
  white->Attach();
  rain->AddTexture(white);
  rain->SetRain(0.5f);
  Frame();
  // Three white layers, each at the level's alpha, over black.
  EXPECT_NEAR(Pixel(kSize / 2, kSize / 2)[0], 255 * (1 - 0.5 * 0.5 * 0.5), 4);
  rain->SetRain(0);
  Frame();
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2)[0], 0);
  nodes.clear();
  ZQ_DETACH_TEXTURE(white);
}

// The editor's build draws method 1: boxes of streaks around the eye, added
// to the picture by the shipped programs; none without a level.
TEST_F(EffectsGL, RainBoxesAddStreaksAroundTheEyeInTheEditorsBuild) {
  TempDir dir;
  fs::create_directories("data/images");
  fs::copy_file(fs::path(TOVIK_SOURCE_DIR) / "data/images/snowflake.tga",
                "data/images/snowflake.tga");
  TempDir::WriteFile("rain.ini", "renderer\n{\nrain\n{\nmethod=1\nparticles_per_box=3000\n}\n}\n");
  QInfo rainIni("rain.ini");
  scene = std::make_unique<WorldScene>(ZQBuild::Editor);
  scene->GetFog().density = 0;
  Look(DVector3(0, 1, 5), DVector3(0, 1, 0));
  auto* rain = Add(std::make_unique<WorldRainNode>(scene.get(), "rain"));
  {
    // Without its programs the method gives way to the streaks.
    WarningCapture warnings;
    rain->LoadSettings(&rainIni, "renderer.rain", "missing");
    EXPECT_EQ(rain->GetMethod(), WorldRainNode::METHOD_STREAKS);
    EXPECT_EQ(warnings.Count("WorldRainNode::CreateParticles(); no rain programs in 'missing'"), 1);
  }
  rain->LoadSettings(&rainIni, "renderer.rain", TOVIK_SOURCE_DIR "/data/renderer/shaders");
  ASSERT_EQ(rain->GetMethod(), WorldRainNode::METHOD_PARTICLE_BOXES);
  EXPECT_GT(rain->GetVertexProgram(), 0);
  EXPECT_GT(rain->GetFragmentProgram(), 0);
  for (int b = 0; b < 3; b++)
    EXPECT_NE(rain->GetBuffer(b), 0u) << b;
  auto lit = [&] {
    int n = 0;
    for (int y = 0; y < kSize; y++)
      for (int x = 0; x < kSize; x++)
        n += Pixel(x, y)[0] > 0 ? 1 : 0;
    return n;
  };
  rain->SetSnow(1.0f);
  Frame();
  const int snowing = lit();
  EXPECT_GT(snowing, 20);
  EXPECT_LT(snowing, kSize * kSize);  // flakes, not a sheet
  rain->SetSnow(0);
  Frame();
  EXPECT_EQ(lit(), 0);
}

}  // namespace
