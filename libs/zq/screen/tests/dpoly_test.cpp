/*
 * Checks the geometry of polygons and meshes through their getters alone, with no window or GL
 * context. The polygon tests cover how a texture rectangle is dealt out to the vertices and how
 * resizing moves them. The mesh test fills the fixed store of polygons up to and past its limit.
 * WarningCapture counts the warnings that refused or obsolete calls give.
 */
#include "zq/screen/dpoly.h"

#include <gtest/gtest.h>

#include "naxo/core/qrect.h"
#include "testsupport/warningcapture.h"
#include "zq/screen/dmesh.h"
#include "zq/texture/dtexture.h"

namespace {

DPolyVertex At(float x, float y) {
  DPolyVertex v;
  v.x = x;
  v.y = y;
  return v;
}

TEST(DPoly, TextureRectangleWrapsAroundTheVertices) {
  DTexture texture;
  texture.SetSize(64, 32);
  // Pixels 16..48 across, 8..24 down: u 0.25..0.75, v 1-0.75 .. 1-0.25.
  const QRect rect(16, 8, 32, 16);
  // The corners are dealt out from vertex `first` onwards, wrapping at the vertex count. With
  // first 2, vertex 2 takes (0.25, 0.25), 3 takes (0.75, 0.25), 0 takes (0.75, 0.75) and 1 takes
  // (0.25, 0.75). With three vertices the fourth corner is dropped; wrapped again, it would
  // overwrite vertex 1.
  struct Case {
    int vertices, first, mirror;
    // Expected (u, v) of vertices 0..3; -1 where nothing is set.
    float uv[4][2];
  } cases[] = {
      {4, 0, 0, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}},
      {4, 2, 0, {{0.75f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}}},
      {4,
       0,
       DPoly::MIRROR_X | DPoly::MIRROR_Y,
       {{0.75f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}}},
      {3, 1, 0, {{0.75f, 0.75f}, {0.25f, 0.25f}, {0.75f, 0.25f}, {-1, -1}}},
  };
  for (const Case& c : cases) {
    DPoly p;
    p.Define(c.vertices);
    p.SetTextureRect(&texture, rect, c.first, c.mirror);
    EXPECT_EQ(p.GetTexture(), &texture);
    for (int i = 0; i < c.vertices; i++) {
      EXPECT_FLOAT_EQ(p.GetVertex(i)->u, c.uv[i][0]) << c.first << " vertex " << i;
      EXPECT_FLOAT_EQ(p.GetVertex(i)->v, c.uv[i][1]) << c.first << " vertex " << i;
    }
  }
  // Without vertices only the texture is taken.
  DPoly empty;
  // A start index of 5 cannot be wrapped by a count of zero, so the empty polygon has to be
  // handled before any corner is dealt out.
  empty.SetTextureRect(&texture, rect, 5);
  EXPECT_EQ(empty.GetTexture(), &texture);
}

TEST(DPoly, SizesFollowTheVertices) {
  DPoly p;
  EXPECT_EQ(p.GetWidth(), 0.0f);
  p.Define(4);
  p.SetVertex(0, At(-2, 1));
  p.SetVertex(1, At(6, 1));
  p.SetVertex(2, At(6, 5));
  p.SetVertex(3, At(-2, 5));
  p.SetVertex(4, At(100, 100));  // past the array: ignored
  EXPECT_EQ(p.GetWidth(), 8.0f);
  EXPECT_EQ(p.GetHeight(), 4.0f);
  // Resizing holds the low edges and moves the far ones: x runs from -2 to -2 + 3 = 1, and y from
  // 1 to 1 + 10 = 11.
  p.SetWidth(3);
  p.SetHeight(10);
  EXPECT_EQ(p.GetVertex(1)->x, 1.0f);
  EXPECT_EQ(p.GetVertex(2)->y, 11.0f);
  p.Translate(1, 2, 3);
  EXPECT_EQ(p.GetVertex(0)->x, -1.0f);
  EXPECT_EQ(p.GetVertex(0)->z, 3.0f);
  WarningCapture w;
  p.Enable(DPoly::OBSOLETE_BLEND | DPoly::CULL);
  EXPECT_EQ(w.Count("DPoly:Enable: obsolete attempt to set blend mode using Enable"), 1);
  EXPECT_EQ(p.GetFlags(), 3);
}

TEST(DMesh, RectanglesUseIntegerHalvesAndTheSeventhIsRefused) {
  WarningCapture w;
  DMesh mesh;
  EXPECT_EQ(mesh.GetCapacity(), 6);
  // The halves are 5 / 2 = 2 and 7 / 2 = 3, so an odd size comes out one smaller: 4 x 6. Vertex 0
  // is the low corner at (10 - 2, 20 - 3) = (8, 17).
  ASSERT_TRUE(mesh.AddRectangle(5, 7, 10, 20));
  const DPoly* p = mesh.GetPoly(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetCount(), 4);
  EXPECT_EQ(p->GetWidth(), 4.0f);  // half-width 2
  EXPECT_EQ(p->GetHeight(), 6.0f);
  EXPECT_EQ(p->GetVertex(0)->x, 8.0f);
  EXPECT_EQ(p->GetVertex(0)->y, 17.0f);
  EXPECT_EQ(p->GetVertex(2)->u, 1.0f);
  EXPECT_EQ(p->GetVertex(3)->v, 1.0f);
  // Polygons not yet handed out give null, although the mesh has a capacity of six.
  EXPECT_EQ(mesh.GetPoly(1), nullptr);
  EXPECT_EQ(mesh.GetPoly(-1), nullptr);
  for (int i = 1; i < 6; i++)
    EXPECT_TRUE(mesh.AddRectangle(2, 2, 0, 0));
  EXPECT_FALSE(mesh.AddRectangle(2, 2, 0, 0));
  EXPECT_EQ(mesh.GetUsed(), 6);
  EXPECT_EQ(w.Count("DMesh:AddRectangle(); max (6) exceeded"), 1);
  // A pair needs two free polygons.
  DMesh pair;
  for (int i = 0; i < 5; i++)
    pair.AddRectangle(2, 2, 0, 0);
  // One polygon is still free here. The pair is refused as a whole, so the count stays at 5 and no
  // half pair is left behind.
  EXPECT_FALSE(pair.AddRectanglePair(4, 4, 0, 0));
  EXPECT_EQ(pair.GetUsed(), 5);
}

}  // namespace
