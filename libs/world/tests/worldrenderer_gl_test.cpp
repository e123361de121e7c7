// The renderer's textures under a real GL context, reached the way shader
// files reach them: through the graphics global's registered renderer.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshaderlayer.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dglobal.h"

// The context's extension set-up from given strings.
class QGLContextTestAccess {
 public:
  // Vendor, renderer and version are passed back unchanged, so only the extension list differs.
  // They are copied first so that the context is not handed pointers into its own strings while it
  // sets itself up again.
  static void Init(QGLContext& c, const std::string& extensions) {
    const std::string vendor = c.GetVendor().cstr();
    const std::string renderer = c.GetRenderer().cstr();
    const std::string version = c.GetVersion().cstr();
    c.InitExtensionsFrom(vendor.c_str(), renderer.c_str(), version.c_str(), extensions.c_str());
  }
};

namespace {

const std::string kSky = std::string(TOVIK_SOURCE_DIR) + "/libs/zq/texture/tests/data/cube/sky";

class WorldRendererGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // The helper fills in app and returns the context. Only app is deleted in TearDown; the
    // context is not deleted separately.
    context = tsOpenShellContext(&app, "renderertest", 96, 64);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    // Each test also fails if it leaves a GL error behind. The query needs a current context, so
    // it comes before app is deleted.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }

  // TearDown runs even when SetUp fails, and deleting a null pointer does nothing.
  QApp* app = nullptr;
  QGLContext* context = nullptr;
};

TEST_F(WorldRendererGL, ShaderFilesFindTheRenderersTexturesThroughTheGlobal) {
  TempDir dir;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadShaders reads the file.
  std::ofstream("env.shd") << "shader_env\n{\n"
                              "  layer0\n  {\n    map=$trackenvmap\n  }\n"
                              "  layer1\n  {\n    map=$cubemap1\n  }\n"
                              "  layer2\n  {\n    map=$normalizemap\n  }\n"
                              "  layer3\n  {\n    map=$mirror\n  }\n"
                              "}\n";
  auto scene = std::make_unique<WorldScene>();
  WorldRenderer* renderer = scene->GetRenderer();
  DGlobal* global = zqGetDGlobal();
  // The layers look up their $ names through the global while the shader file loads, so the
  // renderer is registered and given its textures before LoadShaders.
  global->SetRenderer(renderer);

  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  ASSERT_TRUE(renderer->LoadTrackCubeMap(kSky.c_str())) << messages.All();
  EXPECT_FALSE(renderer->LoadSunCubeMap("data/images/sun"));  // not there
  renderer->CreateNormalizationMap();
  QBitMap pixels(32, 4, 4);
  auto* mirror = new DBitMapTexture(&pixels);
  renderer->SetMirrorTexture(mirror);
  EXPECT_EQ(mirror->GetRefCount(), 2);  // the maker's and the renderer's

  DEnvironmentSource* source = global->GetRenderer();
  DCubeMap* track = renderer->GetCubeMap(WorldRenderer::TRACK_CUBEMAP);
  DCubeMap* normalize = renderer->GetCubeMap(WorldRenderer::NORMALIZE_CUBEMAP);
  EXPECT_EQ(source->GetEnvironmentCubeMap(), track);
  EXPECT_EQ(source->GetSunCubeMap(), nullptr);
  EXPECT_EQ(source->GetNormalizeCubeMap(), normalize);
  EXPECT_EQ(source->GetMirrorTexture(), mirror);
  EXPECT_EQ(track->GetWidth(), 8);
  EXPECT_STREQ(normalize->GetName(), "normalizeMap");

  // Drops whatever the texture loading above reported, so the count below covers the shader file
  // alone.
  messages.Clear();
  ASSERT_TRUE(scene->GetWorld()->LoadShaders("env.shd"));
  DShader* shader = scene->GetWorld()->FindShader("skin0/env");
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(messages.Count("could not resolve"), 0) << messages.All();
  // The layers hold the renderer's own texture objects, not copies, which is why pointers are
  // compared and the reference counts rise.
  EXPECT_EQ(shader->GetLayer(0)->GetTexture(), track);
  // $cubemap1 stands for the sun map, which failed to load. The name still resolves, so the layer
  // has no texture and no message is logged.
  EXPECT_EQ(shader->GetLayer(1)->GetTexture(), nullptr);
  EXPECT_EQ(shader->GetLayer(2)->GetTexture(), normalize);
  EXPECT_EQ(shader->GetLayer(3)->GetTexture(), mirror);
  EXPECT_EQ(track->GetRefCount(), 2);  // the renderer's and the layer's
  // The maker, the renderer and layer 3 hold one reference each.
  EXPECT_EQ(mirror->GetRefCount(), 3);

  // The scene takes its world, renderer and their references with it.
  scene.reset();
  // Destroying the scene also withdraws the renderer from the global, which would otherwise keep a
  // pointer to a freed object.
  EXPECT_EQ(global->GetRenderer(), nullptr);
  EXPECT_EQ(mirror->GetRefCount(), 1);
  // Gives up the maker's reference, the last one. track and normalize had no reference from this
  // test, so they must not be used after the scene is gone.
  ZQ_DETACH_TEXTURE(mirror);
}

TEST_F(WorldRendererGL, MirrorTextureKeepsOneReferenceOfItsOwn) {
  WorldRenderer renderer;
  QBitMap pixels(32, 2, 2);
  auto* first = new DBitMapTexture(&pixels);
  auto* second = new DBitMapTexture(&pixels);
  renderer.SetMirrorTexture(first);
  // Setting the same texture again must not add a reference: the count stays at two, the maker's
  // and the renderer's.
  renderer.SetMirrorTexture(first);
  EXPECT_EQ(first->GetRefCount(), 2);
  renderer.SetMirrorTexture(second);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(second->GetRefCount(), 2);
  // Null releases the held texture and leaves the renderer with none.
  renderer.SetMirrorTexture(nullptr);
  EXPECT_EQ(renderer.GetMirrorTexture(), nullptr);
  EXPECT_EQ(second->GetRefCount(), 1);
  // Both textures still carry the reference they were made with. It is given up here, while the
  // context exists, because TearDown deletes app afterwards.
  ZQ_DETACH_TEXTURE(first);
  ZQ_DETACH_TEXTURE(second);
}

TEST_F(WorldRendererGL, PipeWithoutMultitextureMeansSinglePass) {
  // A copy of the driver's real list, kept so that it can be put back after the loop.
  const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const std::string kCombine = "GL_ARB_texture_env_combine";
  const std::string kDot3 = "GL_ARB_texture_env_dot3";
  struct Case {
    std::string extensions;
    int units;
    const char* message;  // null: multitexture stays
  };
  // Each case supplies what the one before it lacked, so the requirements are met one at a time.
  // The first lacks dot3 as well as combine but expects only the combine message: the first reason
  // found is the one reported.
  const Case cases[] = {
      {"GL_ARB_multitexture", 4, "WorldRenderer: no ARB_texture_env_combine extension"},
      {"GL_ARB_multitexture " + kCombine, 4, "WorldRenderer: no ARB_texture_env_dot3 extension"},
      {"GL_ARB_multitexture " + kCombine + " " + kDot3, 1, "WorldRenderer: just 1 texture unit"},
      {"GL_ARB_multitexture " + kCombine + " " + kDot3, 4, nullptr},
  };
  for (const Case& c : cases) {
    // SetPipe decides from the context's extensions and the pipe's unit count, so both are in
    // place before it is called.
    QGLContextTestAccess::Init(*context, c.extensions);
    DPipe pipe;
    pipe.unitCount = c.units;
    WorldRenderer renderer;
    // Switched on beforehand so that the last case proves SetPipe clears the flag when
    // multitexture is usable.
    renderer.SetFlags(renderer.GetFlags() | WorldRenderer::SINGLE_PASS);
    WarningCapture messages;
    renderer.SetPipe(&pipe);
    EXPECT_EQ(renderer.GetPipe(), &pipe);
    if (c.message) {
      EXPECT_EQ(messages.Count(c.message), 1) << messages.All();
      EXPECT_EQ(messages.Count("WorldRenderer: reverting back to single pass (no multitexture)"),
                1);
      // One reason and one notice of the fallback, nothing else.
      EXPECT_EQ(messages.Total(), 2) << messages.All();
      EXPECT_TRUE(renderer.GetFlags() & WorldRenderer::SINGLE_PASS);
    } else {
      EXPECT_EQ(messages.Total(), 0) << messages.All();
      EXPECT_FALSE(renderer.GetFlags() & WorldRenderer::SINGLE_PASS);
    }
  }
  // The checks in the loop are EXPECTs, which do not return, so a failed case still gets here and
  // the real list is restored.
  QGLContextTestAccess::Init(*context, all);
}

TEST_F(WorldRendererGL, BufferObjectsFollowTheDriver) {
  TempDir dir;
  QInfo info("tovik.ini");
  // Set in memory under the full key; LoadSettings is given the prefix renderer and finds use_vbo
  // below it.
  info.SetString("renderer.use_vbo", "1");
  WorldRenderer renderer;
  WarningCapture messages;
  // The flag is only expected where the driver offers buffer objects, so a driver without them
  // ends the test here.
  ASSERT_TRUE(context->HasExtension(QGLEXT_VBO));
  renderer.LoadSettings(&info, "renderer");
  EXPECT_TRUE(renderer.GetFlags() & WorldRenderer::USE_VBO);
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

}  // namespace
