// Render targets against Mesa's OpenGL: creation, its clean failure (the
// callers' cue to fall back), multisample resolve, painting and the cube-map
// target, every result read back from GL.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qrect.h"
#include "testsupport/appwindow.h"
#include "texturetesthelpers.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/zqbuild.h"

// The context's extension set-up from given strings (a driver without
// framebuffer objects).
class QGLContextTestAccess {
 public:
  // The context's own vendor, renderer and version are passed back unchanged, so only the
  // extension list differs. They are copied into local strings first, so the arguments do not
  // depend on the context's storage while it sets itself up again.
  static void Init(QGLContext& c, const std::string& extensions) {
    const std::string vendor = c.GetVendor().cstr();
    const std::string renderer = c.GetRenderer().cstr();
    const std::string version = c.GetVersion().cstr();
    c.InitExtensionsFrom(vendor.c_str(), renderer.c_str(), version.c_str(), extensions.c_str());
  }
};

namespace {

using Rgba = std::array<int, 4>;
// Rgba holds ints rather than bytes so that Texel2D can answer -1 in each channel for a texel
// outside the texture, a value equal to no real colour.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};

// Each test gets its own application and 64 x 64 window. A failed assertion in SetUp skips the
// test body but still runs TearDown.
class RenderTargetGL : public ::testing::Test {
 protected:
  void SetUp() override {
    context = tsOpenShellContext(&app, "rendertargettest", 64, 64);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->HasExtension(QGLEXT_FBO));
  }
  // Targets local to a test are destroyed before this runs, so a GL error from their destructors
  // is caught here too. The error check has to come before the application is deleted, while the
  // context still exists.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }

  // Reads back the whole of level 0, because glGetTexImage cannot fetch a part, then picks one
  // texel. In a 64 x 32 texture, (63, 31) starts at byte 4 * (31 * 64 + 63) = 8188, the last four
  // of 8192. x and y must not be negative. The GL_TEXTURE_2D binding is 0 afterwards.
  static Rgba Texel2D(unsigned texture, int x, int y, int* width = nullptr) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (width) *width = w;
    std::vector<std::uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A texture without a level 0 image reports size 0 x 0; nothing is fetched then, and the range
    // check below answers -1s.
    if (!pixels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    if (x >= w || y >= h) return {-1, -1, -1, -1};
    const std::uint8_t* p = pixels.data() + 4 * (static_cast<size_t>(y) * w + x);
    return {p[0], p[1], p[2], p[3]};
  }
  // Starting from -1 keeps a query that GL rejects from looking like binding 0, the window's
  // framebuffer.
  static GLint Binding(GLenum which) {
    GLint v = -1;
    glGetIntegerv(which, &v);
    return v;
  }

  // Filled in by tsOpenShellContext and deleted in TearDown. It starts null so that the delete is
  // harmless if set-up never got as far as making it.
  QApp* app = nullptr;
  QGLContext* context = nullptr;
};

TEST_F(RenderTargetGL, CreatesTexturesClearedRedAndLeavesTheBindings) {
  Messages messages;
  DFBOTexture target(64, 32, 0, 16);
  EXPECT_FALSE(target.IsCreated());
  EXPECT_EQ(target.GetInternalFormat(), GL_RGBA8);
  EXPECT_EQ(target.GetFlags(), DFBOTexture::DEPTH);
  ASSERT_TRUE(target.Create()) << messages.All();
  EXPECT_EQ(messages.Total(), 0) << messages.All();
  EXPECT_TRUE(target.IsCreated());
  // With 0 samples there is one framebuffer for both drawing and reading, and no resolve
  // framebuffer. The multisample test below shows the other arrangement.
  EXPECT_EQ(target.GetFramebufferName(), target.GetFrameBuffer());
  EXPECT_EQ(target.GetResolveFrameBuffer(), 0u);
  ASSERT_NE(target.GetColorTexture(0), 0u);
  // Index 1 is a buffer this target was not asked to have and 9 is far out of range; both answer 0
  // instead of failing.
  EXPECT_EQ(target.GetColorTexture(1), 0u);
  EXPECT_EQ(target.GetColorTexture(9), 0u);
  EXPECT_NE(target.GetDepthTexture(), 0u);
  int width = 0;
  // The far corner checks the size as well as the colour: with fewer than 32 rows Texel2D would
  // answer -1s.
  EXPECT_EQ(Texel2D(target.GetColorTexture(0), 63, 31, &width), kRed);
  EXPECT_EQ(width, 64);
  // Create has to put both bindings back, or whatever is drawn next would land in the new target
  // instead of the window.
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(Binding(GL_READ_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_F(RenderTargetGL, SettersWorkOnlyBeforeCreation) {
  DFBOTexture target(16, 16, 0, 16);
  Messages messages;
  target.SetColorBufferCount(5);  // out of range: ignored without a word
  EXPECT_EQ(target.GetColorBufferCount(), 1);
  // No colour buffer at all only in the simulator's build.
  const ZQBuild build = zqGetBuild();
  // The build setting is global to the program, so it is saved before this loop and restored after
  // it. The loop uses only EXPECT, which does not return early, so the restore is reached even
  // when a check fails.
  for (const auto& [b, want] : {std::pair{ZQBuild::Editor, 1}, std::pair{ZQBuild::Simulator, 0}}) {
    zqSetBuild(b);
    DFBOTexture depthOnly(16, 16, 0, 16);
    depthOnly.SetColorBufferCount(0);
    EXPECT_EQ(depthOnly.GetColorBufferCount(), want);
  }
  zqSetBuild(build);
  target.SetColorBufferCount(2);
  target.EnableStencilBuffer(true);
  target.SetFiltering(GL_NEAREST);
  EXPECT_EQ(messages.Total(), 0);
  ASSERT_TRUE(target.Create()) << messages.All();
  EXPECT_NE(target.GetColorTexture(1), 0u);
  // The clear on creation has to reach the second colour buffer as well as the first.
  EXPECT_EQ(Texel2D(target.GetColorTexture(1), 0, 0), kRed);

  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Each call asks for a value different from the one the target holds, for example GL_LINEAR
  // against GL_NEAREST or 1 buffer against 2. A setter that warned but still took effect would
  // therefore show up in the getter checks after the loop.
  const Case cases[] = {
      {[&] { target.SetInternalFormat(GL_RGB8); },
       "DFBOTexture:SetInternalFormat(); FBO already created"},
      {[&] { target.SetType(GL_RGB); }, "DFBOTexture:SetType(); FBO already created"},
      {[&] { target.SetFiltering(GL_LINEAR); }, "DFBOTexture:SetFiltering(); FBO already created"},
      {[&] { target.NoDepthBuffer(); }, "DFBOTexture:NoDepthBuffer(); FBO already created"},
      {[&] { target.EnableStencilBuffer(false); },
       "DFBOTexture:EnableStencilBuffer(); FBO already created"},
      {[&] { target.SetColorBufferCount(1); },
       "DFBOTexture:SetColorBufferCount(); FBO already created"},
  };
  for (const Case& c : cases) {
    messages.Clear();
    c.call();
    EXPECT_EQ(messages.Count(c.message), 1) << c.message << ": " << messages.All();
  }
  EXPECT_EQ(target.GetInternalFormat(), GL_RGBA8);
  EXPECT_EQ(target.GetFormat(), GL_RGBA);
  EXPECT_EQ(target.GetFilter(), GL_NEAREST);
  EXPECT_EQ(target.GetFlags(), DFBOTexture::DEPTH | DFBOTexture::STENCIL);
  EXPECT_EQ(target.GetColorBufferCount(), 2);
}

TEST_F(RenderTargetGL, UnusableTargetsFailAndLeaveNothing) {
  // The limit depends on the driver, so the oversized case is built from it at run time and its
  // expected message leaves out the numbers.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  struct Case {
    int width, height, internalFormat, format;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, GL_RGBA8, GL_RGBA, "size 0x0 not supported"},
      {-4, 16, GL_RGBA8, GL_RGBA, "size -4x16 not supported"},
      {16, 0, GL_RGBA8, GL_RGBA, "size 16x0 not supported"},
      {maxSize + 1, 16, GL_RGBA8, GL_RGBA, "not supported"},
      // A depth format as colour buffer.
      {16, 16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT,
       "DFBOTexture; frameBuffer status not complete"},
  };
  for (const Case& c : cases) {
    Messages messages(Messages::MUTE_DEBUG);
    DFBOTexture target(c.width, c.height, 0, 16);
    target.SetInternalFormat(c.internalFormat);
    // GL does not accept a depth internal format together with a colour pixel format, so the table
    // changes the two as a pair.
    target.SetType(c.format);
    EXPECT_FALSE(target.Create()) << c.message;
    EXPECT_EQ(messages.Count(c.message), 1) << messages.All();
    EXPECT_FALSE(target.IsCreated());
    EXPECT_EQ(target.GetColorTexture(0), 0u);
    EXPECT_EQ(target.GetDepthTexture(), 0u);
    EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
    // A failed target can be configured and tried again.
    messages.Clear();
    // After a successful Create this setter would report that the FBO already exists. Its silence
    // shows that the failure put the target back into the state before creation.
    target.SetInternalFormat(GL_RGBA8);
    EXPECT_EQ(messages.Total(), 0) << messages.All();
  }
}

TEST_F(RenderTargetGL, DriverWithoutFramebufferObjectsFails) {
  // Asked from the driver and copied before the context is given the reduced list, so the real
  // list can be put back at the end.
  const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  QGLContextTestAccess::Init(*context, "GL_ARB_multitexture");
  ASSERT_FALSE(context->HasExtension(QGLEXT_FBO));
  Messages messages;
  DFBOTexture target(16, 16, 0, 16);
  EXPECT_FALSE(target.Create());
  // The cube target fails at the same check and reports under DFBOTexture's name, which is why one
  // message is expected twice.
  DFBOCubeMap cube(16, 16);
  EXPECT_FALSE(cube.Create());
  EXPECT_EQ(messages.Count(
                "DFBOTexture:Create(); OpenGL driver does not support GL_EXT_framebuffer_object"),
            2)
      << messages.All();
  EXPECT_FALSE(target.IsCreated());
  QGLContextTestAccess::Init(*context, extensions);
  EXPECT_TRUE(context->HasExtension(QGLEXT_FBO));
}

TEST_F(RenderTargetGL, MultisampledTargetResolvesIntoItsTexture) {
  ASSERT_TRUE(context->HasExtension(QGLEXT_FBO_MULTISAMPLE));
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
  ASSERT_GT(maxSamples, 0);
  Messages messages(Messages::MUTE_DEBUG);
  // Four above the limit forces the reduction. With a limit of 4, the target asks for 8, reports
  // "only supports 4 samples; reducing requested 8" and ends up with 4.
  DFBOTexture target(32, 32, maxSamples + 4, 16);
  ASSERT_TRUE(target.Create()) << messages.All();
  const std::string reduced = "DFBOTexture: your hardware only supports " +
                              std::to_string(maxSamples) + " samples; reducing requested " +
                              std::to_string(maxSamples + 4);
  EXPECT_EQ(messages.Count(reduced), 1) << messages.All();
  EXPECT_EQ(target.GetSamples(), maxSamples);
  // A multisampled target has two framebuffers: drawing goes to GetFrameBuffer(), and Resolve()
  // carries the result to the one behind the texture. GetFramebufferName() answers the second, so
  // code that wants the finished image gets the resolved one.
  EXPECT_NE(target.GetResolveFrameBuffer(), 0u);
  EXPECT_EQ(target.GetFramebufferName(), target.GetResolveFrameBuffer());
  EXPECT_EQ(target.GetMultisampleFramebufferName(), target.GetFrameBuffer());

  // Draw into the multisampled buffer as the application does.
  QGLFramebuffer* previous = context->BindFramebuffer(&target, 1);
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), static_cast<GLint>(target.GetFrameBuffer()));
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  context->BindFramebuffer(previous, 0);
  // Without this check the test would also pass if drawing went straight into the texture and
  // Resolve() did nothing.
  EXPECT_NE(Texel2D(target.GetColorTexture(0), 5, 5), kGreen);  // not resolved yet
  target.Resolve();
  EXPECT_EQ(Texel2D(target.GetColorTexture(0), 5, 5), kGreen);
  // A framebuffer blit uses separate read and draw bindings, so both are checked after the
  // resolve.
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
  EXPECT_EQ(Binding(GL_READ_FRAMEBUFFER_BINDING_EXT), 0);
  // BindFramebuffer answers what the context last recorded as bound. Getting previous back shows
  // that Resolve() left that record alone.
  EXPECT_EQ(context->BindFramebuffer(nullptr, 0), previous);
}

TEST_F(RenderTargetGL, DeletedTargetLeavesTheContextsRecord) {
  auto target = std::make_unique<DFBOTexture>(16, 16, 0, 16);
  ASSERT_TRUE(target->Create());
  // The target is deleted while it is still bound, so its destructor has to clear the context's
  // record of it.
  context->BindFramebuffer(target.get(), 0);
  target.reset();
  // No pointer to the deleted target comes back from the next bind.
  EXPECT_EQ(context->BindFramebuffer(nullptr, 0), nullptr);
  EXPECT_EQ(context->BindReadFramebuffer(nullptr, 0), nullptr);
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING_EXT), 0);
}

TEST_F(RenderTargetGL, PaintCoversTheRectangle) {
  DFBOTexture target(16, 16, 0, 16);
  ASSERT_TRUE(target.Create());
  // Viewport and projection make one unit one pixel. The rectangle covers pixels 16 to 47 both
  // ways, so (32, 32) lies inside and (8, 8) outside; being centred, it lies the same whichever
  // way y runs.
  glViewport(0, 0, 64, 64);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 64, 0, 64, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  target.Paint(QRect(16, 16, 32, 32), 1.0f, nullptr, false, 0);
  GLint mode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_REPLACE);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  std::uint8_t inside[4] = {}, outside[4] = {};
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
  glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
  EXPECT_EQ((Rgba{inside[0], inside[1], inside[2], inside[3]}), kRed);
  EXPECT_EQ((Rgba{outside[0], outside[1], outside[2], outside[3]}), (Rgba{0, 0, 255, 255}));

  // Full opacity replaces without blending; anything drawn at 0.5 needs the texture modulated and
  // blended. Blending is still on after Paint, so the test switches it off itself.
  target.Paint(QRect(16, 16, 32, 32), 0.5f, nullptr, false, 0);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
  EXPECT_EQ(mode, GL_MODULATE);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

TEST_F(RenderTargetGL, CubeTargetClearsItsSidesInEitherFormat) {
  const GLenum formats[] = {GL_RGB8, GL_RGB16F_ARB};
  for (GLenum internalFormat : formats) {
    Messages messages(Messages::MUTE_DEBUG);
    DFBOCubeMap cube(16, 16);
    EXPECT_EQ(cube.GetSamples(), 0);
    EXPECT_EQ(cube.GetCoverageSamples(), 16);
    EXPECT_EQ(cube.GetFormat(), GL_RGB);
    cube.SetInternalFormat(static_cast<int>(internalFormat));
    ASSERT_TRUE(cube.Create()) << messages.All();
    EXPECT_EQ(messages.Total(), 0) << messages.All();
    DTexture* texture = cube.GetCubeTexture();
    ASSERT_NE(texture, nullptr);
    // The DTexture wraps the same GL texture that the target renders into, and the target holds
    // its single reference.
    EXPECT_EQ(texture->GetGLName(), cube.GetColorTexture(0));
    EXPECT_EQ(texture->GetTarget(), GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(texture->GetWidth(), 16);
    texture->Select();
    for (int face = 0; face < 6; face++) {
      const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
      GLint format = 0;
      glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
      EXPECT_EQ(format, static_cast<GLint>(internalFormat));
      // A row is 16 * 3 floats, or 192 bytes, a multiple of every pack alignment GL allows, so the
      // rows arrive without padding.
      std::vector<float> pixels(16 * 16 * 3);
      glGetTexImage(target, 0, GL_RGB, GL_FLOAT, pixels.data());
      // An 8-bit channel cannot hold these values exactly: 0.68 is stored as 173 / 255, about
      // 0.678. The tolerance of 0.01 covers that for both formats.
      const float sky[3] = {0.68f, 0.757f, 0.875f};
      const float ground[3] = {0.2f, 0.2f, 0.3f};
      // The face constants run +X, -X, +Y, -Y, +Z, -Z, so face 3 is -Y, the side looking down.
      const float* want = face == 3 ? ground : sky;
      for (int c = 0; c < 3; c++)
        EXPECT_NEAR(pixels[3 * 100 + c], want[c], 0.01f) << "face " << face;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  }
}

TEST_F(RenderTargetGL, CubeTargetFailsCleanlyAndItsTextureOutlivesIt) {
  Messages messages(Messages::MUTE_DEBUG);
  auto failed = std::make_unique<DFBOCubeMap>(0, 0);
  EXPECT_FALSE(failed->Create());
  EXPECT_EQ(messages.Count("DFBOCubeMap:Create(); size 0x0 not supported"), 1) << messages.All();
  // The DTexture exists even after a failed Create, with name 0, so callers can ask for it without
  // a null check.
  EXPECT_EQ(failed->GetCubeTexture()->GetGLName(), 0u);
  failed.reset();

  auto cube = std::make_unique<DFBOCubeMap>(8, 8);
  ASSERT_TRUE(cube->Create());
  DTexture* held = cube->GetCubeTexture();
  // This raises the count to 2; destroying the cube gives up its own reference and leaves 1.
  held->Attach();  // a shader layer keeps it
  const unsigned name = cube->GetColorTexture(0);
  cube.reset();
  // The GL texture goes with the target, but the DTexture object lives on for its holder. Its name
  // is reset to 0 so that the holder cannot bind a name GL may hand out again.
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(held->GetGLName(), 0u);
  EXPECT_EQ(held->GetRefCount(), 1);
  ZQ_DETACH_TEXTURE(held);
}

}  // namespace
