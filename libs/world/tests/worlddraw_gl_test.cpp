// The renderer's draw paths and the drawable nodes under a real GL context,
// read back pixel by pixel: textured meshes at their projected pixels, the
// draw order, layer grouping and draw calls, the depth pass, and the model,
// level-of-detail, flare, billboard and planar-shadow nodes.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "testsupport/appwindow.h"
#include "testsupport/geobquad.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldbillboardnode.h"
#include "world/worldcullinfo.h"
#include "world/worldgeodenode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldvarnode.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dglobal.h"

namespace {

// Side of the square window in pixels; world x = 0, y = 0 falls on pixel 32, 32 when the camera
// looks at the origin.
constexpr int kSize = 64;

struct Rgba {
  int r, g, b, a;
};

// A 2 x 2 picture: red, green (bottom row), blue, white (top row).
void WriteTGA(const char* path) {
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  const uint8_t bgra[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(header), 18);
  f.write(reinterpret_cast<const char*>(bgra), 16);
}

// A mesh of one quad in the plane z from (x0, y0) to (x1, y1), texture
// coordinates 0..1 across it.
DGeob* AddQuad(DGeode* model, float x0, float y0, float x1, float y1, float z, int material) {
  // With x0 < x1 and y0 < y1 the corners run counter-clockwise as seen from +z, matching the
  // normal, so the quad shows its front to a camera on that side. The material argument is an
  // index into the model's materials.
  return tsAddQuadGeob(model, {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z}, {0, 0, 1}, material);
}

DTexture* ColourTexture(uint8_t r, uint8_t g, uint8_t b);

// One white layer is enough here: the sort offset decides where the block lands, and the blend
// flag decides how it is drawn.
DShader* MakeShader(int sortBase, bool blended) {
  auto* s = new DShader();
  s->SetSortOffset(sortBase);
  s->layerCount = 1;
  s->layers[0].SetTexture(ColourTexture(255, 255, 255));
  if (blended) {
    s->layers[0].flags |= DShaderLayer::BLEND;
    // A blended layer normally leaves the depth buffer alone; the depth pass test turns this flag
    // back on for its own case.
    s->layers[0].flags &= ~DShaderLayer::DEPTH_WRITE;
    s->layers[0].blendSrc = GL_SRC_ALPHA;
    s->layers[0].blendDst = GL_ONE_MINUS_SRC_ALPHA;
  }
  return s;
}

DTexture* ColourTexture(uint8_t r, uint8_t g, uint8_t b) {
  QBitMap pixel(32, 1, 1);
  uint8_t* p = pixel.GetBuffer();
  p[0] = r;
  p[1] = g;
  p[2] = b;
  // Full alpha, so a layer blended by source alpha covers what lies under it completely.
  p[3] = 255;
  return new DBitMapTexture(&pixel);
}

// Records the order in which the renderer lets it paint.
struct Probe : WorldGraphicsNode {
  Probe(WorldScene* s, int i, std::vector<int>* l)
      : WorldGraphicsNode(s, nullptr, "probe"), id(i), log(l) {
    // The probe has no mesh. With this flag the renderer calls Paint for its block, which is how
    // the order gets recorded.
    SetFlags(GetFlags() | PAINTS_ITSELF);
  }
  const char* GetClassName() const override { return "probe"; }
  int Paint(WorldRenderer*) override {
    log->push_back(id);
    return 0;
  }
  int id;
  // Borrowed from the test, so the vector must outlive the last Paint.
  std::vector<int>* log;
};

// Gives a test a GL window, a scene without fog and a camera on the z axis at distance 5. The
// scene works with raw pointers, while the fixture owns the nodes and models in its two vectors.
// The usual order is to build a model, Add a node that shows it, call Frame and then read pixels
// or statistics.
class WorldDrawGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "drawtest", kSize, kSize), nullptr);
    scene = std::make_unique<WorldScene>();
    scene->GetFog().density = 0;  // colours read back exactly
    Look(DVector3(0, 0, 5), DVector3(0, 0, 0), 60);
  }
  // An error raised anywhere in the test is reported here, while the context is still current. The
  // nodes go before the models they show and before the scene they hang in; the application is
  // deleted last.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    nodes.clear();
    models.clear();
    scene.reset();
    delete app;
  }
  // Sets fields of the camera and touches no GL matrix. The new view takes effect when the scene
  // renders or SetupView runs, so Project gives old results until then.
  void Look(const DVector3& from, const DVector3& at, float fov) {
    DCamera* cam = scene->GetCamera();
    cam->from = from;
    cam->target = at;
    cam->fov = fov;
    cam->aspect = 1;
    cam->zNear = 0.1f;
    cam->viewportWidth = cam->viewportHeight = kSize;
  }
  // The scene gets the raw pointer and the fixture keeps the ownership. The returned pointer is
  // good until nodes is cleared, which is in TearDown unless the test does it sooner.
  template <class T>
  T* Add(std::unique_ptr<T> node, WorldNode* parent = nullptr) {
    T* raw = node.get();
    scene->AddNode(raw, parent);
    nodes.push_back(std::move(node));
    return raw;
  }
  DGeode* NewModel(const char* name) {
    // The models sit on the heap one by one, so pointers handed out earlier stay valid when the
    // vector grows.
    models.push_back(std::make_unique<DGeode>(name));
    return models.back().get();
  }
  void Frame() {
    glClearColor(0, 0, 0, 1);
    // Stencil is cleared along with colour and depth, so marks left by one frame cannot hold back
    // drawing in the next.
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    scene->Render();
    glFinish();
  }
  // Coordinates count from the lower left corner of the window, the same way as those from
  // Project.
  Rgba Pixel(int x, int y) {
    uint8_t p[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<uint8_t> Screen() {
    // A row is 64 x 4 = 256 bytes, a multiple of GL's default pack alignment of 4, so the rows
    // follow each other without padding and the buffer fits exactly.
    std::vector<uint8_t> p(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }
  // The window pixel of a world point, by GLU with the matrices the view left.
  void Project(float x, float y, float z, int* px, int* py) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // A failed ASSERT leaves this helper and not the calling test, so the outputs then keep the 0,
    // 0 the caller gave them.
    ASSERT_TRUE(gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz));
    *px = static_cast<int>(wx);
    *py = static_cast<int>(wy);
  }
  // A textured quad model shown through a geode node.
  WorldGeodeNode* TexturedQuad() {
    // The picture goes to the working directory under a relative name, so callers create a TempDir
    // first.
    WriteTGA("four.tga");
    DGeode* model = NewModel("quad.dof");
    auto* m = new DMaterial();
    model->AddMaterial(m);
    // The material is already material 0 of the model here, the index that AddQuad is given below.
    m->LoadImage("four.tga", nullptr, model);
    AddQuad(model, -1, -1, 1, 1, 0, 0);
    auto node = std::make_unique<WorldGeodeNode>(scene.get(), "quad");
    node->UseGeode(model, "quad.dof");
    return Add(std::move(node));
  }
  // The counts belong to the latest frame: a test that renders twice still finds one draw call for
  // one mesh.
  WorldRenderer::Statistics* Stats() { return scene->GetRenderer()->GetStatistics(); }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  // Declared after the scene, and cleared by hand in TearDown before it.
  std::vector<std::unique_ptr<WorldNode>> nodes;
  std::vector<std::unique_ptr<DGeode>> models;
};

TEST_F(WorldDrawGL, TexturedMeshShowsEachTexelAtItsProjectedPixel) {
  TempDir dir;
  TexturedQuad();
  Frame();
  EXPECT_EQ(Stats()->drawCalls, 1);
  // One quad is two triangles, hence 6 indices in one draw call.
  EXPECT_EQ(Stats()->indices, 6);
  struct Case {
    float x, y;
    Rgba want;
  };
  // The quad spans -1 to 1 with texture coordinates 0 to 1, so x = -0.5 is coordinate 0.25 and x =
  // 0.5 is 0.75. These are the centres of the two texels in a row, where a neighbour adds next to
  // nothing even if the texture is filtered.
  const Case cases[] = {{-0.5f, -0.5f, {255, 0, 0, 255}},
                        {0.5f, -0.5f, {0, 255, 0, 255}},
                        {-0.5f, 0.5f, {0, 0, 255, 255}},
                        {0.5f, 0.5f, {255, 255, 255, 255}}};
  for (const Case& c : cases) {
    int px = 0, py = 0;
    Project(c.x, c.y, 0, &px, &py);
    const Rgba got = Pixel(px, py);
    EXPECT_NEAR(got.r, c.want.r, 2) << c.x << "," << c.y;
    EXPECT_NEAR(got.g, c.want.g, 2) << c.x << "," << c.y;
    EXPECT_NEAR(got.b, c.want.b, 2) << c.x << "," << c.y;
  }
  EXPECT_EQ(Pixel(1, 1).r, 0);  // outside the quad
}

TEST_F(WorldDrawGL, ArrayElementsAndDrawElementsGiveTheSamePicture) {
  TempDir dir;
  TexturedQuad();
  Frame();
  const std::vector<uint8_t> elements = Screen();
  WorldRenderer* r = scene->GetRenderer();
  // The other flags are kept, so the path that feeds the vertices is the one thing that differs
  // between the two frames. The pictures are then compared byte for byte over the whole window.
  r->SetFlags(r->GetFlags() | WorldRenderer::ARRAY_ELEMENTS);
  Frame();
  EXPECT_EQ(Stats()->drawCalls, 1);
  EXPECT_EQ(Screen(), elements);
}

// Sorts and draws blocks by hand, without a walk of the scene. Opaque blocks come first, from far
// to near: 3 at distance 8, then 4 and 5 at 5, then 1 at 3. Blended ones follow from near to far:
// 2 at 3, then 6 and 7 at 5, then 0 at 8.
TEST_F(WorldDrawGL, BlocksDrawOpaqueFarthestFirstAndBlendedNearestFirst) {
  std::unique_ptr<DShader> opaque(MakeShader(DShader::SORT_OPAQUE, false));
  std::unique_ptr<DShader> blended(MakeShader(DShader::SORT_BLEND, true));
  std::vector<int> drawn;
  struct Item {
    DShader* shader;
    float distance;
  };
  // Collected in this order; ids are the indices.
  const Item items[] = {{blended.get(), 8}, {opaque.get(), 3}, {blended.get(), 3},
                        {opaque.get(), 8},  {opaque.get(), 5}, {opaque.get(), 5},
                        {blended.get(), 5}, {blended.get(), 5}};
  std::vector<std::unique_ptr<Probe>> probes;
  std::vector<WorldRenderBlock> blocks(std::size(items));
  for (size_t i = 0; i < std::size(items); i++) {
    probes.push_back(std::make_unique<Probe>(scene.get(), static_cast<int>(i), &drawn));
    // No walk runs to work out the distances, so they are set on the probes directly.
    probes.back()->SetDistance(items[i].distance);
    blocks[i].shader = items[i].shader;
    blocks[i].node = probes.back().get();
  }
  WorldRenderer* r = scene->GetRenderer();
  r->Sort(blocks.data(), static_cast<int>(blocks.size()));
  r->RenderBlocks(blocks.data(), static_cast<int>(blocks.size()));
  // Equal distances keep the collection order, so the earlier block is first.
  EXPECT_EQ(drawn, (std::vector<int>{3, 4, 5, 1, 2, 6, 7, 0}));
  // The counters split along the two shaders, four blocks to each.
  EXPECT_EQ(Stats()->blocksSourceOne, 4);
  EXPECT_EQ(Stats()->blocksOther, 4);
  // The obsolete sort only says so.
  WarningCapture messages;
  r->SortQuake3(blocks.data(), static_cast<int>(blocks.size()));
  EXPECT_EQ(messages.Count("WorldRenderer:SortQuake3() still has buggy camFrom"), 1);
  // Sort put probe 3 in front, and it must still be there after the call.
  EXPECT_EQ(blocks[0].node, probes[3].get());
}

// The same two-layer mesh is drawn under four settings. The draw call count tells whether the
// layers were grouped, and the centre pixel tells how they were combined. When the second layer is
// drawn by itself, GL_ADD has no red texel before it and adds green to the white base colour,
// which stays white.
TEST_F(WorldDrawGL, LayersDrawOncePerLayerInSinglePassAndGroupByDepthFunction) {
  WorldRenderer* r = scene->GetRenderer();
  ASSERT_FALSE(r->GetFlags() & WorldRenderer::SINGLE_PASS) << "the context has no multitexture";
  // Grouping two layers into one draw takes two texture units.
  ASSERT_GE(scene->GetPipe()->GetUnitCount(), 2);
  // On the stack, while the model that uses it lives until TearDown; the material must therefore
  // drop it at the end of the test.
  DShader shader;
  shader.SetSortOffset(DShader::SORT_OPAQUE);
  shader.layerCount = 2;
  shader.layers[0].SetTexture(ColourTexture(255, 0, 0));
  shader.layers[0].texEnvMode = GL_REPLACE;
  shader.layers[1].SetTexture(ColourTexture(0, 255, 0));
  shader.layers[1].texEnvMode = GL_ADD;
  DGeode* model = NewModel("two.dof");
  auto* m = new DMaterial();
  m->SetShader(&shader);
  model->AddMaterial(m);
  AddQuad(model, -1, -1, 1, 1, 0, 0);
  auto node = std::make_unique<WorldGeodeNode>(scene.get(), "two");
  node->UseGeode(model, "two.dof");
  Add(std::move(node));
  struct Case {
    bool singlePass;
    int secondDepthFunc;
    int drawCalls;
    Rgba centre;
    bool secondBlends = false;
  };
  // The order matters: the shader is shared, and the blend flag set for the last case is not
  // cleared again.
  const Case cases[] = {
      {false, GL_LEQUAL, 1, {255, 255, 0, 255}},   // one group: red + green
      {true, GL_LEQUAL, 2, {255, 255, 255, 255}},  // green added to white over red
      {false, GL_LESS, 2, {255, 0, 0, 255}},       // split; the second draw fails GL_LESS
      // A blending layer cannot join a group without a fragment program:
      // green added to white, blended by its alpha over red.
      {false, GL_LEQUAL, 2, {255, 255, 255, 255}, true},
  };
  for (const Case& c : cases) {
    // Just the single-pass bit is changed from case to case; the renderer's other flags carry
    // over.
    int f = r->GetFlags() & ~WorldRenderer::SINGLE_PASS;
    r->SetFlags(c.singlePass ? f | WorldRenderer::SINGLE_PASS : f);
    // Both layers have the same depth, so the second one passes with GL_LEQUAL and is rejected
    // with GL_LESS, which leaves the red of the first.
    shader.layers[1].depthFunc = c.secondDepthFunc;
    if (c.secondBlends) {
      shader.layers[1].flags |= DShaderLayer::BLEND;
      shader.layers[1].blendSrc = GL_SRC_ALPHA;
      shader.layers[1].blendDst = GL_ONE_MINUS_SRC_ALPHA;
    }
    Frame();
    EXPECT_EQ(Stats()->drawCalls, c.drawCalls) << c.singlePass << " " << c.secondDepthFunc;
    const Rgba p = Pixel(kSize / 2, kSize / 2);
    EXPECT_EQ(p.r, c.centre.r) << c.singlePass << " " << c.secondDepthFunc;
    EXPECT_EQ(p.g, c.centre.g) << c.singlePass << " " << c.secondDepthFunc;
    EXPECT_EQ(p.b, c.centre.b) << c.singlePass << " " << c.secondDepthFunc;
  }
  // Detached before the shader goes out of scope, since the material lives on in the model.
  m->SetShader(nullptr);
}

// Three quads carry an opaque, a blended and another opaque shader. The depth pass must write the
// first and stop at the second, so the third leaves no depth although its own layer would write
// it.
TEST_F(WorldDrawGL, DepthPassStopsAtTheFirstBlendedShader) {
  std::unique_ptr<DShader> first(MakeShader(DShader::SORT_OPAQUE, false));
  std::unique_ptr<DShader> blended(MakeShader(DShader::SORT_BLEND, true));
  // An offset above SORT_BLEND places this opaque shader after the blended one, which is what
  // makes the stop visible.
  std::unique_ptr<DShader> later(MakeShader(DShader::SORT_BLEND + 100, false));
  // A blended shader without depth writes is only skipped; this one stops.
  blended->layers[0].flags |= DShaderLayer::DEPTH_WRITE;
  DGeode* model = NewModel("three.dof");
  DShader* shaders[3] = {first.get(), blended.get(), later.get()};
  // Three quads side by side, left to right.
  for (int i = 0; i < 3; i++) {
    auto* m = new DMaterial();
    m->SetShader(shaders[i]);
    model->AddMaterial(m);
    // The quads span x from -1.5 to -0.7, -0.5 to 0.3 and 0.5 to 1.3. The depths are read at their
    // middles: -1.1, -0.1 and 0.9.
    AddQuad(model, -1.5f + i, -0.5f, -0.7f + i, 0.5f, 0, i);
  }
  auto node = std::make_unique<WorldGeodeNode>(scene.get(), "three");
  node->UseGeode(model, "three.dof");
  Add(std::move(node));
  Frame();  // collects and sorts the blocks
  ASSERT_EQ(scene->GetRenderBlockCount(), 3);
  // The frame above has already filled the depth buffer. Without this clear the readings would
  // show its depths and not those of the depth pass.
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  WorldRenderer* r = scene->GetRenderer();
  // Loads the camera's matrices for the direct RenderDepth call; Project reads the same ones
  // afterwards.
  scene->GetRenderer()->SetupView(scene->GetCamera());
  // The blocks are passed as a pointer to the first and a count, in the order the frame sorted
  // them.
  r->RenderDepth(scene->GetRenderBlock(0), scene->GetRenderBlockCount());
  glFinish();
  auto depthAt = [&](float x) {
    int px = 0, py = 0;
    Project(x, 0, 0, &px, &py);
    // The cleared depth buffer holds 1.0, so a value below that means something was written at
    // this pixel.
    float d = 0;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
  };
  EXPECT_LT(depthAt(-1.1f), 1.0f);                   // opaque, before the blended shader
  EXPECT_EQ(depthAt(-0.1f), 1.0f);                   // blended: no depth
  EXPECT_EQ(depthAt(0.9f), 1.0f);                    // opaque but after the blended shader
  EXPECT_EQ(Pixel(kSize / 2 - 20, kSize / 2).r, 0);  // no colour written
  // The materials outlive this function inside the fixture's model, so they let go of the shaders
  // before the unique pointers delete them.
  for (int i = 0; i < 3; i++)
    model->GetMaterial(i)->SetShader(nullptr);
}

// A model file of n quads side by side.
void WriteModel(const char* path, int quads) {
  // Quad i covers x from i to i + 1, so the number of quads can be read back from the width of the
  // box. They share material 0, which has a colour and no texture.
  DGeode model(path);
  auto* m = new DMaterial();
  m->SetDiffuse(0.2f, 0.4f, 0.6f, 1);
  model.AddMaterial(m);
  for (int i = 0; i < quads; i++)
    AddQuad(&model, float(i), 0, float(i) + 1, 1, 0, 0);
  QFile f(path, QFile::WRITE);
  ASSERT_TRUE(model.ExportDOF(&f));
}

// Writes a model of three meshes to disk and loads it again. The child list then starts with the
// mesh of the highest index, and the name of a child is the file name with the mesh number behind
// it.
TEST_F(WorldDrawGL, GeodeLoadsItsMeshesAsNamedChildrenLastFirst) {
  TempDir dir;
  WriteModel("three.dof", 3);
  auto node = std::make_unique<WorldGeodeNode>(scene.get(), "geode");
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  ASSERT_TRUE(node->Load("three.dof", nullptr, false)) << messages.All();
  WorldGeodeNode* g = Add(std::move(node));
  std::vector<std::string> names;
  for (WorldNode* c = g->GetFirstChild(); c; c = c->GetNext()) {
    names.emplace_back(c->GetName().cstr());
    EXPECT_STREQ(c->GetClassName(), "geob");
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"three.dof/geob2", "three.dof/geob1", "three.dof/geob0"}));
  // Three quads of width 1 side by side reach to x = 3.
  EXPECT_FLOAT_EQ(g->GetBox().max.x, 3);
  // The untextured material draws in its diffuse colour.
  Look(DVector3(1.5f, 0.5f, 4), DVector3(1.5f, 0.5f, 0), 60);
  Frame();
  EXPECT_EQ(Stats()->drawCalls, 3);
  const Rgba p = Pixel(kSize / 2, kSize / 2);
  // The diffuse colour 0.2, 0.4, 0.6 times 255 gives 51, 102, 153.
  EXPECT_NEAR(p.r, 51, 2);
  EXPECT_NEAR(p.g, 102, 2);
  EXPECT_NEAR(p.b, 153, 2);
}

// The last argument of Load chooses what happens when the file is missing: false leaves the node
// without children, true puts a stub cube in it. The result is false in both cases, so a caller
// cannot tell from it whether there is something to draw.
TEST_F(WorldDrawGL, MissingModelShowsTheStubCubeOrFails) {
  TempDir dir;
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  auto refused = std::make_unique<WorldGeodeNode>(scene.get(), "refused");
  EXPECT_FALSE(refused->Load("missing.dof", nullptr, false));
  EXPECT_EQ(refused->GetFirstChild(), nullptr);
  EXPECT_EQ(messages.Count("WorldGeodeNode:Load(missing.dof) can't import DOF"), 1)
      << messages.All();

  auto node = std::make_unique<WorldGeodeNode>(scene.get(), "stub");
  EXPECT_FALSE(node->Load("missing.dof", nullptr, true));
  WorldGeodeNode* g = Add(std::move(node));
  ASSERT_NE(g->GetGeode(), nullptr);
  EXPECT_STREQ(g->GetGeode()->GetName(), "mystub.dof");
  ASSERT_EQ(g->GetGeode()->GetGeobCount(), 1);
  // A cube has 6 faces of 2 triangles with 3 indices each, 36 in total.
  EXPECT_EQ(g->GetGeode()->GetGeob(0)->GetIndexCount(), 36);  // 12 triangles
  // The stub cube has side 1 and is centred on the node's origin.
  EXPECT_FLOAT_EQ(g->GetBox().min.x, -0.5f);
  EXPECT_FLOAT_EQ(g->GetBox().max.z, 0.5f);
  Frame();
  EXPECT_EQ(Stats()->drawCalls, 1);
  EXPECT_GT(Pixel(kSize / 2, kSize / 2).r, 0);  // the cube faces the camera
}

// The node is entered directly with a camera made here, so no frame is needed. The levels agree
// with comparing distance x fov / 50 to the table: at 25 degrees, 19.9 counts as 9.95 and stays on
// level 0, while 20 counts as 10 and moves to level 1. A distance equal to a limit already belongs
// to the next level, and from the last limit on nothing is shown.
TEST_F(WorldDrawGL, LevelOfDetailSwitchesAtItsDistancesScaledByTheView) {
  TempDir dir;
  WriteModel("car.dof", 1);
  WriteModel("car_lod1.dof", 2);
  // The other eight entries are zero, and the node ends up with two levels.
  const float distances[10] = {10, 50};
  auto node = std::make_unique<WorldGeodeNode>(scene.get(), "car");
  ASSERT_TRUE(node->Load("car.dof", distances, false));
  WorldGeodeNode* g = Add(std::move(node));
  WorldLODNode* lod = g->GetLODNode();
  ASSERT_NE(lod, nullptr);
  ASSERT_EQ(lod->GetCount(), 2);
  // The file for level 1 is found from the name of the main model, with _lod1 before the
  // extension; the node's name gets a further suffix.
  EXPECT_STREQ(lod->GetGeodeNode(1)->GetName().cstr(), "car_lod1.dof_lod1");
  DCamera cam;
  WorldCullInfo info;
  info.camera = &cam;
  struct Case {
    float fov, distance;
    int level;  // -1: nothing
  };
  const Case cases[] = {{50, 9.9f, 0},  {50, 10, 1}, {50, 49.9f, 1}, {50, 50, -1},
                        {25, 19.9f, 0}, {25, 20, 1}, {25, 99, 1},    {25, 100, -1}};
  for (const Case& c : cases) {
    cam.fov = c.fov;
    // The distance is set on the geode node that owns the levels, and the level node under it
    // picks it up when entered.
    g->SetDistance(c.distance);
    lod->Enter(&info);
    // Entering swaps the level node's child: it is the chosen level's node, or null when the
    // distance is beyond the last limit.
    EXPECT_EQ(lod->GetFirstChild(), c.level < 0 ? nullptr : lod->GetGeodeNode(c.level))
        << c.fov << " " << c.distance;
  }
}

// A quad facing +z at the origin.
std::unique_ptr<WorldFlareNode> MakeFlare(WorldScene* scene) {
  auto flare = std::make_unique<WorldFlareNode>(scene, "flare", nullptr, nullptr);
  // There is no settings file behind this flare, so box and colour are set by hand. Red and green
  // without blue let the test tell the flare from a white surface.
  flare->GetBox().Set(DVector3(-1, -1, -1), DVector3(1, 1, 1));
  flare->colour[0] = 1;
  flare->colour[1] = 1;
  flare->colour[2] = 0;
  return flare;
}

// The flare's strength depends on the angle between its normal and the direction to the eye. From
// +z the two coincide and the alpha is 1; from +x they are perpendicular and the alpha is 0.
TEST_F(WorldDrawGL, FlareFacingTheEyeDrawsFullAndEdgeOnNot) {
  WorldFlareNode* flare = Add(MakeFlare(scene.get()));
  Look(DVector3(0, 0, 10), DVector3(0, 0, 0), 50);
  Frame();
  EXPECT_FLOAT_EQ(flare->GetLastAlpha(), 1.0f);
  // Size factor 1 x 0.5 x (distance 10 x 0.1): corners at +-0.5.
  EXPECT_NEAR(std::fabs(flare->GetCorners()[0].x), 0.5f, 1e-4f);
  EXPECT_NEAR(flare->GetCorners()[0].y, 0.5f, 1e-4f);
  const Rgba lit = Pixel(kSize / 2, kSize / 2);
  EXPECT_EQ(lit.r, 255);
  EXPECT_EQ(lit.b, 0);

  // The eye moves to the side at the same distance, so the angle is what makes the flare vanish.
  Look(DVector3(10, 0, 0), DVector3(0, 0, 0), 50);
  Frame();
  EXPECT_EQ(flare->GetLastAlpha(), 0.0f);
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2).r, 0);
}

TEST_F(WorldDrawGL, FlareNormalAlongUpWarnsAndStillFaces) {
  WarningCapture messages;
  WorldFlareNode flare(scene.get(), "up", nullptr, nullptr);
  flare.SetNormal(DVector3(0, 2, 0));
  EXPECT_EQ(messages.Count("WorldFlareNode:SetNormal(); can't use 'up' (0,1,0); using 0,0,1"), 1);
  // The given direction survives the warning and is normalised, so y goes from 2 to 1.
  EXPECT_FLOAT_EQ(flare.GetNormal().y, 1.0f);
}

// The three distances agree with a scale of distance / 10 held between 1 and 5: 100 would give 10
// and is cut to 5, 5 would give 0.5 and is raised to 1, and 30 gives 3.
TEST_F(WorldDrawGL, BillboardScalesWithDistanceWithinItsLimits) {
  QBitMap white(32, 1, 1);
  std::fill(white.GetBuffer(), white.GetBuffer() + 4, 255);
  DBitMapTexture* texture = new DBitMapTexture(&white);
  auto node = std::make_unique<WorldBillBoardNode>(scene.get(), "tag");
  node->GetBox().Set(DVector3(-1, -1, -1), DVector3(1, 1, 1));
  node->SetTexture(texture);
  node->mode = WorldBillBoardNode::DISTANCE_SCALING;
  WorldBillBoardNode* bb = Add(std::move(node));
  struct Case {
    float distance, scale;
  };
  for (const Case& c : {Case{100, 5}, Case{5, 1}, Case{30, 3}}) {
    Look(DVector3(0, 0, c.distance), DVector3(0, 0, 0), 50);
    Frame();
    const DVector3* k = bb->GetCorners();
    // Corners 0 and 2 lie opposite each other. The box is 2 wide, so at scale 3 they are 6 apart.
    EXPECT_NEAR(k[2].x - k[0].x, 2 * c.scale, 1e-3f) << c.distance;
    // The tag rises by a quarter of its growth.
    EXPECT_NEAR((k[2].y + k[0].y) * 0.5f, (c.scale - 1) * 0.25f, 1e-3f) << c.distance;
  }
  // The node that uses the texture is destroyed before the test gives up its own hold on it.
  nodes.clear();
  ZQ_DETACH_TEXTURE(texture);
}

// Both squares cast their shadow on the centre of the view. The stencil buffer must let the ground
// be darkened there a single time: white at alpha 0.5 gives about 128, while two passes would give
// about 64.
TEST_F(WorldDrawGL, PlanarShadowDarkensEachPixelOnce) {
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  ASSERT_GE(stencil, 1) << "the context was made without stencil bits";
  // Two overlapping squares above the ground y = 0, a light straight above.
  DGeode* source = NewModel("source.dof");
  source->AddMaterial(new DMaterial());
  for (int i = 0; i < 2; i++) {
    auto* g = new DGeob(source);
    const float y = 1.0f + i;
    // Square i lies flat at height 1 + i, with four corners of three coordinates; the light at
    // height 50 throws both onto nearly the same patch.
    const float v[12] = {-1, y, 1, 1, y, 1, 1, y, -1, -1, y, -1};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    g->SetVertices(v, 4);
    g->SetIndices(idx, 6);
    source->AddGeob(g);
  }
  auto node = std::make_unique<WorldProjectedShadowNode>(scene.get(), nullptr);
  // Without a name given, the node makes one that starts with this word.
  EXPECT_EQ(std::string(node->GetName().cstr()).rfind("singlepoly", 0), 0u);
  node->GetBox().Set(DVector3(-2, -1, -2), DVector3(2, 3, 2));
  // The source model is not shown in the scene itself; it supplies the shape of the shadow.
  node->SetSource(source);
  node->lightPosition = DVector3(0, 50, 0);
  node->alpha = 0.5f;
  Add(std::move(node));
  // The small z offset keeps the view direction from being exactly parallel to the y axis.
  Look(DVector3(0, 10, 0.01f), DVector3(0, 0, 0), 60);
  // The background must be bright, as darkening would not show on the black that Frame clears to.
  glClearColor(1, 1, 1, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  scene->Render();
  glFinish();
  const Rgba p = Pixel(kSize / 2, kSize / 2);
  EXPECT_NEAR(p.r, 128, 2);  // once: half dark, not a quarter
  EXPECT_EQ(Pixel(1, 1).r, 255);
}

// One coordinate gets a valid generation mode and the other an unknown one. The unknown mode leads
// to a warning and leaves T without generation, while S is set up as usual and the layer still
// counts as usable.
TEST_F(WorldDrawGL, UnknownTextureGenerationWarnsAndLeavesTheCoordinate) {
  DShader shader;
  shader.layerCount = 1;
  shader.layers[0].texGen[1] = 12345;
  shader.layers[0].texGen[0] = GL_SPHERE_MAP;
  WarningCapture messages;
  WorldRenderer* r = scene->GetRenderer();
  // The layer is set up with the texture matrix current, and the mode goes back to modelview
  // afterwards.
  glMatrixMode(GL_TEXTURE);
  EXPECT_EQ(r->SetupLayer(&shader.layers[0], &shader), WorldRenderer::LAYER_OK);
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(messages.Count("WorldRenderer:SetupLayer(); texGen[1]=12345 unknown"), 1)
      << messages.All();
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
  // The layer has coordinates but no texture, so binding asks the caller to skip it.
  EXPECT_EQ(r->BindLayerTexture(&shader.layers[0]), WorldRenderer::LAYER_SKIP);  // no texture
  r->ResetShader(nullptr);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  // Generation for S was switched on by the layer above and is switched off again before the test
  // ends.
  scene->GetPipe()->Disable(DPipe::TEXTURE_GEN_S);
}

// A cube map layer needs its texture matrix to cancel the camera's rotation. The test multiplies
// the two matrices for several views and expects the identity.
TEST_F(WorldDrawGL, CubeMapLayersUndoTheViewRotation) {
  WorldRenderer* r = scene->GetRenderer();
  r->CreateNormalizationMap();
  DCubeMap* cube = r->GetCubeMap(WorldRenderer::NORMALIZE_CUBEMAP);
  ASSERT_TRUE(r->IsCubeMapReady(WorldRenderer::NORMALIZE_CUBEMAP));
  DShader shader;
  shader.layerCount = 1;
  // The map comes from the renderer; this adds a reference for the shader layer that now points at
  // it as well.
  cube->Attach();
  shader.layers[0].SetTexture(cube);
  // Whichever way the camera turns, texture matrix x view rotation stays 1,
  // so reflections keep to the world.
  for (const DVector3& from : {DVector3(0, 0, 5), DVector3(4, 1, 3), DVector3(-3, 2, -4)}) {
    Look(from, DVector3(0, 0, 0), 60);
    Frame();  // the view's camera matrix
    glMatrixMode(GL_TEXTURE);
    // Binding comes after Frame because the layer's matrix is built from the view, and with
    // GL_TEXTURE current because that is the matrix read back next.
    ASSERT_EQ(r->BindLayerTexture(&shader.layers[0]), WorldRenderer::LAYER_OK);
    float t[16], v[16];
    glGetFloatv(GL_TEXTURE_MATRIX, t);
    // The texture matrix is reset so that the next frame does not draw with this one.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, v);
    // Just the upper 3 x 3 part is compared, as the camera's translation has no part in a
    // direction.
    for (int row = 0; row < 3; row++)
      for (int col = 0; col < 3; col++) {
        float sum = 0;
        // GL stores matrices by columns: t[k * 4 + row] is row, k of the texture matrix and v[col
        // * 4 + k] is k, col of the view, so the sum is one element of their product.
        for (int k = 0; k < 3; k++)
          sum += t[k * 4 + row] * v[col * 4 + k];
        EXPECT_NEAR(sum, row == col ? 1.0f : 0.0f, 1e-4f) << from.x << " " << row << col;
      }
  }
  r->ResetShader(nullptr);
}

TEST_F(WorldDrawGL, FlareReadsItsSection) {
  TempDir dir;
  // The first flare sets its keys to values other than the defaults, and the second is an empty
  // section that shows the defaults themselves.
  std::ofstream("car.ini") << "flares\n{\n  flare0\n  {\n    pos=1 2 3\n    normal=0 0 -2\n"
                              "    color=1 0.5 0\n    size_factor=2\n    hor_scale=3\n"
                              "    intensity=0.5\n    z_offset=-4 -8\n  }\n"
                              "  flare1\n  {\n  }\n}\n";
  QInfo info("car.ini");
  // The last argument is the path of the section inside the file, with a dot between the levels.
  WorldFlareNode flare(scene.get(), "flareX", &info, "flares.flare0");
  EXPECT_FLOAT_EQ(flare.position.z, 3);
  EXPECT_FLOAT_EQ(flare.GetNormal().z, -1);  // stored normalised
  EXPECT_FLOAT_EQ(flare.colour[1], 0.5f);
  EXPECT_FLOAT_EQ(flare.sizeFactor, 2);
  EXPECT_FLOAT_EQ(flare.horizontalScale, 3);
  EXPECT_FLOAT_EQ(flare.intensity, 0.5f);
  // The two numbers of z_offset go to separate fields, the factor first and the units second.
  EXPECT_FLOAT_EQ(flare.offsetFactor, -4);
  EXPECT_FLOAT_EQ(flare.offsetUnits, -8);
  WorldFlareNode plain(scene.get(), "plain", &info, "flares.flare1");
  EXPECT_FLOAT_EQ(plain.GetNormal().z, 1);  // no normal key: facing +z
  EXPECT_FLOAT_EQ(plain.colour[0], 1);
  EXPECT_FLOAT_EQ(plain.sizeFactor, 1);
  EXPECT_FLOAT_EQ(plain.offsetFactor, 0);
}

// The alpha is left at the node's own default of 0.7, so white falls to 255 x 0.3 = 76.5, which is
// 77 when rounded.
TEST_F(WorldDrawGL, SinglePolygonDarkensByItsAlpha) {
  auto node = std::make_unique<WorldSinglePolyNode>(scene.get(), "simpleShadow");
  node->GetBox().Set(DVector3(-1, -1, -1), DVector3(1, 1, 1));
  // Counter-clockwise as the camera sees them: culling keeps the front.
  const float corners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  node->SetCorners(corners);
  Add(std::move(node));
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene->Render();
  glFinish();
  EXPECT_NEAR(Pixel(kSize / 2, kSize / 2).r, 77, 2);  // white x (1 - 0.7)
  EXPECT_EQ(Pixel(1, 1).r, 255);
}

// A vertex program that places the vertex by the renderer's matrix, and the given fragment
// program, as name.vert and name.frag.
void WritePrograms(const std::string& name, const char* fragment) {
  // The vertex takes its place from modelViewProj alone, so a picture in the right spot also shows
  // that the renderer set this uniform.
  std::ofstream(name + ".vert") << "#version 120\nuniform mat4 modelViewProj;\n"
                                   "void main() { gl_Position = modelViewProj * gl_Vertex; }\n";
  std::ofstream(name + ".frag") << fragment;
}

// The GPU-program manager for this test's GL context: an empty one left by an earlier test
// holds a program pipeline of that test's context, so it goes (one is made again on demand).
// True when a manager with programs was there, which the test then keeps.
bool ProgramManagerForThisContext() {
  // A manager that already has programs is left in place. The result tells the test whether to
  // destroy the manager at its end: it does so when none was there at the start.
  DGlobal* global = zqGetDGlobal();
  if (global->gpuShaderManager && global->gpuShaderManager->GetProgramCount() == 0)
    zqDestroyGPUShaderManager();
  return global->gpuShaderManager != nullptr;
}

// The builds tests look at the quads from z = 5.
void LookAlongZ(WorldScene* scene) {
  // The field of view and the near plane keep the camera's defaults.
  DCamera* cam = scene->GetCamera();
  cam->from = DVector3(0, 0, 5);
  cam->target = DVector3(0, 0, 0);
  cam->aspect = 1;
  cam->viewportWidth = cam->viewportHeight = kSize;
}

// The editor's build binds a shader's GPU programs and feeds them; the
// simulator's build draws the same shader with its fixed-function layer.
TEST(WorldDrawBuilds, EditorBindsTheProgramsAndTheSimulatorTheLayer) {
  // Holds the program files written below, which are named relative to the working directory.
  TempDir dir;
  QApp* app = nullptr;
  ASSERT_NE(tsOpenShellContext(&app, "buildtest", kSize, kSize), nullptr);
  WritePrograms("flat",
                "#version 120\nuniform vec3 Kd;\nuniform float shininess;\n"
                "void main() { gl_FragColor = vec4(Kd, shininess / 4.0); }\n");
  const bool hadManager = ProgramManagerForThisContext();
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  struct Case {
    ZQBuild build;
    Rgba centre;
  };
  // The fragment program writes the diffuse colour, here pure blue, and shininess / 4 as alpha: 1
  // / 4 x 255 is about 64. The simulator's build ignores the programs and shows the white texture.
  const Case cases[] = {{ZQBuild::Editor, {0, 0, 255, 64}},  // Kd, shininess 0 raised to 1
                        {ZQBuild::Simulator, {255, 255, 255, 255}}};
  for (const Case& c : cases) {
    // The build is fixed when a scene is constructed, so each case gets a scene of its own.
    auto scene = std::make_unique<WorldScene>(c.build);
    scene->GetFog().density = 0;
    DShader shader;
    shader.SetSortOffset(DShader::SORT_OPAQUE);
    shader.layerCount = 1;
    shader.layers[0].SetTexture(ColourTexture(255, 255, 255));
    shader.layers[0].diffuse[2] = 1;
    shader.layers[0].diffuse[0] = shader.layers[0].diffuse[1] = 0;
    shader.layers[0].shininess = 0;
    shader.vertexProgram = programs->LoadVertexShader("flat.vert");
    shader.fragmentProgram = programs->LoadFragmentShader("flat.frag");
    ASSERT_GT(shader.vertexProgram, 0);
    ASSERT_GT(shader.fragmentProgram, 0);
    DGeode model("flat.dof");
    auto* m = new DMaterial();
    m->SetShader(&shader);
    model.AddMaterial(m);
    AddQuad(&model, -1, -1, 1, 1, 0, 0);
    {
      // The inner block ends the node's life before the material lets go of the shader and before
      // the model and the scene are destroyed.
      WorldGeodeNode node(scene.get(), "flat");
      node.UseGeode(&model, "flat.dof");
      scene->AddNode(&node, nullptr);
      LookAlongZ(scene.get());
      // Alpha is cleared to 0, so the 64 expected from the editor's build has to come from the
      // program.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      scene->Render();
      glFinish();
      uint8_t p[4];
      glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
      EXPECT_NEAR(p[0], c.centre.r, 2) << int(c.build);
      EXPECT_NEAR(p[1], c.centre.g, 2) << int(c.build);
      EXPECT_NEAR(p[2], c.centre.b, 2) << int(c.build);
      EXPECT_NEAR(p[3], c.centre.a, 2) << int(c.build);
      glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
      EXPECT_EQ(p[2], 0);  // the quad stays where the view puts it
    }
    // The material drops the shader while both still exist.
    m->SetShader(nullptr);
    programs->Release(shader.vertexProgram);
    programs->Release(shader.fragmentProgram);
    // Zeroed so that the shader no longer names programs that have been released.
    shader.vertexProgram = shader.fragmentProgram = 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // The manager holds GL objects of this context, so it goes before the application that owns the
  // window.
  if (!hadManager) zqDestroyGPUShaderManager();
  delete app;
}

// Two brakes under their own "heat" nodes: each block carries the value bound above it, so the
// program of each draws its own, not the one the cull walk set last.
TEST(WorldDrawBuilds, EachSubtreeDrawsWithTheVariableItsNodeBound) {
  // Two models share one shader and one pair of programs, so the sole difference between their
  // pictures is the value of heat above them. If the value were read at drawing time from the
  // scene's last setting, both quads would come out equally bright.
  TempDir dir;
  QApp* app = nullptr;
  ASSERT_NE(tsOpenShellContext(&app, "vartest", kSize, kSize), nullptr);
  WritePrograms("glow",
                "#version 120\nuniform float heat;\n"
                "void main() { gl_FragColor = vec4(heat, 0.0, 0.0, 1.0); }\n");
  const bool hadManager = ProgramManagerForThisContext();
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  {
    // The scene, the nodes and the models live in this block, so they are gone before the manager
    // and the application are destroyed.
    auto scene = std::make_unique<WorldScene>(ZQBuild::Editor);
    scene->GetFog().density = 0;
    // The variable has to be known to the scene before nodes refer to it by name; a negative
    // result means it was not added.
    ASSERT_GE(scene->AddVar("heat", WorldScene::VAR_FLOAT), 0);
    DShader shader;
    shader.SetSortOffset(DShader::SORT_OPAQUE);
    shader.layerCount = 1;
    shader.layers[0].SetTexture(ColourTexture(255, 255, 255));
    shader.vertexProgram = programs->LoadVertexShader("glow.vert");
    shader.fragmentProgram = programs->LoadFragmentShader("glow.frag");
    ASSERT_GT(shader.fragmentProgram, 0);
    DGeode model("brake.dof");
    auto* m = new DMaterial();
    m->SetShader(&shader);
    model.AddMaterial(m);
    DGeode right("brake_r.dof");
    auto* mr = new DMaterial();
    mr->SetShader(&shader);
    right.AddMaterial(mr);
    AddQuad(&model, -2, -0.5f, -0.2f, 0.5f, 0, 0);
    AddQuad(&right, 0.2f, -0.5f, 2, 0.5f, 0, 0);
    struct Brake {
      float heat;
      DGeode* model;
      int x;  // a pixel of its quad
    };
    const Brake brakes[] = {{0.25f, &model, kSize / 2 - 12}, {0.75f, &right, kSize / 2 + 12}};
    std::vector<std::unique_ptr<WorldNode>> nodes;
    for (const Brake& b : brakes) {
      auto var = std::make_unique<WorldVarNode>(scene.get(), "heat");
      var->value = b.heat;
      auto geode = std::make_unique<WorldGeodeNode>(scene.get(), b.model->GetName());
      geode->UseGeode(b.model, b.model->GetName());
      // The variable's node goes to the top level first, and the geode then hangs under it, which
      // puts the mesh within reach of the value.
      scene->AddNode(var.get(), nullptr);
      scene->AddNode(geode.get(), var.get());
      nodes.push_back(std::move(var));
      nodes.push_back(std::move(geode));
    }
    LookAlongZ(scene.get());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Render();
    glFinish();
    for (const Brake& b : brakes) {
      uint8_t p[4];
      glReadPixels(b.x, kSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
      // The program writes heat as red: 0.25 gives about 64 and 0.75 about 191.
      EXPECT_NEAR(p[0], b.heat * 255, 2) << b.heat;
    }
    EXPECT_EQ(scene->GetBoundVar(), -1) << "the binding ends with its subtree";
    // A variable node was pushed before the geode under it, so going backwards destroys the
    // children before their parents.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
      it->reset();
    m->SetShader(nullptr);
    mr->SetShader(nullptr);
    programs->Release(shader.vertexProgram);
    programs->Release(shader.fragmentProgram);
    // As above, the released programs must not stay named in the shader when it is destroyed.
    shader.vertexProgram = shader.fragmentProgram = 0;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  if (!hadManager) zqDestroyGPUShaderManager();
  delete app;
}

}  // namespace
