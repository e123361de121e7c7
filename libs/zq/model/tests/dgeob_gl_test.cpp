// Painting meshes into a real OpenGL context and reading the pixels back:
// client arrays and vertex buffers give the same picture, and blended bursts
// are drawn in both passes of a model.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dofbytes.h"
#include "glfixture.h"
#include "modelsamples.h"
#include "naxo/app/qopengl.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/zqshaderhooks.h"

namespace {

// A model filling the view with a coloured 4 x 4 grid (in the xy plane):
// material 0 has an opaque and a blended sub-material, used by the two
// bursts (lower and upper half).
struct GridModel {
  GridModel() : model("grid.dof") {
    auto* top = new DMaterial();
    top->SetName("top");
    for (int i = 0; i < 2; i++) {
      auto* sub = new DMaterial();
      sub->SetFlags(DMaterial::FLAG_NO_BLENDING);  // the test sets the blending
      if (i == 1) sub->SetBlended();
      top->AddSubMaterial(sub);
    }
    model.AddMaterial(top);
    geob = MakeGridGeob(&model, 4, false, true);
    geob->ScaleVertices(0.25f, 1, 0.25f);
    geob->RotateXYZ(-static_cast<float>(ZQ_PI / 2), 0, 0);  // z becomes y
    model.AddGeob(geob);
  }
  DGeode model;
  DGeob* geob;
};

class DGeobGL : public GLFixture {};

TEST_F(DGeobGL, ClientArraysAndBuffersPaintTheSamePixels) {
  GridModel grid;
  grid.model.PaintContent();
  const std::vector<std::uint8_t> client = Pixels();
  // The picture has the vertex colours: red grows along x, blue along y.
  EXPECT_LT(Pixel(client, 1, 16)[0], 20);
  EXPECT_GT(Pixel(client, 30, 16)[0], 230);
  EXPECT_GT(Pixel(client, 16, 30)[2], 230);

  grid.model.EnableVBO();
  ASSERT_TRUE(grid.geob->IsVBOEnabled());
  for (unsigned name :
       {grid.geob->GetVertexBuffer(), grid.geob->GetIndexBuffer(), grid.geob->GetNormalBuffer(),
        grid.geob->GetTexCoordBuffer(), grid.geob->GetColorBuffer()})
    EXPECT_NE(name, 0u);
  Clear();
  grid.model.PaintContent();
  EXPECT_EQ(Pixels(), client);

  // Drawn from the buffers alone.
  auto drawFromBuffers = [&grid]() {
    Clear();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, grid.geob->GetVertexBuffer());
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, grid.geob->GetColorBuffer());
    glColorPointer(3, GL_FLOAT, 0, nullptr);
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    grid.geob->DrawTriangles();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  };
  drawFromBuffers();
  EXPECT_EQ(Pixels(), client);

  // The buffers hold the arrays.
  std::vector<float> uploaded(3 * grid.geob->GetVertexCount());
  qglBindBufferARB(GL_ARRAY_BUFFER_ARB, grid.geob->GetVertexBuffer());
  qglGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, static_cast<GLsizeiptrARB>(uploaded.size() * 4),
                         uploaded.data());
  qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  EXPECT_EQ(uploaded, std::vector<float>(grid.geob->GetVertices(),
                                         grid.geob->GetVertices() + uploaded.size()));

  // A geometry change re-uploads: both roads still agree.
  grid.model.TranslateVertices(0.5f, 0, 0);
  Clear();
  grid.model.PaintContent();
  const std::vector<std::uint8_t> moved = Pixels();
  EXPECT_NE(moved, client);
  EXPECT_EQ(Pixel(moved, 8, 16)[3], 0);  // the left half is empty now
  drawFromBuffers();
  EXPECT_EQ(Pixels(), moved);

  grid.model.DisableVBO();
  EXPECT_FALSE(grid.geob->IsVBOEnabled());
  EXPECT_EQ(grid.geob->GetVertexBuffer(), 0u);
  EXPECT_EQ(QCheckGLErrors("vbo test"), false);
}

TEST_F(DGeobGL, BlendedBurstsAreDrawnInBothPasses) {
  GridModel grid;
  // Additive blending makes a second draw visible: grey 0.25 becomes 0.5.
  std::vector<float> grey(3 * grid.geob->GetVertexCount(), 0.25f);
  grid.geob->SetVertexColors(grey.data(), grid.geob->GetVertexCount());
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  grid.model.PaintContent();
  const std::vector<std::uint8_t> pixels = Pixels();
  EXPECT_NEAR(Pixel(pixels, 16, 4)[0], 64, 2);    // opaque burst: once
  EXPECT_NEAR(Pixel(pixels, 16, 28)[0], 128, 2);  // blended burst: twice
  glDisable(GL_BLEND);
}

TEST_F(DGeobGL, OneBurstAndFalseColours) {
  GridModel grid;
  glEnableClientState(GL_VERTEX_ARRAY);
  grid.geob->PaintBurst(0);
  glDisableClientState(GL_VERTEX_ARRAY);
  const std::vector<std::uint8_t> lower = Pixels();
  EXPECT_GT(Pixel(lower, 30, 4)[0], 200);  // the lower half only
  EXPECT_EQ(Pixel(lower, 30, 28)[3], 0);
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

  // False colours: untextured, a debugging diffuse colour with alpha 0.
  grid.model.SetFalseColours(true);
  glEnable(GL_TEXTURE_2D);
  grid.model.PaintContent();
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  float diffuse[4] = {1, 1, 1, 1};
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  EXPECT_EQ(diffuse[3], 0.0f);
  grid.model.SetFalseColours(false);
  EXPECT_EQ(grid.model.GetModelFlags() & DGeode::FALSE_COLORS, 0);
}

TEST_F(DGeobGL, BurstsThatCannotBeDrawnAreReportedEachPaint) {
  GridModel grid;
  grid.geob->AddBurst(0, 30, 0, 5);
  Messages messages;
  grid.model.PaintContent();
  grid.model.PaintContent();
  EXPECT_EQ(messages.Count("DGeob; draw poly NYI\n"), 2);

  grid.geob->SetMaterialIndex(3);
  messages.Clear();
  grid.geob->Paint();
  EXPECT_EQ(messages.Count("DGeob::Paint(); no material in burst 0"), 1);
  EXPECT_EQ(messages.Count("no material in burst 2"), 1);
}

TEST_F(DGeobGL, BurstsReachingPastTheIndicesAreCut) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(1).Material("m").End();
  b.Begin("GEOB").I32(1).Begin("GOB1");
  b.Id("INDI").I32(10).I32(3).U16(0).U16(1).U16(2);
  b.Id("VERT").I32(40).I32(3);
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
    b.F32(f);
  b.Id("BRST").I32(4 + 32).I32(2).I32(0).I32(-300).I32(3000).I32(999).I32(0).I32(0).I32(3).I32(3);
  b.Id("GEND").End().End().Id("EDOF");
  Messages messages;
  DGeode model("cut.dof");
  std::unique_ptr<QFile> file(b.Open("cut.dof"));
  ASSERT_TRUE(model.ImportDOF(file.get()));
  EXPECT_EQ(messages.Count("reaching outside its 3 indices"), 2);
  glColor3f(1, 1, 1);
  model.PaintContent();
  const std::vector<std::uint8_t> pixels = Pixels();
  EXPECT_GT(Pixel(pixels, 4, 4)[0], 200);  // the first burst draws its 3 indices
}

}  // namespace

TEST_F(DGeobGL, AShaderAskingForAdjacencyGetsTheAdjacencyIndexBuffer) {
  // Stand-ins for two shaders of the shader library: one with the adjacency
  // flag 0x400 among others, one without.
  static int withAdjacency = 0, without = 0;
  DShaderHooks hooks;
  hooks.shaderFlags = [](const DShader* s) {
    return reinterpret_cast<const void*>(s) == &withAdjacency ? 0x401 : 0x200;
  };
  zqSetShaderHooks(hooks);

  DGeode model("tetra.dof");
  auto* m = new DMaterial();
  model.AddMaterial(m);
  auto* g = new DGeob(&model);
  const float v[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::uint16_t idx[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
  g->SetVertices(v, 4);
  g->SetIndices(idx, 12);
  model.AddGeob(g);
  auto uploaded = [g]() {
    GLint bytes = 0;
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, g->GetIndexBuffer());
    qglGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &bytes);
    std::vector<std::uint16_t> list(static_cast<size_t>(bytes) / 2);
    qglGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, bytes, list.data());
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return list;
  };
  const std::vector<std::uint16_t> plain(idx, idx + 12);

  struct Case {
    DShader* shader;
    bool adjacency;
  };
  for (const Case& k : {Case{nullptr, false}, Case{reinterpret_cast<DShader*>(&without), false},
                        Case{reinterpret_cast<DShader*>(&withAdjacency), true}}) {
    m->SetShader(k.shader);
    g->EnableVBO();
    ASSERT_TRUE(g->IsVBOEnabled());
    EXPECT_EQ((g->GetFlags() & DGeob::FLAG_ADJACENCY) != 0, k.adjacency);
    const std::vector<std::uint16_t> list = uploaded();
    if (k.adjacency) {
      std::vector<std::uint16_t> expected;
      g->BuildAdjacency(&expected);
      EXPECT_EQ(list, expected);
      for (std::uint16_t i : list)
        EXPECT_LT(i, 4);
    } else {
      EXPECT_EQ(list, plain);
    }
    g->DisableVBO();
    EXPECT_EQ(g->GetFlags() & DGeob::FLAG_ADJACENCY, 0u);
  }

  // A geometry change re-uploads the layout the shader asks for.
  m->SetShader(reinterpret_cast<DShader*>(&withAdjacency));
  g->EnableVBO();
  g->TranslateVertices(0.1f, 0, 0);
  EXPECT_NE(g->GetFlags() & DGeob::FLAG_ADJACENCY, 0u);
  EXPECT_EQ(uploaded().size(), 36u);
  zqSetShaderHooks(DShaderHooks());
}
