/*
 * Checks the quad batch's arithmetic by reading its vertices back, without drawing anything. Quads
 * are added, then their corners, texture coordinates and alpha are compared with hand-worked
 * values, or the areas of their pieces are summed. Clear empties a batch between steps so that
 * vertex indices start at 0 again.
 */
#include "zq/screen/dquadbatch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "naxo/core/qcolor.h"

namespace {

const QColor kWhite(255, 255, 255, 255);

TEST(DQuadBatch, QuadsAreClippedWithTheirTextureCutInProportion) {
  DQuadBatch batch(16, 8);
  batch.SetClipRect(0, 0, 100, 100);
  // The quad spans x -50 to 50 and y 80 to 120. Clipping removes its left half, so u starts at
  // 0.5, and the half above y 100, so v ends at 0.5.
  ASSERT_TRUE(batch.AddQuad(-50, 80, 100, 40, kWhite, 0, 0, 1, 1));
  ASSERT_EQ(batch.GetVertexCount(), 4);
  ASSERT_EQ(batch.GetTriangleCount(), 2);
  const DQuadVertex* tl = batch.GetVertex(0);
  const DQuadVertex* br = batch.GetVertex(2);
  EXPECT_FLOAT_EQ(tl->x, 0);
  EXPECT_FLOAT_EQ(tl->u, 0.5f);
  EXPECT_FLOAT_EQ(br->x, 50);
  EXPECT_FLOAT_EQ(br->y, 100);
  EXPECT_FLOAT_EQ(br->u, 1.0f);
  EXPECT_FLOAT_EQ(br->v, 0.5f);
  EXPECT_FALSE(batch.AddQuad(200, 0, 10, 10, kWhite, 0, 0, 1, 1));  // wholly outside
  // A quarter turn keeps the corners on the same circle about the centre.
  batch.Clear();
  // The centre is (20, 20). The corner offset (-10, -10) turned by a quarter becomes (10, -10),
  // which puts vertex 0 at (30, 10).
  ASSERT_TRUE(batch.AddQuad(10, 10, 20, 20, kWhite, 0, 0, 1, 1, 3.14159265f / 2));
  EXPECT_NEAR(batch.GetVertex(0)->x, 30, 1e-4);
  EXPECT_NEAR(batch.GetVertex(0)->y, 10, 1e-4);
  batch.FadeEdges(40);
  // Vertex 0 is 30 from the left edge and the fade is 40 wide, giving 0.75; its distance of 10
  // from y 0 does not count.
  EXPECT_NEAR(batch.GetVertex(0)->a, 30.0f / 40.0f, 1e-5);
}

TEST(DQuadBatch, CapacitiesAndBadPolygonsAreRefused) {
  // Four vertices and two triangles are room for exactly one quad.
  DQuadBatch batch(4, 2);
  EXPECT_TRUE(batch.AddQuad(0, 0, 10, 10, kWhite, 0, 0, 1, 1));
  EXPECT_FALSE(batch.AddQuad(0, 0, 10, 10, kWhite, 0, 0, 1, 1));
  EXPECT_EQ(batch.GetVertexCount(), 4);
  DQuadVertex v[3];
  EXPECT_FALSE(batch.AddPolygon(0, v));
  EXPECT_FALSE(batch.AddPolygon(3, nullptr));
  batch.Clear();
  EXPECT_TRUE(batch.AddPolygon(3, v));
  EXPECT_EQ(batch.GetTriangleCount(), 1);
}

// Shoelace area of the four vertices from `first`, which must all exist. The modulo closes the
// outline, and fabs accepts either winding.
double Area(const DQuadBatch& b, int first) {
  double a = 0;
  for (int i = 0; i < 4; i++) {
    const DQuadVertex* p = b.GetVertex(first + i);
    const DQuadVertex* q = b.GetVertex(first + (i + 1) % 4);
    a += static_cast<double>(p->x) * q->y - static_cast<double>(q->x) * p->y;
  }
  return std::fabs(a) / 2;
}

TEST(DQuadBatch, ShatteredQuadsBreakIntoPiecesOfTheSameTotalArea) {
  // The capacities count quads before they are shattered: room for one quad still takes the 16
  // vertices of its four pieces.
  DQuadBatch batch(4, 2, 0.5f, 2);
  batch.Seed(7);
  ASSERT_TRUE(batch.AddQuad(0, 0, 40, 20, kWhite, 0, 0, 1, 1));
  ASSERT_EQ(batch.GetVertexCount(), 16);  // two cuts deep: four pieces
  EXPECT_EQ(batch.GetTriangleCount(), 8);
  double total = 0;
  for (int piece = 0; piece < 4; piece++)
    total += Area(batch, piece * 4);
  EXPECT_NEAR(total, 800.0, 1e-2);
  // The same seed gives the same pieces.
  DQuadBatch again(4, 2, 0.5f, 2);
  // The cuts are made as a quad is added, so the seed has to be set first.
  again.Seed(7);
  again.AddQuad(0, 0, 40, 20, kWhite, 0, 0, 1, 1);
  EXPECT_FLOAT_EQ(again.GetVertex(9)->x, batch.GetVertex(9)->x);
}

}  // namespace
