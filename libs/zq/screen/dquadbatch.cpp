/*
 * Collects triangles in client memory and draws them in one call. AddQuad clips, turns and colours
 * a rectangle and passes it to AddPolygon, which hands it straight to AddFan or, with a shatter
 * amount, halves it recursively and scatters the pieces. AddFan does the appending and enforces
 * the capacities. Scale, Move, SetColor and FadeEdges rewrite the vertices present at the call, so
 * they come after the adding, and their order matters.
 */
#include "zq/screen/dquadbatch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "naxo/core/qcolor.h"

namespace {

constexpr float kPi = 3.14159265f;

DQuadVertex Lerp(const DQuadVertex& p, const DQuadVertex& q, float t) {
  DQuadVertex m;
  // Treats the vertex as nine consecutive floats, so position, colour and texture coordinates are
  // all interpolated; a member of another type would break this.
  const float* a = &p.x;
  const float* b = &q.x;
  float* o = &m.x;
  for (int i = 0; i < 9; i++)
    o[i] = a[i] + (b[i] - a[i]) * t;
  return m;
}

void ColourOf(const QColor& c, DQuadVertex* v) {
  const unsigned rgba = c.GetRGBA();
  v->r = static_cast<float>(rgba >> 24) / 255.0f;
  v->g = static_cast<float>((rgba >> 16) & 0xFF) / 255.0f;
  v->b = static_cast<float>((rgba >> 8) & 0xFF) / 255.0f;
  v->a = static_cast<float>(rgba & 0xFF) / 255.0f;
}

}  // namespace

DQuadBatch::DQuadBatch(int maxVertices, int maxTriangles, float pshatter, int pmaxDepth)
    : vertexCapacity(std::max(0, maxVertices)),
      triangleCapacity(std::max(0, maxTriangles)),
      shatter(pshatter),
      maxDepth(std::max(0, pmaxDepth)) {
  // Each level of depth halves every piece: depth 3 turns a quad into 8 pieces, while the room
  // grows 24-fold.
  if (shatter > 0) {
    // Room for the pieces; a depth of 0 cuts nothing and keeps the room given.
    const int pieces = std::max(1, 8 * maxDepth);
    vertexCapacity *= pieces;
    triangleCapacity *= pieces;
  }
  vertices.reserve(static_cast<size_t>(vertexCapacity));
  indices.reserve(static_cast<size_t>(triangleCapacity) * 3);
}

void DQuadBatch::SetClipRect(float left, float top, float right, float bottom) {
  clipLeft = left;
  clipTop = top;
  clipRight = right;
  clipBottom = bottom;
}

bool DQuadBatch::AddQuad(float x, float y, float w, float h, const QColor& colour, float u0,
                         float v0, float u1, float v1, float angleRad) {
  if (w <= 0 || h <= 0) return false;
  // Clipping comes before turning, so turned corners may pass the clipping rectangle, and the turn
  // is about the centre of what is left. With x -20, w 100, u from 0 to 1 and the left clip at 0,
  // uLeft becomes 0.2.
  const float left = std::max(x, clipLeft);
  const float right = std::min(x + w, clipRight);
  const float top = std::max(y, clipTop);
  const float bottom = std::min(y + h, clipBottom);
  if (right <= left || bottom <= top) return false;
  // The texture is cut where the rectangle is.
  const float du = (u1 - u0) / w;
  const float dv = (v1 - v0) / h;
  const float uLeft = u0 + (left - x) * du;
  const float uRight = u0 + (right - x) * du;
  const float vTop = v0 + (top - y) * dv;
  const float vBottom = v0 + (bottom - y) * dv;
  DQuadVertex q[4];
  const float xs[4] = {left, right, right, left};
  const float ys[4] = {top, top, bottom, bottom};
  const float us[4] = {uLeft, uRight, uRight, uLeft};
  const float vs[4] = {vTop, vTop, vBottom, vBottom};
  const float cx = (left + right) / 2;
  const float cy = (top + bottom) / 2;
  const float c = std::cos(angleRad);
  const float s = std::sin(angleRad);
  for (int i = 0; i < 4; i++) {
    const float dx = xs[i] - cx;
    const float dy = ys[i] - cy;
    q[i].x = angleRad != 0 ? cx + dx * c - dy * s : xs[i];
    q[i].y = angleRad != 0 ? cy + dx * s + dy * c : ys[i];
    q[i].u = us[i];
    q[i].v = vs[i];
    ColourOf(colour, &q[i]);
  }
  return AddPolygon(4, q, 0);
}

bool DQuadBatch::AddPolygon(int n, const DQuadVertex* in, int depth) {
  if (n <= 0 || !in) return false;
  if (shatter > 0 && n == 4 && depth < maxDepth) {
    // A cut meets each edge between 0.25 and 0.745 of its length, and the two ends are drawn
    // separately, which slants it. The direction alternates with depth; this relies on both halves
    // keeping the corner order of the quad they came from.
    const float f1 = 0.25f + static_cast<float>(random.Next(100)) * 0.005f;
    const float f2 = 0.25f + static_cast<float>(random.Next(100)) * 0.005f;
    DQuadVertex first[4], second[4];
    if (depth % 2 == 0) {
      // Across the top and bottom edges.
      const DQuadVertex a = Lerp(in[0], in[1], f1);
      const DQuadVertex b = Lerp(in[3], in[2], f2);
      const DQuadVertex p[4] = {in[0], a, b, in[3]};
      const DQuadVertex q[4] = {a, in[1], in[2], b};
      std::copy(p, p + 4, first);
      std::copy(q, q + 4, second);
    } else {
      // Across the left and right edges.
      const DQuadVertex a = Lerp(in[1], in[2], f1);
      const DQuadVertex b = Lerp(in[0], in[3], f2);
      const DQuadVertex p[4] = {in[0], in[1], a, b};
      const DQuadVertex q[4] = {b, a, in[2], in[3]};
      std::copy(p, p + 4, first);
      std::copy(q, q + 4, second);
    }
    // The second half is tried even when the first did not fit, so a false result can leave some
    // pieces in the batch.
    const bool ok = AddPolygon(4, first, depth + 1);
    return AddPolygon(4, second, depth + 1) && ok;
  }
  if (shatter <= 0) return AddFan(n, in);
  // A piece: turned about its centroid and moved.
  std::vector<DQuadVertex> piece(in, in + n);
  float cx = 0, cy = 0;
  for (const DQuadVertex& v : piece) {
    cx += v.x;
    cy += v.y;
  }
  cx /= static_cast<float>(n);
  cy /= static_cast<float>(n);
  // A draw of 75 gives 1.5 pi - pi, a quarter turn, and shatter 0.5 halves it to 45 degrees. The
  // order of the random calls decides which pattern a given seed produces.
  const float angle = shatter * (static_cast<float>(random.Next(100)) * 0.02f * kPi - kPi);
  // Whole steps of -50..49 before the amount scales them.
  const int stepX = random.Next(10000) / 100 - 50;
  const int stepY = random.Next(10000) / 100 - 50;
  const float moveX = shatter * static_cast<float>(stepX);
  const float moveY = shatter * static_cast<float>(stepY);
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  for (DQuadVertex& v : piece) {
    const float dx = v.x - cx;
    const float dy = v.y - cy;
    v.x = cx + dx * c - dy * s + moveX;
    v.y = cy + dx * s + dy * c + moveY;
  }
  return AddFan(n, piece.data());
}

bool DQuadBatch::AddFan(int n, const DQuadVertex* in) {
  const int first = GetVertexCount();
  const int triangles = std::max(0, n - 2);
  // Checked before anything is stored, so a fan goes in whole or not at all.
  if (first + n > vertexCapacity || GetTriangleCount() + triangles > triangleCapacity) return false;
  vertices.insert(vertices.end(), in, in + n);
  // Four vertices starting at index 8 give (8, 9, 10) and (8, 10, 11). One or two vertices are
  // stored without a triangle.
  for (int k = 2; k < n; k++) {
    indices.push_back(static_cast<std::uint32_t>(first));
    indices.push_back(static_cast<std::uint32_t>(first + k - 1));
    indices.push_back(static_cast<std::uint32_t>(first + k));
  }
  return true;
}

// Scales about the origin, not the batch's centre; the clipping rectangle stays where it was,
// which a later FadeEdges measures against.
void DQuadBatch::Scale(float sx, float sy) {
  for (DQuadVertex& v : vertices) {
    v.x *= sx;
    v.y *= sy;
  }
}

void DQuadBatch::Move(float dx, float dy) {
  for (DQuadVertex& v : vertices) {
    v.x += dx;
    v.y += dy;
  }
}

// Overwrites alpha as well, so a fade applied before is lost.
void DQuadBatch::SetColor(const QColor& colour) {
  for (DQuadVertex& v : vertices)
    ColourOf(colour, &v);
}

void DQuadBatch::FadeEdges(float distance) {
  if (distance <= 0) return;
  for (DQuadVertex& v : vertices) {
    // At distance 20, a vertex 5 inside the nearer edge keeps a quarter of its alpha, and one
    // outside the rectangle gets 0. Only vertices change, so a single quad spanning the full width
    // turns wholly transparent. Repeated calls multiply.
    const float edge = std::min(v.x - clipLeft, clipRight - v.x);
    if (edge < distance) v.a *= std::clamp(edge / distance, 0.0f, 1.0f);
  }
}

void DQuadBatch::Clear() {
  vertices.clear();
  indices.clear();
}

const DQuadVertex* DQuadBatch::GetVertex(int i) const {
  return i >= 0 && i < GetVertexCount() ? &vertices[static_cast<size_t>(i)] : nullptr;
}

void DQuadBatch::Paint() const {
  if (indices.empty()) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Colour starts after three floats (12 bytes), texture coordinates after four more (28). The
  // addresses are client memory, so no array buffer object may be bound here.
  const auto* base = reinterpret_cast<const unsigned char*>(vertices.data());
  glVertexPointer(3, GL_FLOAT, sizeof(DQuadVertex), base);
  glColorPointer(4, GL_FLOAT, sizeof(DQuadVertex), base + 12);
  glTexCoordPointer(2, GL_FLOAT, sizeof(DQuadVertex), base + 28);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT,
                 indices.data());
  glPopClientAttrib();
}
