// Shadow maps under a real GL context: the settings' clamps (split count,
// map size, distances), the render schedule of the splits, the debug tiles'
// places, and the depth texels the pass writes into a split's map.
#include "world/worldshadowmapper.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/flatshader.h"
#include "testsupport/geobquad.h"
#include "testsupport/gpuprograms.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dglobal.h"

namespace {

class ShadowGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "shadowtest", 64, 64), nullptr);
    tsDropGPUPrograms();
  }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    node.reset();
    model.reset();
    scene.reset();
    tsDropGPUPrograms();
    delete app;
  }
  WorldShadowMapper* Mapper(const std::string& keys, ZQBuild build = ZQBuild::Simulator) {
    TempDir::WriteFile("sm.ini", "renderer\n{\nshadowmapping\n{\n" + keys + "\n}\n}\n");
    QInfo ini("sm.ini");
    scene = std::make_unique<WorldScene>(build);
    scene->GetRenderer()->SetShaderPath(TOVIK_SOURCE_DIR "/data/renderer/shaders");
    scene->LoadSettings(&ini, "renderer");
    return scene->GetShadowMapper();
  }
  // A quad of the model at height y, facing up.
  void AddFlat(float x0, float z0, float x1, float z1, float y) {
    tsAddQuadGeob(model.get(), {x0, y, z1, x1, y, z1, x1, y, z0, x0, y, z0}, {0, 1, 0});
  }
  // A ground of 200 m in the scene.
  void Ground() {
    model = std::make_unique<DGeode>("ground.dof");
    model->AddMaterial(new DMaterial());
    AddFlat(-100, -100, 100, 100, 0);
    ShowModel();
  }
  // The ground under a viewer 2 m up looking along -z; the first pass run.
  void GroundUnderTheEye(WorldShadowMapper* m) {
    Ground();
    DCamera* cam = scene->GetCamera();
    cam->from = DVector3(0, 2, 0);
    cam->target = DVector3(0, 2, -10);
    m->SetEyePosition(cam->from);
    m->RenderPass();
  }
  void ShowModel() {
    node = std::make_unique<WorldGeodeNode>(scene.get(), "ground");
    node->UseGeode(model.get(), "ground.dof");
    scene->AddNode(node.get(), nullptr);
  }
  // Depth texels of one layer of the editor's array, or of all the tiles.
  std::vector<float> Depth(WorldShadowMapper* m, int layer) {
    const int size = m->GetMapSize();
    std::vector<float> all(static_cast<size_t>(size) * size * WorldShadowMapper::kMaxSplits, 1.0f);
    glBindTexture(m->GetDepthTarget(), m->GetDepthTexture());
    glGetTexImage(m->GetDepthTarget(), 0, GL_DEPTH_COMPONENT, GL_FLOAT, all.data());
    glBindTexture(m->GetDepthTarget(), 0);
    if (!m->UsesLayers()) return all;  // the tiles, side by side
    const auto first = all.begin() + static_cast<long>(layer) * size * size;
    return std::vector<float>(first, first + static_cast<long>(size) * size);
  }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<DGeode> model;
  std::unique_ptr<WorldGeodeNode> node;
};

TEST_F(ShadowGL, SettingsAreClampedToWhatTheMapsCanHold) {
  TempDir dir;
  const struct {
    const char* splits;
    int want;
  } cases[] = {{"0", 1}, {"5", 1}, {"-2", 1}, {"3", 3}, {"4", 4}};
  for (const auto& c : cases)
    EXPECT_EQ(Mapper(std::string("splits=") + c.splits)->GetSplitCount(), c.want) << c.splits;
  WorldShadowMapper* m = Mapper("splits=2");
  m->SetSplitCount(9);  // the console's count, checked
  EXPECT_EQ(m->GetSplitCount(), 4);
  m->SetSplitCount(0);
  EXPECT_EQ(m->GetSplitCount(), 1);

  GLint limit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  WarningCapture warnings;
  m = Mapper("mapsize=1000000\nsplitdist0=12.7\ndbgsize=128");
  EXPECT_EQ(m->GetMapSize(), limit);
  EXPECT_EQ(warnings.Count("renderer.shadowmapping.mapsize is 1000000"), 1);
  EXPECT_EQ(m->GetSplitDistance(0), 12.0f);
  EXPECT_EQ(m->GetSplitDistance(1), 20.0f);
  const int tiles[4] = {5, 138, 271, 404};
  for (int k = 0; k < 4; k++)
    EXPECT_EQ(m->DebugTileX(k), tiles[k]) << k;
  // The simulator's build does not read ".enable": the mapper starts off.
  EXPECT_FALSE(Mapper("enable=1")->IsEnabled());
}

TEST_F(ShadowGL, SplitsAreDrawnOnTheirSchedule) {
  TempDir dir;
  WorldShadowMapper* m = Mapper(
      "splits=3\nsplitrenderjump0=0\nsplitrenderoffset2=1\nmapsize=64");
  m->Enable();
  m->GenerateBufferObjects();
  // Split 0 every pass; split 1 every second pass; split 2 every second,
  // out of phase with split 1; all on the first pass.
  const bool want[4][3] = {{true, true, true}, {true, false, true}, {true, true, false},
                           {true, false, true}};
  for (int pass = 0; pass < 4; pass++) {
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(m->IsSplitDue(k), want[pass][k]) << pass << " " << k;
    m->RenderPass();
  }
  EXPECT_EQ(m->GetFrameCounter(), 4u);
  EXPECT_FALSE(m->IsSplitDue(3));  // beyond the split count
}

TEST_F(ShadowGL, ThePassWritesDepthWhereTheSceneIs) {
  TempDir dir;
  WorldShadowMapper* m = Mapper("splits=1\nmapsize=64\nsplitdist0=40");
  m->Enable();
  m->GenerateBufferObjects();
  ASSERT_NE(m->GetDepthTexture(), 0u);
  // A ground quad of 200 m under the viewer; the sun straight above.
  GroundUnderTheEye(m);
  const std::vector<float> depth = Depth(m, 0);
  const float nearest = *std::min_element(depth.begin(), depth.end());
  EXPECT_LT(nearest, 0.999f);  // the ground was drawn into the map
  EXPECT_GT(nearest, 0.0f);
  EXPECT_EQ(depth[32 * 64 + 32], depth[32 * 64 + 33]);  // flat ground seen from straight above
}

TEST_F(ShadowGL, EditorBuildKeepsEachSplitInItsOwnLayer) {
  TempDir dir;
  WorldShadowMapper* m =
      Mapper("enable=1\nsplits=2\nmapsize=64\nsplitrenderjump1=0", ZQBuild::Editor);
  ASSERT_TRUE(m->IsEnabled());
  ASSERT_TRUE(m->UsesLayers());
  EXPECT_EQ(m->GetDepthTarget(), static_cast<unsigned>(GL_TEXTURE_2D_ARRAY));
  ASSERT_NE(m->GetDepthTexture(), 0u);
  GLint layers = 0;
  glBindTexture(GL_TEXTURE_2D_ARRAY, m->GetDepthTexture());
  glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &layers);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  EXPECT_EQ(layers, 4);
  GroundUnderTheEye(m);
  for (int k = 0; k < 2; k++) {
    const std::vector<float> depth = Depth(m, k);
    EXPECT_LT(*std::min_element(depth.begin(), depth.end()), 0.999f) << "split " << k;
  }
  // Split 0 is due every second pass; split 1 every pass: a cleared layer 0
  // would show once the ground is gone.
  node->Hide();
  m->RenderPass();
  EXPECT_LT(Depth(m, 0)[32 * 64 + 32], 0.999f);  // kept from the first pass
  EXPECT_EQ(Depth(m, 1)[32 * 64 + 32], 1.0f);    // drawn again, nothing there
}

TEST_F(ShadowGL, SimulatorTilesKeepTheMapsOfSplitsNotDue) {
  TempDir dir;
  WorldShadowMapper* m = Mapper("splits=2\nmapsize=64\nsplitrenderjump1=0");
  m->Enable();
  m->GenerateBufferObjects();
  GroundUnderTheEye(m);
  node->Hide();
  m->RenderPass();                               // split 1 only
  const std::vector<float> depth = Depth(m, 0);  // both tiles side by side, 128 wide
  EXPECT_LT(depth[32 * 128 + 32], 0.999f);       // split 0's tile kept
  EXPECT_EQ(depth[32 * 128 + 96], 1.0f);         // split 1's tile drawn again
}

// A program of the editor's build that reads the maps through the split
// parameters darkens the ground where a raised plate keeps the sun off.
TEST_F(ShadowGL, ProgramsSampleTheMapsOnUnitSeven) {
  TempDir dir;
  TempDir::WriteFile("shadowed.vert",
                     "#version 120\nuniform mat4 modelViewProj;\nuniform mat4 smTexMatArray[4];\n"
                     "void main() { gl_Position = modelViewProj * gl_Vertex;\n"
                     "  gl_TexCoord[1] = smTexMatArray[0] * gl_Vertex; }\n");
  TempDir::WriteFile("shadowed.frag",
                     "#version 130\nuniform sampler2DArray shadowMaps;\nuniform float smSplits;\n"
                     "uniform vec4 smDist;\n"
                     "void main() { vec3 t = gl_TexCoord[1].xyz / gl_TexCoord[1].w;\n"
                     "  float stored = texture(shadowMaps, vec3(t.xy, 0.0)).r;\n"
                     "  float lit = t.z - 0.002 > stored ? 0.25 : 1.0;\n"
                     "  gl_FragColor = vec4(lit, smSplits / 4.0, smDist.x / 100.0, 1.0); }\n");
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  WorldShadowMapper* m = Mapper("enable=1\nmapsize=256\nsplitdist0=40", ZQBuild::Editor);
  ASSERT_TRUE(m->IsEnabled());
  scene->GetFog().density = 0;
  const float sun[3] = {0.70710678f, -0.70710678f, 0};
  std::copy(sun, sun + 3, scene->GetAtmosphere().sunDirection);
  DShader shader;
  tsFlatShader(&shader, 255);
  shader.vertexProgram = programs->LoadVertexShader("shadowed.vert");
  shader.fragmentProgram = programs->LoadFragmentShader("shadowed.frag");
  ASSERT_GT(shader.vertexProgram, 0);
  ASSERT_GT(shader.fragmentProgram, 0);
  model = std::make_unique<DGeode>("ground.dof");
  auto* material = new DMaterial();
  material->SetShader(&shader);
  model->AddMaterial(material);
  AddFlat(-100, -100, 100, 100, 0);
  AddFlat(-1, -17, 1, -15, 4);  // the plate; its shadow falls 4 m towards +x
  ShowModel();
  DCamera* cam = scene->GetCamera();
  cam->from = DVector3(0, 30, -10);
  cam->target = DVector3(0, 0, -20);
  cam->aspect = 1;
  cam->viewportWidth = cam->viewportHeight = 64;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene->Render();
  glFinish();
  auto pixel = [&](float x, float z) {
    return tsRgbAtPoint(cam->modelview.m, cam->projection.m, 64, 64, x, 0, z);
  };
  const std::array<int, 3> shadowed = pixel(4, -16), lit = pixel(-4, -16);
  EXPECT_NEAR(shadowed[0], 64, 3);
  EXPECT_EQ(lit[0], 255);
  EXPECT_NEAR(lit[1], 96, 2);   // smSplits: 1 split + 0.5
  EXPECT_NEAR(lit[2], 102, 2);  // smDist[0]: 40 m
  material->SetShader(nullptr);
  programs->Release(shader.vertexProgram);
  programs->Release(shader.fragmentProgram);
  shader.vertexProgram = shader.fragmentProgram = 0;
}

TEST_F(ShadowGL, DebugViewDrawsEachMapAsATile) {
  TempDir dir;
  WorldShadowMapper* m =
      Mapper("enable=1\nsplits=2\nmapsize=64\ndebug=1\ndbgsize=16", ZQBuild::Editor);
  ASSERT_GT(m->GetDebugProgram(0), 0);
  ASSERT_GT(m->GetDebugProgram(1), 0);
  Ground();
  DCamera* cam = scene->GetCamera();
  cam->from = DVector3(0, 2, 0);
  cam->target = DVector3(0, 12, -10);  // up into the sky: the view stays clear
  cam->aspect = 1;
  cam->viewportWidth = cam->viewportHeight = 64;
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene->Render();
  glFinish();
  // Tiles of 16 pixels at x = 5 and 26, y = 5: the ground's depth as grey.
  for (int x : {13, 34}) {
    uint8_t p[4] = {};
    glReadPixels(x, 13, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_EQ(p[0], p[1]) << x;
    EXPECT_EQ(p[1], p[2]) << x;
    EXPECT_LT(p[0], 255) << x;
  }
  uint8_t beside[4] = {};
  glReadPixels(60, 13, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, beside);
  EXPECT_EQ(beside[0], 255);  // beyond the tiles: the clear colour
  EXPECT_EQ(beside[1], 0);
}

}  // namespace
