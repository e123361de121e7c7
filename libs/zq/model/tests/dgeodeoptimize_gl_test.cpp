// An optimised model, saved and loaded again, paints the same pixels as the
// model it came from.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "glfixture.h"
#include "modelsamples.h"
#include "naxo/core/qfile.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/model/dmaterial.h"

namespace {

// The coloured grid as an unindexed triangle list: every corner its own
// vertex, two bursts of one material, and an unused material in front.
void FillModel(DGeode* model) {
  // Both materials are alike and the geob uses index 1, so dropping the first must renumber the
  // geob without changing the picture.
  for (int i = 0; i < 2; i++) {
    auto* m = new DMaterial();
    m->SetFlags(DMaterial::FLAG_NO_BLENDING);
    model->AddMaterial(m);
  }
  // scratch only serves as the grid's parent. The grid is never added to it, so it is deleted by
  // hand below.
  DGeode scratch("scratch.dof");
  DGeob* grid = MakeGridGeob(&scratch, 4, false, true);
  // Four cells of width 1 shrink to a total width of 1, and the quarter turn about x brings the
  // flat y = 0 grid into the z = 0 plane.
  grid->ScaleVertices(0.25f, 1, 0.25f);
  grid->RotateXYZ(-static_cast<float>(ZQ_PI / 2), 0, 0);
  const int n = grid->GetIndexCount();
  std::vector<float> v, c, nrm, uv;
  std::vector<std::uint16_t> idx;
  for (int i = 0; i < n; i++) {
    const int k = grid->GetIndices()[i];
    v.insert(v.end(), grid->GetVertices() + 3 * k, grid->GetVertices() + 3 * k + 3);
    c.insert(c.end(), grid->GetVertexColors() + 3 * k, grid->GetVertexColors() + 3 * k + 3);
    nrm.insert(nrm.end(), grid->GetNormals() + 3 * k, grid->GetNormals() + 3 * k + 3);
    uv.insert(uv.end(), grid->GetTexCoords() + 2 * k, grid->GetTexCoords() + 2 * k + 2);
    idx.push_back(static_cast<std::uint16_t>(i));
  }
  delete grid;
  auto* g = new DGeob(model);
  g->SetVertices(v.data(), n);
  g->SetIndices(idx.data(), n);
  g->SetVertexColors(c.data(), n);
  g->SetNormals(nrm.data(), n);
  g->SetTexCoords(uv.data(), n);
  // Starts and lengths are stored as three times the index count. The 4 x 4 grid has 32 triangles
  // and n = 96, so the bursts are (0, 144) and (144, 144), and the cut at index 48 falls between
  // two triangles.
  g->AddBurst(0, 3 * (n / 2), 0, 3);
  g->AddBurst(3 * (n / 2), 3 * (n - n / 2), 0, 3);
  g->SetMaterialIndex(1);
  model->AddGeob(g);
}

class OptimizeGL : public GLFixture {};

TEST_F(OptimizeGL, OptimisedModelSavedAndLoadedPaintsTheSamePixels) {
  DGeode original("grid.dof");
  FillModel(&original);
  original.PaintContent();
  const std::vector<std::uint8_t> before = Pixels();
  // Without this check two blank pictures would compare as equal.
  EXPECT_GT(Pixel(before, 30, 16)[0], 200);  // the picture is there

  DGeode optimised("grid.dof");
  FillModel(&optimised);
  EXPECT_EQ(DGeodeOptimize(&optimised), 1);
  // The 96 separate corners fall back to the 5 x 5 points of the grid.
  EXPECT_EQ(optimised.GetGeob(0)->GetVertexCount(), 25);
  EXPECT_EQ(optimised.GetGeob(0)->GetBurstCount(), 1);
  ASSERT_TRUE(optimised.ExportDOF("grid.dof"));
  DGeode loaded("grid.dof");
  {
    QFile file("grid.dof", QFile::READ);
    ASSERT_TRUE(loaded.ImportDOF(&file));
  }
  // The first picture must be wiped, or a loaded model that paints nothing would still match.
  Clear();
  loaded.PaintContent();
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
