// Meshes without a display: burst materials, bounds, normals, tangents,
// adjacency, transforms and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dofbytes.h"
#include "modelsamples.h"
#include "testsupport/tempdir.h"
#include "zq/math/dmatrix3.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

// A model whose material 0 has `subs` sub-materials, and one geob using it.
struct SubModel {
  // Nothing here deletes the materials or the geob: they are handed to model by pointer, and geob
  // stays as a shortcut to the mesh.
  explicit SubModel(int subs) : model("subs.dof") {
    auto* m = new DMaterial();
    m->SetName("top");
    for (int i = 0; i < subs; i++) {
      auto* s = new DMaterial();
      s->SetName(("s" + std::to_string(i)).c_str());
      m->AddSubMaterial(s);
    }
    model.AddMaterial(m);
    geob = new DGeob(&model);
    model.AddGeob(geob);
  }
  DGeode model;
  DGeob* geob;
};

TEST(DGeob, BurstMaterialsPickClampedSubMaterials) {
  SubModel three(3);
  const DMaterial* top = three.model.GetMaterial(0);
  // The burst's material number is an index into the sub-materials and is clamped at both ends:
  // with three of them 7 becomes 2 and -1 becomes 0. Without sub-materials the top material itself
  // is the answer.
  EXPECT_EQ(three.geob->GetBurstMaterial(7), top->GetSubMaterial(2));
  EXPECT_EQ(three.geob->GetBurstMaterial(-1), top->GetSubMaterial(0));
  EXPECT_EQ(three.geob->GetBurstMaterial(1), top->GetSubMaterial(1));
  SubModel none(0);
  EXPECT_EQ(none.geob->GetBurstMaterial(7), none.model.GetMaterial(0));
  // The geob's own material index is not clamped: the model has one material, so both 1 and -1
  // lead to null, which a caller must be ready for.
  none.geob->SetMaterialIndex(1);
  EXPECT_EQ(none.geob->GetBurstMaterial(0), nullptr);
  none.geob->SetMaterialIndex(-1);
  EXPECT_EQ(none.geob->GetBurstMaterial(0), nullptr);
  DGeode empty("e");
  DGeob orphan(&empty);
  EXPECT_EQ(orphan.GetBurstMaterial(0), nullptr);
}

TEST(DGeob, FindBurstComparesStoredPositions) {
  DGeob g(nullptr);
  g.AddBurst(0, 90, 0, 3);
  g.AddBurst(90, 36, 1, 3);
  EXPECT_EQ(g.FindBurst(0), 0);
  // A burst's end is exclusive: the first covers 0..89 and the second 90..125, so 90 + 36 = 126
  // belongs to none and gives -1.
  EXPECT_EQ(g.FindBurst(89), 0);
  EXPECT_EQ(g.FindBurst(90), 1);
  EXPECT_EQ(g.FindBurst(126), -1);
  DGeob big(nullptr);
  big.AddBurst(0x7FFFFF00, 0x7FFFFF00, 0, 3);  // a sum beyond int
  // Position 0 lies before this burst's start and is still matched, so the lookup goes by the end.
  // Start plus length is 4294966784 here; in 32 bits that would turn negative and the burst would
  // be missed.
  EXPECT_EQ(big.FindBurst(0), 0);
  for (int i = 2; i < DGeob::kMaxBursts; i++)
    EXPECT_TRUE(g.AddBurst(0, 3, 0, 3));
  Messages messages;
  EXPECT_FALSE(g.AddBurst(0, 3, 0, 3));
  EXPECT_EQ(g.GetBurstCount(), DGeob::kMaxBursts);
}

TEST(DGeob, BoundingBoxOfNoVerticesIsZero) {
  DGeob g(nullptr);
  const DBox empty = g.GetBoundingBox();
  EXPECT_TRUE(empty.min.IsZero());
  EXPECT_TRUE(empty.max.IsZero());
  const float v[6] = {-1, 2, 3, 4, -5, 6};
  g.SetVertices(v, 2);
  const DBox box = g.GetBoundingBox();
  EXPECT_TRUE(box.min.Equals(-1, -5, 3));
  EXPECT_TRUE(box.max.Equals(4, 2, 6));
}

TEST(DGeob, NormalsOfAFlatSquareAreEqualUnitVectors) {
  DGeob g(nullptr);
  const float v[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
  // For 0, 2, 1 the edges (1, 0, 1) and (1, 0, 0) have the cross product (0, 1, 0); the reverse
  // winding would point the normals down.
  const std::uint16_t idx[6] = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
  g.SetVertices(v, 4);
  g.SetIndices(idx, 6);
  ASSERT_TRUE(g.GenerateNormals());
  // There is one normal per vertex. Vertices 0 and 2 belong to both triangles and must still come
  // out with length 1.
  ASSERT_EQ(g.GetNormalCount(), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_NEAR(g.GetNormals()[3 * i], 0, 1e-6);
    EXPECT_NEAR(g.GetNormals()[3 * i + 1], 1, 1e-6);
    EXPECT_NEAR(g.GetNormals()[3 * i + 2], 0, 1e-6);
  }
  DGeob none(nullptr);
  EXPECT_FALSE(none.GenerateNormals());
  g.DropNormals();
  EXPECT_EQ(g.GetNormals(), nullptr);
  g.EnsureNormals();
  EXPECT_NE(g.GetNormals(), nullptr);
}

TEST(DGeob, TangentsFollowTheTextureAndStayFinite) {
  DGeob g(nullptr);
  const float v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::uint16_t idx[3] = {0, 2, 1};
  g.SetVertices(v, 3);
  g.SetIndices(idx, 3);
  const float uv[6] = {0, 0, 1, 0, 0, 1};  // u along x
  g.SetTexCoords(uv, 3);
  g.GenerateTangents();
  ASSERT_NE(g.GetTangents(), nullptr);
  EXPECT_NEAR(g.GetTangents()[0], 1, 1e-5);
  EXPECT_NEAR(g.GetTangents()[1], 0, 1e-5);

  DGeob flat(nullptr);
  flat.SetVertices(v, 3);
  flat.SetIndices(idx, 3);
  // Equal coordinates make the texture edges zero, and with them the determinant a tangent is
  // divided by; an unguarded division would put infinities or NaNs into the array.
  const float same[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};  // det 0
  flat.SetTexCoords(same, 3);
  flat.GenerateTangents();
  for (int i = 0; i < 9; i++)
    EXPECT_TRUE(std::isfinite(flat.GetTangents()[i])) << i;
}

TEST(DGeob, AdjacencyOfATetrahedronFindsEveryNeighbour) {
  DGeob g(nullptr);
  const float v[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::uint16_t idx[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
  g.SetVertices(v, 4);
  g.SetIndices(idx, 12);
  std::vector<std::uint16_t> adj;
  g.BuildAdjacency(&adj);
  // The list is the 12 plain indices followed by six entries for each of the 4 triangles: 12 + 24
  // = 36.
  ASSERT_EQ(adj.size(), 36u);
  for (int i = 0; i < 12; i++)
    EXPECT_EQ(adj[i], idx[i]);
  for (int i = 0; i < 12; i++) {
    const int t = i / 3;
    // a, b and c are the triangle's corners, starting from corner i and wrapping round. For i = 0
    // they are 0, 1, 2; edge 0-1 is shared with triangle 0, 3, 1, so the entry after a must be 3.
    const std::uint16_t a = idx[i], b = idx[3 * t + (i + 1) % 3], c = idx[3 * t + (i + 2) % 3];
    EXPECT_EQ(adj[12 + 2 * i], a);
    // In a tetrahedron the far corner across any edge is the fourth vertex.
    const std::uint16_t far = adj[12 + 2 * i + 1];
    EXPECT_NE(far, a);
    EXPECT_NE(far, b);
    EXPECT_NE(far, c);
  }
  // An open edge gets the triangle's own opposite corner, never a bad index.
  DGeob one(nullptr);
  one.SetVertices(v, 3);
  one.SetIndices(idx, 3);
  one.BuildAdjacency(&adj);
  // Edge 0-1 gets corner 2, edge 1-2 corner 0 and edge 2-0 corner 1. adj held 36 entries before
  // the call, so comparing up to its end also shows that the old list is replaced.
  EXPECT_EQ((std::vector<std::uint16_t>(adj.begin() + 3, adj.end())),
            (std::vector<std::uint16_t>{0, 2, 1, 0, 2, 1}));
}

TEST(DGeob, TransformsMovePositionsOnly) {
  DGeob g(nullptr);
  const float v[3] = {1, 2, 3};
  const float n[3] = {0, 0, 1};
  g.SetVertices(v, 1);
  g.SetNormals(n, 1);
  g.TranslateVertices(1, 1, 1);
  EXPECT_TRUE(DVector3(g.GetVertices()[0], g.GetVertices()[1], g.GetVertices()[2]).Equals(2, 3, 4));
  g.RotateY(static_cast<float>(ZQ_PI / 2));  // x' = z, z' = -x
  // The translated point (2, 3, 4) turns to (4, 3, -2), and the next rotation takes that to (4, 2,
  // 3).
  EXPECT_NEAR(g.GetVertices()[0], 4, 1e-5);
  EXPECT_NEAR(g.GetVertices()[2], -2, 1e-5);
  g.RotateXYZ(static_cast<float>(ZQ_PI / 2), 0, 0);  // y' = -z, z' = y
  EXPECT_NEAR(g.GetVertices()[1], 2, 1e-5);
  EXPECT_NEAR(g.GetVertices()[2], 3, 1e-5);
  // The move and both rotations left the normal at (0, 0, 1); turning it takes a separate
  // TransformNormals call.
  EXPECT_EQ(g.GetNormals()[2], 1.0f);
  DMatrix3 swap;
  swap.m[0] = 0, swap.m[2] = 1, swap.m[6] = 1, swap.m[8] = 0;  // exchange x and z
  g.TransformNormals(swap);
  EXPECT_EQ(g.GetNormals()[0], 1.0f);
  EXPECT_EQ(g.GetNormals()[2], 0.0f);

  Messages messages;
  g.ScaleVertices(0, 0, 0);
  EXPECT_EQ(messages.Count("DGeob:ScaleVertices() scaling by 0; model will be invisible"), 1);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(g.GetVertices()[i], 0.0f);
}

TEST(DGeob, ChecksReportIndicesAndDegenerateTriangles) {
  DGeode model("check.dof");
  auto* g = new DGeob(&model);
  model.AddGeob(g);
  // Vertex 3 almost coincides with vertex 0, yet triangle 0, 3, 2 must not count as degenerate:
  // the check goes by equal indices, as in 0, 0, 1.
  const float v[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0.00001f, 0, 0};
  g->SetVertices(v, 4);
  const std::uint16_t idx[9] = {0, 1, 2, 0, 0, 1, 0, 3, 2};
  g->SetIndices(idx, 9);
  // One normal for four vertices leaves just index 0 in range. Index 1 occurs twice in the list
  // and 3 once, hence the counts below.
  const float n[3] = {0, 1, 0};
  g->SetNormals(n, 1);
  Messages messages;
  EXPECT_FALSE(model.CheckIndices());  // indices past the normals make the mesh bad
  EXPECT_EQ(messages.Count("DGeob (geode check.dof); index 1 is out of normals range 0..1."), 2);
  EXPECT_EQ(messages.Count("index 3 is out of normals range"), 1);
  EXPECT_EQ(messages.Count("out of vertex range"), 0);
  EXPECT_EQ(g->CheckDegenerate(), 1);
  EXPECT_EQ(messages.Count("Degenerate vertex by indices: 0/0/1"), 1);
  EXPECT_EQ(messages.Count("CheckDegenerate() found 1 degenerate tris"), 1);

  g->AddBurst(3, 18, 0, 3);  // index positions 1..6: two triangles from position 1
  g->FlipFaces(0);
  // Flipping swaps a triangle's second and third index: 1, 2, 0 becomes 1, 0, 2 and 0, 1, 0
  // becomes 0, 0, 1. Entries outside the burst stay.
  EXPECT_EQ((std::vector<int>(g->GetIndices(), g->GetIndices() + 9)),
            (std::vector<int>{0, 1, 0, 2, 0, 0, 1, 3, 2}));
  g->FlipFaces(-1);
  EXPECT_EQ(messages.Count("DGeob:FlipFaces(-1) NYI"), 1);
}

TEST(DGeob, DumpsListVerticesAndIndices) {
  TempDir dir;
  DGeode model("dump.dof");
  DGeob g(&model);
  const float v[6] = {1, 2, 3, 4.5f, 5, 6};
  const std::uint16_t idx[2] = {1, 0};
  g.SetVertices(v, 2);
  g.SetIndices(idx, 2);
  ASSERT_TRUE(g.DumpToFile("dump.txt"));
  EXPECT_EQ(TempDir::ReadFile("dump.txt"),
            "DGeob (from geode dump.dof)\n2 vertices\nV0: 1.000 2.000 3.000\n"
            "V1: 4.500 5.000 6.000\n\n2 indices\nI0: 1\nI1: 0\n");
  Messages messages;
  // The second argument limits the vertices printed, here to V0, while the heading still gives the
  // full count.
  g.DbgPrint("here", 1);
  EXPECT_EQ(messages.All(),
            "DGeob 2 vertices (from geode dump.dof) [here]\n|V0: 1.000 2.000 3.000\n|");
}

TEST(DGeob, BuffersNeedAContext) {
  DGeob g(nullptr);
  const float v[3] = {1, 2, 3};
  g.SetVertices(v, 1);
  g.RefreshVBO();  // nothing to refresh
  EXPECT_FALSE(g.IsVBOEnabled());
  Messages messages;
  g.EnableVBO();
  // Without a context enabling must fail softly: a message, the state still off and buffer name 0.
  EXPECT_EQ(messages.Count("DGeob:EnableVBO(); can't generate VBO buffers (<no_geode>)"), 1);
  EXPECT_FALSE(g.IsVBOEnabled());
  EXPECT_EQ(g.GetVertexBuffer(), 0u);
}

}  // namespace
