// The offline model tools: burst merging, vertex merging and packing,
// vertex renumbering, unused materials, and the triangle builder.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "testsupport/messagelog.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodebuilder.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

// Widens the 16-bit indices to int, so a test can compare the whole list with a literal one.
std::vector<int> Indices(const DGeob* g) {
  return std::vector<int>(g->GetIndices(), g->GetIndices() + g->GetIndexCount());
}

// A geob whose vertex k sits at (k, 0, 0), with normals and texture
// coordinates that follow the position.
DGeob* MakeGeob(DGeode* model, int vertices, const std::vector<std::uint16_t>& idx) {
  // Each vertex has its own x, so no two of them can merge, and after a move x still tells which
  // vertex it was. The model owns the geob after AddGeob, and the returned pointer is for looking
  // only.
  auto* g = new DGeob(model);
  std::vector<float> v, n, uv;
  for (int k = 0; k < vertices; k++) {
    v.insert(v.end(), {static_cast<float>(k), 0, 0});
    n.insert(n.end(), {0, 1, 0});
    uv.insert(uv.end(), {static_cast<float>(k), 0});
  }
  g->SetVertices(v.data(), vertices);
  g->SetIndices(idx.data(), static_cast<int>(idx.size()));
  g->SetNormals(n.data(), vertices);
  g->SetTexCoords(uv.data(), vertices);
  model->AddGeob(g);
  return g;
}

class OptimizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Models here name textures that have no file, so loading is switched off. The flag sits in
    // the shared global state and stays cleared after the test.
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
    for (int i = 0; i < 2; i++) model.AddMaterial(new DMaterial());
  }
  DGeode model{"opt.dof"};
};

TEST_F(OptimizeTest, BurstsOfOneMaterialMergeBackToBack) {
  // Bursts of materials 0, 1, 0 (one triangle each, stored units x3).
  DGeob* g = MakeGeob(&model, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  // Two sub-materials under material 0 give the burst indices 0 and 1 something separate to name.
  auto* multi = model.GetMaterial(0);
  multi->AddSubMaterial(new DMaterial());
  multi->AddSubMaterial(new DMaterial());
  g->AddBurst(0, 9, 0, 3);
  g->AddBurst(9, 9, 1, 3);
  g->AddBurst(18, 9, 0, 3);
  // The third burst moves up behind the first: its indices 6, 7, 8 go to start 9, and the joined
  // burst has length 9 + 9 = 18. The burst of material 1 slides from start 9 to 18, and its
  // indices 3, 4, 5 now end the list.
  EXPECT_EQ(DGeobOptimizeBursts(g), 1);
  ASSERT_EQ(g->GetBurstCount(), 2);
  EXPECT_EQ(g->GetBurstMaterialIndex(0), 0);
  EXPECT_EQ(g->GetBurstStart(0), 0);
  EXPECT_EQ(g->GetBurstLength(0), 18);
  EXPECT_EQ(g->GetBurstMaterialIndex(1), 1);
  EXPECT_EQ(g->GetBurstStart(1), 18);
  EXPECT_EQ(g->GetBurstLength(1), 9);
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2, 6, 7, 8, 3, 4, 5}));
  // One burst, or none of the indices: nothing to do.
  EXPECT_EQ(DGeobOptimizeBursts(g), 0);
}

// What each burst draws, as the corner positions in drawing order (stored
// starts and counts divided by the burst's corners per polygon).
std::vector<float> DrawnCorners(const DGeob* g) {
  std::vector<float> out;
  for (int b = 0; b < g->GetBurstCount(); b++) {
    const int vpp = g->GetBurstVPP(b);
    // A burst with 0 corners per polygon draws nothing, and skipping it also avoids the division
    // by zero below.
    if (vpp < 1) continue;
    // For the quad case, start 12 and length 16 with 4 corners per polygon give first = 3 and n =
    // 4, which is entries 3 to 6. The loop also stops at the end of the index list, so a burst
    // that is too long isn't read past it.
    const int first = g->GetBurstStart(b) / vpp, n = g->GetBurstLength(b) / vpp;
    for (int i = first; i < first + n && i < g->GetIndexCount(); i++) {
      const float* p = g->GetVertices() + 3 * g->GetIndices()[i];
      out.insert(out.end(), p, p + 3);
    }
  }
  return out;
}

struct BurstCase {
  const char* name;
  std::vector<std::uint16_t> idx;
  std::vector<std::array<int, 4>> bursts, after;  // start, count, material, vpp
  // The expected return value, which is the number of bursts that went away.
  int removed;
  size_t corners;        // corners drawn, before and after
  // Part of the message to look for. A null pointer means the tool must log nothing at all.
  const char* warning;   // the refusal, or nullptr
};

TEST_F(OptimizeTest, MergedBurstsDrawTheSameCorners) {
  // Two triangles of one material with their shared corners doubled: any
  // merge keeps 4 vertices and draws the same corners in the same order.
  const std::vector<BurstCase> cases = {
      {"two triangle bursts", {0, 1, 2, 3, 4, 5}, {{0, 9, 0, 3}, {9, 9, 0, 3}},
       {{0, 18, 0, 3}}, 1, 6, nullptr},
      {"material -1 draws with the geob's material", {0, 1, 2, 3, 4, 5},
       {{0, 9, -1, 3}, {9, 9, 0, 3}}, {{0, 18, -1, 3}}, 1, 6, nullptr},
      {"runs of one index each", {0, 1, 2, 3, 4, 5}, {{0, 3, 0, 3}, {3, 3, 0, 3}},
       {{0, 3, 0, 3}, {3, 3, 0, 3}}, 0, 2, "not whole polygons"},
      {"one corner per polygon", {0, 1, 2, 3, 4, 5}, {{0, 3, 0, 1}, {3, 3, 0, 1}},
       {{0, 6, 0, 1}}, 1, 6, nullptr},
      {"a quad stays apart from a triangle", {0, 1, 2, 0, 3, 5, 4},
       {{0, 9, 0, 3}, {12, 16, 0, 4}}, {{0, 9, 0, 3}, {12, 16, 0, 4}}, 0, 7, nullptr},
      {"no corners per polygon", {0, 1, 2, 3, 4, 5}, {{0, 9, 0, 3}, {9, 9, 0, 0}},
       {{0, 9, 0, 3}, {9, 9, 0, 0}}, 0, 3, "not whole polygons"},
      {"overlapping bursts hold more than the list", {0, 1, 2, 3, 4, 5},
       {{0, 18, 0, 3}, {0, 18, 0, 3}}, {{0, 18, 0, 3}, {0, 18, 0, 3}}, 0, 12, "overlap"},
  };
  // Vertices 3 and 4 repeat 1 and 2, which leaves four different positions out of six.
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.name);
    DGeode one("bursts.dof");
    one.AddMaterial(new DMaterial());
    auto* g = new DGeob(&one);
    g->SetVertices(v, 6);
    g->SetIndices(c.idx.data(), static_cast<int>(c.idx.size()));
    for (const auto& b : c.bursts) g->AddBurst(b[0], b[1], b[2], b[3]);
    one.AddGeob(g);
    const std::vector<float> before = DrawnCorners(g);
    // Checks the table itself before the tool runs, at three floats per corner. In the case of one
    // index per run, each burst holds 3 / 3 = 1 corner, so 2 corners make 6 floats.
    ASSERT_EQ(before.size(), 3 * c.corners);
    MessageLog log;
    EXPECT_EQ(DGeobOptimizeBursts(g), c.removed);
    // The text must appear at least once for a refusal, whereas a merge that goes through has to
    // stay silent.
    if (c.warning) EXPECT_GE(log.Count(c.warning), 1);
    else EXPECT_EQ(log.Count("DGeobOptimizeBursts"), 0);
    std::vector<std::array<int, 4>> after;
    for (int b = 0; b < g->GetBurstCount(); b++)
      after.push_back({g->GetBurstStart(b), g->GetBurstLength(b), g->GetBurstMaterialIndex(b),
                       g->GetBurstVPP(b)});
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(DrawnCorners(g), before);
    // The full pass follows the single step. Even where the bursts were refused, the doubled
    // vertices still merge down to 4 and the drawing stays the same.
    DGeodeOptimize(&one);
    EXPECT_EQ(g->GetVertexCount(), 4);
    EXPECT_EQ(DrawnCorners(g), before);
  }
}

TEST_F(OptimizeTest, BurstOutsideTheIndexListLeavesTheGeobAlone) {
  MessageLog log;
  DGeob* g = MakeGeob(&model, 3, {0, 1, 2});
  g->AddBurst(0, 9, 0, 3);
  // Start 9 is index 9 / 3 = 3, one past the last of the three entries. The check covers all
  // bursts before anything moves, so the good first burst keeps its place too.
  g->AddBurst(9, 900, 0, 3);
  EXPECT_EQ(DGeobOptimizeBursts(g), 0);
  EXPECT_EQ(g->GetBurstCount(), 2);
  EXPECT_EQ(log.Count("outside the 3 indices"), 1);
}

TEST_F(OptimizeTest, MergeThenPackSharesTheEdgeOfTwoTriangles) {
  // Two triangles over four corners, stored with six vertices: 1 = 3, 2 = 4.
  auto* g = new DGeob(&model);
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const std::uint16_t idx[] = {0, 1, 2, 3, 4, 5};
  g->SetVertices(v, 6);
  g->SetIndices(idx, 6);
  // Normals and texture coordinates are all zero, so position alone decides which vertices are
  // equal.
  std::vector<float> n(18, 0.0f), uv(12, 0.0f);
  g->SetNormals(n.data(), 6);
  g->SetTexCoords(uv.data(), 6);
  model.AddGeob(g);
  // Merging only redirects indices, 3 to 1 and 4 to 2, and leaves the two spare vertices in the
  // arrays. Packing must follow to remove them, and it has to move the normals and texture
  // coordinates along.
  EXPECT_EQ(DGeobMergeVertices(g), 2);
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2, 1, 2, 5}));
  EXPECT_EQ(DGeobPackIndices(g), 2);
  ASSERT_EQ(g->GetVertexCount(), 4);
  EXPECT_EQ(g->GetNormalCount(), 4);
  EXPECT_EQ(g->GetTexCoordCount(), 4);
  // Vertex 5 filled the gap at 3.
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2, 1, 2, 3}));
  // Elements 9 and 10 are the x and y of vertex 3, which now holds the old vertex 5 at (1, 1, 0).
  EXPECT_FLOAT_EQ(g->GetVertices()[9], 1.0f);
  EXPECT_FLOAT_EQ(g->GetVertices()[10], 1.0f);
}

TEST_F(OptimizeTest, PackFillsGapsFromTheTopAndSortRestoresOrder) {
  DGeob* g = MakeGeob(&model, 6, {5, 0, 3});
  // The highest used vertex goes into the lowest gap: 5 moves to 1, then 3 moves to 2, and 0
  // stays. The list 5, 0, 3 thus becomes 1, 0, 2.
  EXPECT_EQ(DGeobPackIndices(g), 3);  // 1, 2 and 4 are unused
  ASSERT_EQ(g->GetVertexCount(), 3);
  EXPECT_EQ(Indices(g), (std::vector<int>{1, 0, 2}));
  EXPECT_FLOAT_EQ(g->GetVertices()[3], 5.0f);  // old vertex 5 now at 1
  // Sorting numbers the vertices in the order the index list first uses them. The list 1, 0, 2
  // turns into 0, 1, 2, and the x values follow as 5, 0, 3.
  DGeobSortVertices(g);
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2}));
  const float* v = g->GetVertices();
  EXPECT_EQ((std::vector<float>{v[0], v[3], v[6]}), (std::vector<float>{5, 0, 3}));
  EXPECT_FLOAT_EQ(g->GetTexCoords()[0], 5.0f);  // the arrays move together

  // Largest index 0 leaves one vertex.
  DGeob* one = MakeGeob(&model, 4, {0, 0, 0});
  EXPECT_EQ(DGeobPackIndices(one), 0);
  EXPECT_EQ(one->GetVertexCount(), 1);
}

TEST_F(OptimizeTest, ToolsRefuseIndicesPastTheVertices) {
  MessageLog log;
  DGeob* g = MakeGeob(&model, 3, {0, 1, 2});
  // Fewer vertices than the indices name.
  const float v[] = {0, 0, 0, 1, 1, 1};
  // The vertex count falls to 2 while the new list names vertex 7, so each tool has to check the
  // indices before it touches an array.
  g->SetVertices(v, 2);
  const std::uint16_t idx[] = {0, 1, 7};
  g->SetIndices(idx, 3);
  EXPECT_EQ(DGeobPackIndices(g), 0);
  DGeobSortVertices(g);
  EXPECT_FALSE(DGeobSwapVertices(g, 0, 7));
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 7}));
  EXPECT_EQ(g->GetVertexCount(), 2);
  // Packing, sorting and swapping each report the bad index once, and the checks above show that
  // the geob came through unchanged.
  EXPECT_EQ(log.Count("outside"), 3);
}

TEST_F(OptimizeTest, SwapExchangesVerticesAndTheirUses) {
  DGeob* g = MakeGeob(&model, 3, {0, 1, 2, 2, 1, 0});
  // The vertex data and the indices change together, so the triangles drawn are the same. Every 0
  // in the list becomes 2 and every 2 becomes 0, while vertex 0 now has x = 2.
  EXPECT_TRUE(DGeobSwapVertices(g, 0, 2));
  EXPECT_EQ(Indices(g), (std::vector<int>{2, 1, 0, 0, 1, 2}));
  EXPECT_FLOAT_EQ(g->GetVertices()[0], 2.0f);
  EXPECT_FLOAT_EQ(g->GetNormals()[1], 1.0f);
}

TEST_F(OptimizeTest, UnusedMaterialsGoAndGeobsAreRenumbered) {
  DGeode five("five.dof");
  for (int i = 0; i < 5; i++) {
    auto* m = new DMaterial();
    // The name records the old index, which shows later which materials survived.
    m->SetName(std::to_string(i).c_str());
    five.AddMaterial(m);
  }
  // Only 0 and 3 are in use, so 1, 2 and 4 are dropped. Material 3 moves down to 1, and both geobs
  // that used it must follow.
  for (int mi : {0, 3, 3}) MakeGeob(&five, 3, {0, 1, 2})->SetMaterialIndex(mi);
  EXPECT_EQ(DGeodeOptMaterials(&five), 3);
  ASSERT_EQ(five.GetMaterialCount(), 2);
  EXPECT_EQ(five.GetMaterial(0)->GetName(), "0");
  EXPECT_EQ(five.GetMaterial(1)->GetName(), "3");
  EXPECT_EQ(five.GetGeob(0)->GetMaterialIndex(), 0);
  EXPECT_EQ(five.GetGeob(1)->GetMaterialIndex(), 1);
  EXPECT_EQ(five.GetGeob(2)->GetMaterialIndex(), 1);
}

TEST_F(OptimizeTest, OptimizeRunsEveryStepOnEveryGeob) {
  // Six corners of two triangles in two bursts of one material, plus an
  // unused vertex and an unused material.
  model.AddMaterial(new DMaterial());
  auto* g = new DGeob(&model);
  // Vertex 3 at (9, 9, 9) is used by no index, while 4 and 5 repeat 1 and 2. Merging gives 0, 1,
  // 2, 1, 2, 6, and packing then moves 6 into the gap at 3.
  const float v[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  const std::uint16_t idx[] = {0, 1, 2, 4, 5, 6};
  g->SetVertices(v, 7);
  g->SetIndices(idx, 6);
  g->AddBurst(0, 9, 0, 3);
  g->AddBurst(9, 9, 0, 3);
  g->SetMaterialIndex(1);
  model.AddGeob(g);
  // The result counts removed materials. Of the two from SetUp and the one added here, only index
  // 1 is used, so 2 go and the geob ends up with material 0.
  EXPECT_EQ(DGeodeOptimize(&model), 2);
  EXPECT_EQ(g->GetBurstCount(), 1);
  EXPECT_EQ(g->GetVertexCount(), 4);
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(g->GetMaterialIndex(), 0);
}

TEST(DGeodeBuilderTest, TrianglesBecomeAOneMaterialModel) {
  zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  DGeodeBuilder builder;
  DBuilderGeob* a = builder.MakeGeob();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_TRUE(a->AddTriangle({1, 0, 0}, {1, 1, 0}, {0, 1, 0}));
  ASSERT_NE(builder.MakeGeob(), nullptr);  // an empty second geob
  // The caller owns the returned model. The texture file doesn't exist, but with loading off the
  // material still gets its one texture entry.
  std::unique_ptr<DGeode> model(builder.MakeGeode("placeholder.dof", "missing.tga"));
  ASSERT_EQ(model->GetGeobCount(), 2);
  ASSERT_EQ(model->GetMaterialCount(), 1);
  EXPECT_EQ(model->GetMaterial(0)->GetTextureCount(), 1);
  const DGeob* g = model->GetGeob(0);
  // The builder shares no corners: two triangles with a common edge keep 6 vertices, and the burst
  // length is 6 x 3 = 18.
  EXPECT_EQ(g->GetVertexCount(), 6);
  EXPECT_EQ(Indices(g), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(g->GetBurstCount(), 1);
  EXPECT_EQ(g->GetBurstLength(0), 18);
  // Element 4 is the y of the second normal. It points up y although the triangle lies in the
  // plane z = 0, so it isn't worked out from the corners.
  EXPECT_FLOAT_EQ(g->GetNormals()[4], 1.0f);
  EXPECT_FLOAT_EQ(g->GetVertices()[12], 1.0f);
  // A geob without triangles still becomes a geob of the model, with no vertices.
  EXPECT_EQ(model->GetGeob(1)->GetVertexCount(), 0);
}

TEST(DGeodeBuilderTest, GeobsAndVerticesStopAtTheirLimits) {
  MessageLog log;
  DGeodeBuilder builder;
  // Counting from 1 makes 99 geobs, so the next call returns the hundredth and last one.
  for (int i = 1; i < DGeodeBuilder::kMaxGeobs; i++) builder.MakeGeob();
  DBuilderGeob* last = builder.MakeGeob();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(builder.MakeGeob(), nullptr);  // the 101st
  EXPECT_EQ(log.Count("out of geobs (max=100)"), 1);
  // The 16-bit indices name 65536 vertices: no index wraps round to 0.
  for (int i = 0; i < DBuilderGeob::kCapacity / 3; i++) last->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The loop added 65536 / 3 = 21845 triangles, or 65535 vertices. The one free place can't hold a
  // triangle, and the call is refused whole, with no single corner added.
  EXPECT_FALSE(last->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  EXPECT_EQ(last->GetVertexCount(), 65535);
  // One vertex still fits and gets index 65535, the largest a 16-bit index can hold. The next one
  // is refused, which makes two messages together with the triangle.
  EXPECT_TRUE(last->AddVertex({5, 5, 5}));
  EXPECT_FALSE(last->AddVertex({5, 5, 5}));
  EXPECT_EQ(last->GetIndices()[65535], 65535);
  EXPECT_EQ(log.Count("buffer full"), 2);
}

}  // namespace
