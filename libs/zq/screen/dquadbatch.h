// DQuadBatch: a batch of coloured, textured triangles built from clipped and
// optionally rotated rectangles and polygons, drawn with one indexed call.
// With a shatter amount, quads are cut into random pieces that are turned and
// scattered (a breaking-glass effect). Fixed capacities; the batch owns its
// arrays, not the bound texture.
#pragma once

#include <cstdint>
#include <vector>

#include "naxo/core/qrandom.h"

class QColor;

struct DQuadVertex {
  float x = 0, y = 0, z = 0;
  float r = 1, g = 1, b = 1, a = 1;
  float u = 0, v = 0;
};
static_assert(sizeof(DQuadVertex) == 36, "vertex arrays are drawn with a 36-byte stride");

class DQuadBatch {
 public:
  // With shatter > 0 both capacities are multiplied by 8 x maxDepth.
  DQuadBatch(int maxVertices, int maxTriangles, float shatter = 0.0f, int maxDepth = 0);

  void SetClipRect(float left, float top, float right, float bottom);
  // A rectangle from its top-left corner, clipped to the clipping rectangle
  // with its texture coordinates cut in proportion, its corners turned by
  // angleRad about their centre. False when nothing is left or it does not fit.
  bool AddQuad(float x, float y, float w, float h, const QColor& colour, float u0, float v0,
               float u1, float v1, float angleRad = 0.0f);
  // n vertices as a fan; with a shatter amount quads are cut first and
  // other polygons turned and moved at random. False for an empty or
  // missing polygon and when the capacity would be passed.
  bool AddPolygon(int n, const DQuadVertex* vertices, int depth = 0);

  void Scale(float sx, float sy);
  void Move(float dx, float dy);
  void SetColor(const QColor& colour);
  // The alpha of vertices within `distance` of the left and right clipping
  // edges falls linearly to 0 at the edge.
  void FadeEdges(float distance);
  void Clear();
  // Draws the triangles with the bound texture clamped at its edges.
  void Paint() const;

  int GetVertexCount() const { return static_cast<int>(vertices.size()); }
  int GetTriangleCount() const { return static_cast<int>(indices.size() / 3); }
  const DQuadVertex* GetVertex(int i) const;
  void Seed(uint32_t seed) { random.Seed(seed); }

 private:
  bool AddFan(int n, const DQuadVertex* vertices);

  std::vector<DQuadVertex> vertices;
  std::vector<std::uint32_t> indices;
  int vertexCapacity;
  int triangleCapacity;
  float shatter;
  int maxDepth;
  float clipLeft = -10000, clipTop = -10000, clipRight = 10000, clipBottom = 10000;
  QRandom random;
};
