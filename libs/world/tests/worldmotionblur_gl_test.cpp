// Motion blur under a real GL context: the methods a build accepts, the
// frames the present gate holds back and the picture it then shows (the
// accumulation in its float render target, the three-frame software blend),
// the feedback method's render size and the frame-rate adaptation.
#include "world/worldmotionblur.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/gpuprograms.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/screen/ddistorter.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dfbotexture.h"

namespace {

// The software blend accepts only this width, so the window and the views are 800 wide. The small
// height keeps the pixel work low.
constexpr int kWidth = 800, kHeight = 64;

// Opens a window with a GL context for each test. The scene is made by the test itself, because
// the build and the settings differ from one to the next.
class MotionBlurGL : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so no test draws without a context.
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "blurtest", kWidth, kHeight), nullptr);
    tsDropGPUPrograms();
  }
  // GL errors are read first, so that they come from the test and not from the cleaning up. The
  // scene and the programs then go before the app that was opened for them.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    scene.reset();
    tsDropGPUPrograms();
    delete app;
  }
  // The keys, separated by newlines, go inside renderer.motion_blur. The file name is relative,
  // and callers make a TempDir first. The pointer returned belongs to the scene's renderer, so it
  // is dead once the scene is replaced or reset.
  WorldMotionBlur* Blur(ZQBuild build, const std::string& keys) {
    TempDir::WriteFile("blur.ini", "renderer\n{\nmotion_blur\n{\n" + keys + "\n}\n}\n");
    ini = std::make_unique<QInfo>("blur.ini");
    scene = std::make_unique<WorldScene>(build);
    WorldMotionBlur* blur = scene->GetRenderer()->GetMotionBlur();
    blur->LoadSettings(ini.get(), "renderer.motion_blur");
    return blur;
  }
  // Fills whatever framebuffer is bound: the window by default, or the blur's frame target after
  // BeginFrame.
  void Clear(int grey) {
    glViewport(0, 0, kWidth, kHeight);
    const float g = static_cast<float>(grey) / 255.0f;
    glClearColor(g, g, g, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Reads from the bound framebuffer with y counted from the bottom. The red channel is enough,
  // since the pictures are grey or differ in red.
  int Red(int x, int y) {
    glFinish();
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return p[0];
  }

  QApp* app = nullptr;
  std::unique_ptr<QInfo> ini;
  std::unique_ptr<WorldScene> scene;
};

TEST_F(MotionBlurGL, MethodsOutOfRangeAndTheFramebufferMethodInTheSimulatorAreRefused) {
  TempDir dir;
  // The simulator's build cannot use method 4, so loading it leaves no blur at all instead of
  // picking another method.
  WorldMotionBlur* blur = Blur(ZQBuild::Simulator, "method=4");
  EXPECT_EQ(blur->GetMethod(), WorldMotionBlur::METHOD_NONE);
  EXPECT_NE(TempDir::ReadFile("QLOG.txt").find("renderer.motion_blur.method is set to 4, but this "
                                                "Tovik executable doesn't support Cg - not using "
                                                "FBO's."),
            std::string::npos);
  blur->SetMethod(2);
  WarningCapture warnings;
  // A number outside the range is refused with a warning, and the method set before stays in
  // force.
  blur->SetMethod(5);
  EXPECT_EQ(blur->GetMethod(), 2);
  EXPECT_EQ(warnings.Count("WorldMotionBlur:SetMethod(5) out of range 0..4"), 1);
  // The feedback method renders into the next powers of two.
  blur->SetViewRect(0, 0, 1024, 768);
  int x, y, w, h;
  blur->GetRenderRect(&x, &y, &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1024);
  EXPECT_EQ(scene->GetRenderer()->GetMode(), 2);
}

TEST_F(MotionBlurGL, AccumulationShowsTheMeanOfFourFramesEveryFifth) {
  TempDir dir;
  WorldMotionBlur* blur = Blur(ZQBuild::Simulator, "method=1\npasses=4\naccum_factor=1");
  ASSERT_EQ(blur->GetMethod(), WorldMotionBlur::METHOD_ACCUMULATE);
  blur->SetViewRect(0, 0, kWidth, kHeight);
  for (int round = 0; round < 2; round++) {
    // The mean is (40 + 80 + 120 + 160) / 4 = 100, which none of the four frames has, so showing a
    // single frame would fail. The second round shows that the sum starts afresh after each
    // picture.
    const int greys[4] = {40, 80, 120, 160};
    for (int g : greys) {
      Clear(g);
      // False means that the frame is held back and must not be shown.
      EXPECT_FALSE(blur->PresentGate()) << g;
    }
    // White is chosen because it would be noticed: counted as a fifth frame it would raise the
    // mean to 131.
    Clear(255);  // the fifth frame is replaced by the mean of the four
    EXPECT_TRUE(blur->PresentGate());
    EXPECT_NEAR(Red(kWidth / 2, kHeight / 2), 100, 2) << round;
    // A pixel near the corner shows that the mean covers the view and not just its middle.
    EXPECT_NEAR(Red(3, 3), 100, 2) << round;
  }
}

TEST_F(MotionBlurGL, SoftwareBlendRunsOnlyForViewsEightHundredWide) {
  TempDir dir;
  WorldMotionBlur* blur = Blur(ZQBuild::Simulator, "method=3");
  // At another width no bitmaps are made and the gate lets the first frame through, so the method
  // has no effect instead of stalling the picture.
  blur->SetViewRect(0, 0, 1024, kHeight);
  EXPECT_FALSE(blur->HasSoftwareBitmaps());
  EXPECT_TRUE(blur->PresentGate());
  blur->SetViewRect(0, 0, kWidth, kHeight);
  ASSERT_TRUE(blur->HasSoftwareBitmaps());
  // Three different greys show which frame has the full weight: 100 + 40 / 4 + 80 / 4 = 130, while
  // giving it to the last one would make 115. The weights add up to 1.5, and these greys keep the
  // sum below white.
  Clear(100);
  EXPECT_FALSE(blur->PresentGate());
  Clear(40);
  EXPECT_FALSE(blur->PresentGate());
  Clear(80);
  EXPECT_TRUE(blur->PresentGate());
  // The first frame with a quarter of each of the two after it.
  EXPECT_NEAR(Red(kWidth / 2, kHeight / 2), 100 + 10 + 20, 2);
}

TEST_F(MotionBlurGL, FramebufferBlurWeakensBelowAHundredFramesASecond) {
  TempDir dir;
  WorldMotionBlur* blur = Blur(ZQBuild::Editor, "method=4\nblur_alpha=0.8");
  ASSERT_EQ(blur->GetMethod(), WorldMotionBlur::METHOD_FBO);
  // Below 100 frames a second the alpha shrinks in proportion, 0.8 x 50 / 100 = 0.4; above that it
  // stays at the setting. Going from 50 back up to 100 also shows that each call starts from the
  // setting and not from the last result.
  const struct {
    float fps, alpha;
  } cases[] = {{50, 0.4f}, {100, 0.8f}, {200, 0.8f}};
  for (const auto& c : cases) {
    blur->AdaptToFrameRate(c.fps);
    EXPECT_FLOAT_EQ(blur->GetBlurAlpha(), c.alpha) << c.fps;
  }
  blur->SetViewRect(0, 0, kWidth, kHeight);
  ASSERT_NE(blur->GetFrameTarget(), nullptr);
  // The frame drawn into the target reaches the window through the step.
  blur->BeginFrame();
  Clear(200);
  // With alpha 0 nothing of an earlier frame is mixed in, so the grey drawn must come out
  // unchanged.
  blur->SetBlurAlpha(0);
  blur->Step();
  glClearColor(0, 0, 0, 1);
  EXPECT_NEAR(Red(kWidth / 2, kHeight / 2), 200, 3);
}

// The shipped final pass warps the frame through the distorter's lookup: a
// grid moved an eighth of the screen to the right moves the picture with it.
TEST_F(MotionBlurGL, DistortionGridWarpsTheFrameInTheFinalPass) {
  TempDir dir;
  std::string points;
  // The key ends in the row and then the column, and the value is x and y as fractions of the
  // screen. Point 12 is at 2 / 4 + 0.125 = 0.625 across and 1 / 4 = 0.25 along the other axis.
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++)
      points += "control_point_" + std::to_string(r) + std::to_string(c) + "=" +
                std::to_string(c / 4.0 + 0.125) + " " + std::to_string(r / 4.0) + "\n";
  TempDir::WriteFile("blur.ini",
                     "renderer\n{\nmotion_blur\n{\nmethod=4\nfs_filter1=projector_f.cg\n"
                     "distorter\n{\nenable=1\ntexture_size=64\n" +
                         points + "}\n}\n}\n");
  ini = std::make_unique<QInfo>("blur.ini");
  scene = std::make_unique<WorldScene>(ZQBuild::Editor);
  // The path must be set before LoadSettings, which is where the filter named in the settings gets
  // its program. That is why the Blur helper is not used here.
  scene->GetRenderer()->SetFullscreenShaderPath(TOVIK_SOURCE_DIR
                                                "/data/renderer/fullscreen_shaders_hdr");
  WorldMotionBlur* blur = scene->GetRenderer()->GetMotionBlur();
  blur->LoadSettings(ini.get(), "renderer.motion_blur");
  blur->SetViewRect(0, 0, kWidth, kHeight);
  ASSERT_NE(blur->GetFrameTarget(), nullptr);
  // If the filter had no program, the pixel checks below would say nothing about the grid, so this
  // stops the test first.
  ASSERT_GT(blur->GetFilterProgram(1), 0);
  ASSERT_TRUE(blur->GetDistorter()->IsEnabled());
  // The frame: red on the left half, green on the right.
  blur->BeginFrame();
  Clear(0);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // glClear obeys the scissor box, so the green reaches the right half only. The test is switched
  // off again before Step, which would otherwise draw into that half alone.
  glEnable(GL_SCISSOR_TEST);
  glScissor(kWidth / 2, 0, kWidth / 2, kHeight);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  blur->SetBlurAlpha(0);
  blur->Step();
  // The edge moves from 400 to 500.
  EXPECT_EQ(Red(450, kHeight / 2), 255);
  EXPECT_EQ(Red(380, kHeight / 2), 255);
  EXPECT_EQ(Red(550, kHeight / 2), 0);
  EXPECT_EQ(Red(700, kHeight / 2), 0);
}

}  // namespace

namespace {

// The plainest node that can be put into a scene; it adds nothing but a class name.
struct Marker : WorldNode {
  explicit Marker(WorldScene* s) : WorldNode(s, "marker", "marker") {}
  const char* GetClassName() const override { return "marker"; }
};

TEST_F(MotionBlurGL, ExposureConvergesToTheClampedOffsetWithLuminanceOneInTheSimulator) {
  TempDir dir;
  // The goal is offset - gradient x luminance, held between min and max: 3 is cut to 2, and 0.1 is
  // raised to 0.4. The number of steps differs between the cases and must not change where the
  // value settles.
  const struct {
    const char* keys;
    float want;
  } cases[] = {{"offset=3\ngradient=0\nmin=0.4\nmax=2\nsteps=1", 2.0f},
               {"offset=0.1\ngradient=0\nmin=0.4\nsteps=0", 0.4f},
               {"offset=1.5\ngradient=0.5\nmin=0.4\nsteps=3", 1.0f}};  // 1.5 - 0.5 x 1.0
  for (const auto& c : cases) {
    TempDir::WriteFile("ae.ini", std::string("renderer\n{\nauto_exposure\n{\nenable=1\ngain=0.05\n") +
                                     c.keys + "\n}\n}\n");
    QInfo ae("ae.ini");
    scene = std::make_unique<WorldScene>(ZQBuild::Simulator);
    scene->LoadSettings(&ae, "renderer");
    EXPECT_FLOAT_EQ(scene->GetRenderer()->MeasureLuminance(), 1.0f);
    auto marker = std::make_unique<Marker>(scene.get());
    scene->AddNode(marker.get(), nullptr);
    // The exposure moves gradually with a gain of 0.05, so it takes many renders before it can be
    // compared with its goal.
    for (int i = 0; i < 400; i++)
      scene->Render();
    EXPECT_NEAR(scene->GetExposure().value, c.want, 0.01f) << c.keys;
    EXPECT_FLOAT_EQ(scene->GetAtmosphere().exposure, scene->GetExposure().value);
    marker.reset();  // the nodes go before their scene
    scene.reset();
  }
}

TEST_F(MotionBlurGL, AUniformGreyFrameMeasuresHalfLuminanceInTheEditorsBuild) {
  TempDir dir;
  WorldMotionBlur* blur = Blur(ZQBuild::Editor, "method=4");
  blur->SetViewRect(0, 0, kWidth, kHeight);
  ASSERT_NE(blur->GetFrameTarget(), nullptr);
  blur->BeginFrame();
  glViewport(0, 0, kWidth, kHeight);
  // The colour is set directly because the Clear helper takes whole steps of 255 and could not
  // give exactly one half.
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  blur->Step();
  // Here the luminance is taken from the drawn frame, unlike the simulator's build, which reports
  // 1.
  EXPECT_NEAR(scene->GetRenderer()->MeasureLuminance(), 0.5f, 0.01f);
}

}  // namespace

namespace {

TEST_F(MotionBlurGL, BloomChainHalvesItsTargetsInTheEditorsBuild) {
  TempDir dir;
  // Each width is half the one before, rounded down: 301 gives 150 and then 75. The odd width
  // covers the rounding that 512 never needs.
  const struct {
    int width;
    int widths[3];
  } cases[] = {{512, {512, 256, 128}}, {301, {301, 150, 75}}};
  for (const auto& c : cases) {
    TempDir::WriteFile("bloom.ini", "renderer\n{\nbloom\n{\nenable=1\nwidth=" +
                                        std::to_string(c.width) +
                                        "\nheight=64\n}\nmotion_blur\n{\nmethod=4\n}\n}\n");
    QInfo bloom("bloom.ini");
    scene = std::make_unique<WorldScene>(ZQBuild::Editor);
    WorldRenderer* r = scene->GetRenderer();
    r->SetFullscreenShaderPath(TOVIK_SOURCE_DIR "/data/renderer/fullscreen_shaders_hdr");
    scene->LoadSettings(&bloom, "renderer");
    WorldMotionBlur* blur = r->GetMotionBlur();
    {
      WarningCapture warnings;
      // Bloom reads the motion blur's frame target, which does not exist until a view rectangle is
      // set. Until then the call must warn once and return.
      r->RenderBloomMap();  // no frame target yet
      EXPECT_EQ(warnings.Count("WorldRenderer:RenderBloomMap(); no motionblur FBO! Set "
                               "renderer.bloom.enable to 0."),
                1);
    }
    blur->SetViewRect(0, 0, kWidth, kHeight);
    blur->BeginFrame();
    Clear(255);
    // The bloom map is made after the frame is drawn and before Step, which takes the three
    // targets as its inputs.
    r->RenderBloomMap();
    blur->Step();
    for (int i = 0; i < 3; i++) {
      ASSERT_NE(r->GetBloomTarget(i), nullptr) << i;
      EXPECT_EQ(r->GetBloomTarget(i)->GetWidth(), c.widths[i]) << c.width << " " << i;
      EXPECT_EQ(blur->GetBloomInput(i), r->GetBloomTarget(i));
    }
    // A white frame is bright everywhere: the last chain target holds light.
    GLint previous = 0;
    // The binding is saved and put back, because Red reads from whatever is bound and the scene is
    // torn down afterwards.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, r->GetBloomTarget(2)->GetFrameBuffer());
    EXPECT_GT(Red(c.widths[2] / 2, 8), 200) << c.width;
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    scene.reset();
  }
}

}  // namespace
