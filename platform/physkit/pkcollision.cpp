/*
 * Builds Bullet shapes and, beside them, the polygons used for drawing. The factories check their
 * input and return an object holding one reference, which Release gives back. A tree passes
 * through BeginTree, AddFace and EndTree in that order, and its Bullet mesh exists only after
 * EndTree with at least one face. SerializeTree writes a header, blocks of faces and a checksum;
 * DeserializeTree replays them through the same building calls. Box and ray queries work on
 * finished trees, in the shape's own frame.
 */
#include "platform/physkit/pkcollision.h"

#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Inner header of a serialised tree: magic, version, face count.
constexpr char TREE_MAGIC[4] = {'P', 'K', 'T', 'R'};
constexpr uint32_t TREE_VERSION = 1;
constexpr int FACE_BYTES = 40;  // nine floats and one attribute
constexpr float MIN_EXTENT = 0.001f;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; i++) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// m * (p, 1) for a 16-float column-major matrix.
void TransformPoint(const float* m, const float* p, float* out) {
  // Gathered here first, so out may be the same array as p.
  float r[3];
  for (int i = 0; i < 3; i++)
    r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
  out[0] = r[0];
  out[1] = r[1];
  out[2] = r[2];
}

// Column-major a * b: a point meets b first, then a. ForEachPolygon relies on this to apply the
// shape's offset before the body's matrix.
void Multiply(const float* a, const float* b, float* out) {
  float r[16];
  for (int c = 0; c < 4; c++) {
    for (int row = 0; row < 4; row++) {
      float s = 0;
      for (int k = 0; k < 4; k++)
        s += a[4 * k + row] * b[4 * c + k];
      r[4 * c + row] = s;
    }
  }
  std::memcpy(out, r, sizeof r);
}

// FNV-1a over the serialised tree, so that damage inside the payload shows.
struct Checksum {
  uint32_t h = 2166136261u;
  // The sum runs on from call to call, so the block sizes do not matter, only the order of the
  // bytes. The multiplication wraps at 32 bits by design of the hash.
  void Add(const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; i++) {
      h ^= p[i];
      h *= 16777619u;
    }
  }
};

// Lowest byte first on every host: 1 is stored as 1, 0, 0, 0.
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Copies the bits rather than converting the value, so a coordinate comes back exactly, the sign
// of a zero included.
void PutF32(unsigned char* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}
float GetF32(const unsigned char* p) {
  const uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Two-sided segment/triangle test; t in [0, 1] along d.
bool SegmentTriangle(const btVector3& o, const btVector3& d, const btVector3* tri, float& t,
                     btVector3& n) {
  const btVector3 e1 = tri[1] - tri[0], e2 = tri[2] - tri[0];
  const btVector3 p = d.cross(e2);
  const btScalar det = e1.dot(p);
  // Near zero when the segment runs parallel to the triangle, or when the triangle or the segment
  // has no size.
  if (std::fabs(det) < 1e-12f) return false;
  const btScalar inv = 1 / det;
  const btVector3 s = o - tri[0];
  const btScalar u = s.dot(p) * inv;
  // u and v are the weights of corners 1 and 2. The limits are inclusive, so a segment through a
  // shared edge can hit both neighbours.
  if (u < 0 || u > 1) return false;
  const btVector3 q = s.cross(e1);
  const btScalar v = d.dot(q) * inv;
  if (v < 0 || u + v > 1) return false;
  // For corners (0,0,0), (1,0,0), (0,1,0), o = (0.25, 0.25, 1) and d = (0, 0, -2): det is 2, u and
  // v are 0.25 and t is 0.5.
  t = e2.dot(q) * inv;
  if (t < 0 || t > 1) return false;
  // The normal follows the winding of the corners and is not turned towards the start of the
  // segment.
  n = e1.cross(e2);
  if (n.length2() > 0) n.normalize();
  return true;
}

}  // namespace

struct PkCollision::Impl {
  std::unique_ptr<btCollisionShape> shape;
  // Polygons for drawing: points and faces as index loops.
  std::vector<btVector3> polyPoints;
  // Each loop holds indices into polyPoints; trees leave both empty and draw from treeVerts.
  std::vector<std::vector<int>> polyFaces;
  // Tree: nine floats and one attribute per triangle.
  std::vector<float> treeVerts;
  // The Bullet mesh keeps raw pointers into treeVerts and treeIndices, so neither may grow once
  // EndTree has run.
  std::vector<int> treeIndices;
  std::vector<int> treeAttributes;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
};

PkCollision::PkCollision(Kind k, const float* offsetMatrix) : kind(k), impl(new Impl) {
  std::memcpy(offset, offsetMatrix ? offsetMatrix : IDENTITY, sizeof offset);
}

PkCollision::~PkCollision() = default;

void PkCollision::Release() {
  // The object may be gone after this call. The count is a plain int, so threads sharing a shape
  // need a lock of their own.
  if (--refs <= 0) delete this;
}

btCollisionShape* PkCollision::GetKitShape() const {
  return impl->shape.get();
}

PkCollision* PkCollision::CreateNull() {
  PkCollision* c = new PkCollision(KIND_NULL, nullptr);
  // An empty shape rather than none, so that a body has something to attach. With no polygons
  // stored, ForEachPolygon calls nothing for it.
  c->impl->shape.reset(new btEmptyShape());
  return c;
}

PkCollision* PkCollision::CreateBox(float sx, float sy, float sz, const float* offsetMatrix) {
  if (offsetMatrix && !Finite(offsetMatrix, 16)) return nullptr;
  // NaN and infinity fall to the minimum too, so a bad size gives a thin box, while a bad offset
  // matrix gives null.
  auto extent = [](float v) { return std::isfinite(v) && v > MIN_EXTENT ? v : MIN_EXTENT; };
  const btVector3 h(extent(sx) * 0.5f, extent(sy) * 0.5f, extent(sz) * 0.5f);
  PkCollision* c = new PkCollision(KIND_BOX, offsetMatrix);
  auto* box = new btBoxShape(h);
  box->setMargin(std::min(CONVEX_MARGIN, h.minAxis() > 0 ? h[h.minAxis()] * 0.5f : CONVEX_MARGIN));
  c->impl->shape.reset(box);
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (+x, -y,
  // +z).
  for (int i = 0; i < 8; i++) {
    c->impl->polyPoints.emplace_back(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(),
                                     i & 4 ? h.z() : -h.z());
  }
  // Seen from outside, each loop runs counterclockwise; keep that order when editing, as the
  // polygons carry no normals.
  c->impl->polyFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                        {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return c;
}

PkCollision* PkCollision::CreateSphere(float rx, float ry, float rz, const float* offsetMatrix) {
  if (offsetMatrix && !Finite(offsetMatrix, 16)) return nullptr;
  auto radius = [](float v) { return std::isfinite(v) && v > MIN_EXTENT ? v : MIN_EXTENT; };
  const btVector3 r(radius(rx), radius(ry), radius(rz));
  // Points of a latitude/longitude net, used for drawing and, for unequal
  // radii, as the hull that stands for the ellipsoid.
  const int stacks = 8, slices = 16;
  std::vector<btVector3> pts;
  // Point 0 is the top pole, then come seven rings of 16 points, then the bottom pole: 114 points,
  // the last at index 113. The face indices below depend on this layout.
  pts.emplace_back(0, r.y(), 0);
  for (int i = 1; i < stacks; i++) {
    const double a = 3.141592653589793 * i / stacks;
    for (int j = 0; j < slices; j++) {
      const double b = 2 * 3.141592653589793 * j / slices;
      pts.emplace_back(float(r.x() * std::sin(a) * std::cos(b)), float(r.y() * std::cos(a)),
                       float(r.z() * std::sin(a) * std::sin(b)));
    }
  }
  pts.emplace_back(0, -r.y(), 0);
  PkCollision* c = new PkCollision(KIND_SPHERE, offsetMatrix);
  // Only exactly equal radii, compared after the minimum is applied, give a true sphere.
  if (r.x() == r.y() && r.y() == r.z()) {
    c->impl->shape.reset(new btSphereShape(r.x()));
  } else {
    auto* hull = new btConvexHullShape();
    for (const btVector3& p : pts)
      hull->addPoint(p, false);
    hull->recalcLocalAabb();
    // The points already lie on the surface, so a margin would make the ellipsoid larger.
    hull->setMargin(0);
    c->impl->shape.reset(hull);
  }
  c->impl->polyPoints = pts;
  const int last = int(pts.size()) - 1;
  for (int j = 0; j < slices; j++) {
    // Wraps the seam: slice 15 joins slice 0.
    const int j1 = (j + 1) % slices;
    c->impl->polyFaces.push_back({0, 1 + j1, 1 + j});
    // Six bands of quads between the seven rings; with the triangles at both poles that makes 128
    // faces, wound counterclockwise from outside.
    for (int i = 0; i + 1 < stacks - 1; i++) {
      const int a = 1 + i * slices, b = 1 + (i + 1) * slices;
      c->impl->polyFaces.push_back({a + j, a + j1, b + j1, b + j});
    }
    // First point of the lowest ring, 1 + 6 * 16 = 97.
    const int base = 1 + (stacks - 2) * slices;
    c->impl->polyFaces.push_back({base + j, base + j1, last});
  }
  return c;
}

PkCollision* PkCollision::CreateConvexHull(int count, const float* vertices, int strideBytes,
                                           float tolerance, const float* offsetMatrix) {
  if (count < 4 || !vertices || strideBytes < 12 || (offsetMatrix && !Finite(offsetMatrix, 16)))
    return nullptr;
  if (!std::isfinite(tolerance) || tolerance < 0) tolerance = 0;
  std::vector<float> pts;
  pts.reserve(size_t(count) * 3);
  const float tol2 = tolerance * tolerance;
  for (int i = 0; i < count; i++) {
    const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) +
                                                    size_t(i) * strideBytes);
    if (!Finite(p, 3)) return nullptr;
    bool merged = false;
    // Compares with the points kept so far, so the first of a cluster stands for it. With
    // tolerance 0.5, points at x = 0, 0.4 and 0.8 leave 0 and 0.8. Tolerance 0 still merges exact
    // duplicates. The work grows with the square of the count.
    for (size_t k = 0; k < pts.size() && !merged; k += 3) {
      const float dx = pts[k] - p[0], dy = pts[k + 1] - p[1], dz = pts[k + 2] - p[2];
      merged = dx * dx + dy * dy + dz * dz <= tol2;
    }
    if (!merged) pts.insert(pts.end(), p, p + 3);
  }
  const int n = int(pts.size() / 3);
  if (n < 4) return nullptr;
  btConvexHullComputer outer;
  outer.compute(pts.data(), 12, n, 0, 0);
  // A solid has at least four corners and four faces, so a smaller result spans no volume.
  if (outer.vertices.size() < 4 || outer.faces.size() < 4) return nullptr;
  // The shape's margin lies outside its points, so the kit hull is shrunk by
  // it to keep the outer size of the given points.
  btConvexHullComputer inner;
  // The last argument limits the shrinking to half the hull's inner radius, so that a thin hull
  // does not vanish.
  inner.compute(pts.data(), 12, n, CONVEX_MARGIN, 0.5f);
  const bool shrunk = inner.vertices.size() >= 4;
  // If shrinking left no solid, the given points are used as they are, with margin 0 below, which
  // keeps their size as well.
  const btAlignedObjectArray<btVector3>& use = shrunk ? inner.vertices : outer.vertices;
  auto* hull = new btConvexHullShape();
  for (int i = 0; i < use.size(); i++)
    hull->addPoint(use[i], false);
  hull->recalcLocalAabb();
  hull->setMargin(shrunk ? CONVEX_MARGIN : 0);
  PkCollision* c = new PkCollision(KIND_HULL, offsetMatrix);
  c->impl->shape.reset(hull);
  // Drawing uses the unshrunk hull, so polygons show the outer size and not the points Bullet
  // holds.
  for (int i = 0; i < outer.vertices.size(); i++)
    c->impl->polyPoints.push_back(outer.vertices[i]);
  for (int f = 0; f < outer.faces.size(); f++) {
    std::vector<int> loop;
    // Bullet names a face by one of its edges; following the next edge of the face leads round its
    // corners and back to this one.
    const btConvexHullComputer::Edge* first = &outer.edges[outer.faces[f]];
    const btConvexHullComputer::Edge* e = first;
    do {
      loop.push_back(e->getSourceVertex());
      // The size test in the loop condition ends the walk even if the edges do not lead back to
      // the first.
      e = e->getNextEdgeOfFace();
    } while (e != first && loop.size() < size_t(outer.vertices.size()) + 1);
    c->impl->polyFaces.push_back(std::move(loop));
  }
  return c;
}

PkCollision* PkCollision::CreateTree() {
  PkCollision* c = new PkCollision(KIND_TREE, nullptr);
  c->treeState = TREE_EMPTY;
  // A placeholder until EndTree. EndTree deletes it when there are faces, so a tree must be
  // finished before a body takes its kit shape.
  c->impl->shape.reset(new btEmptyShape());
  return c;
}

bool PkCollision::BeginTree() {
  if (kind != KIND_TREE || treeState != TREE_EMPTY) return false;
  treeState = TREE_OPEN;
  return true;
}

bool PkCollision::AddFace(int vertexCount, const float* vertices, int strideBytes,
                          int faceAttribute) {
  if (kind != KIND_TREE || treeState != TREE_OPEN) return false;
  if (vertexCount < 3 || vertexCount > MAX_FACE_VERTICES || !vertices || strideBytes < 12)
    return false;
  // A face of n vertices becomes n - 2 triangles, 3 for a pentagon. This and the coordinate check
  // come before anything is stored, so a refused face leaves the tree as it was.
  if (GetTreeFaceCount() + (vertexCount - 2) > MAX_TREE_FACES) return false;
  auto vertex = [&](int i) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(vertices) +
                                          size_t(i) * strideBytes);
  };
  for (int i = 0; i < vertexCount; i++) {
    if (!Finite(vertex(i), 3)) return false;
  }
  // A fan from vertex 0: a quad gives (0, 1, 2) and (0, 2, 3). This covers the face properly when
  // its outline is convex.
  for (int i = 1; i + 1 < vertexCount; i++) {
    const float* corner[3] = {vertex(0), vertex(i), vertex(i + 1)};
    for (const float* p : corner) {
      // Corners are not shared between triangles, so triangle i owns the nine floats from 9 * i.
      // Serialising and drawing read treeVerts on that basis.
      impl->treeIndices.push_back(int(impl->treeVerts.size() / 3));
      impl->treeVerts.insert(impl->treeVerts.end(), p, p + 3);
    }
    // Repeated for each triangle of the fan, so a triangle index from Bullet is also the index of
    // its attribute.
    impl->treeAttributes.push_back(faceAttribute);
  }
  return true;
}

bool PkCollision::EndTree(bool) {
  if (kind != KIND_TREE || treeState != TREE_OPEN) return false;
  const int faces = GetTreeFaceCount();
  // A tree without faces still finishes and keeps its empty shape.
  if (faces > 0) {
    // Bullet reads the vertices and indices in place. From here on TREE_FINISHED makes AddFace
    // refuse, which keeps the vectors where they are.
    impl->mesh.reset(new btTriangleIndexVertexArray(
        faces, impl->treeIndices.data(), 3 * sizeof(int), int(impl->treeVerts.size() / 3),
        impl->treeVerts.data(), 3 * sizeof(float)));
    impl->shape.reset(new btBvhTriangleMeshShape(impl->mesh.get(), true, true));
  }
  treeState = TREE_FINISHED;
  return true;
}

int PkCollision::GetTreeFaceCount() const {
  return int(impl->treeAttributes.size());
}

int PkCollision::GetTreeFaceAttribute(int i) const {
  if (i < 0 || i >= GetTreeFaceCount()) return 0;
  return impl->treeAttributes[size_t(i)];
}

bool PkCollision::SerializeTree(PkWriteCallback write, void* user) const {
  if (!IsFinishedTree() || !write) return false;
  Checksum sum;
  unsigned char head[12];
  std::memcpy(head, TREE_MAGIC, 4);
  PutU32(head + 4, TREE_VERSION);
  PutU32(head + 8, uint32_t(GetTreeFaceCount()));
  // The header counts towards the checksum, so a changed face count shows as well.
  sum.Add(head, sizeof head);
  if (!write(user, head, sizeof head)) return false;
  std::vector<unsigned char> block;
  const int faces = GetTreeFaceCount();
  const int perBlock = 4096;
  // Works in blocks to bound the buffer at 4096 * 40 = 163840 bytes; 5000 faces go out as 4096 and
  // then 904.
  for (int start = 0; start < faces; start += perBlock) {
    const int n = std::min(perBlock, faces - start);
    block.assign(size_t(n) * FACE_BYTES, 0);
    for (int i = 0; i < n; i++) {
      unsigned char* p = block.data() + size_t(i) * FACE_BYTES;
      const float* v = impl->treeVerts.data() + size_t(start + i) * 9;
      for (int k = 0; k < 9; k++)
        PutF32(p + 4 * k, v[k]);
      // The cast keeps the bits of a negative attribute, and the reader casts them back.
      PutU32(p + 36, uint32_t(impl->treeAttributes[size_t(start + i)]));
    }
    sum.Add(block.data(), block.size());
    if (!write(user, block.data(), block.size())) return false;
  }
  unsigned char tail[4];
  PutU32(tail, sum.h);
  // The checksum itself is not summed. After a failed write, whatever the callback took earlier
  // stays written.
  return write(user, tail, sizeof tail);
}

PkCollision* PkCollision::DeserializeTree(PkReadCallback read, void* user) {
  if (!read) return nullptr;
  Checksum sum;
  unsigned char head[12];
  if (!read(user, head, sizeof head)) return nullptr;
  if (std::memcmp(head, TREE_MAGIC, 4) != 0 || GetU32(head + 4) != TREE_VERSION) return nullptr;
  const uint32_t faces = GetU32(head + 8);
  // Checked before any face is read, so a damaged count cannot start a huge load.
  if (faces > uint32_t(MAX_TREE_FACES)) return nullptr;
  sum.Add(head, sizeof head);
  PkCollision* c = CreateTree();
  c->BeginTree();
  std::vector<unsigned char> block;
  const uint32_t perBlock = 4096;
  for (uint32_t start = 0; start < faces; start += perBlock) {
    const uint32_t n = std::min(perBlock, faces - start);
    block.resize(size_t(n) * FACE_BYTES);
    // The buffer is sized for one block, so memory grows with the data that really arrives and not
    // with the count in the header.
    if (!read(user, block.data(), block.size())) {
      // This is the only reference, so releasing it deletes the half-built tree. Every failure
      // past CreateTree has to do this.
      c->Release();
      return nullptr;
    }
    sum.Add(block.data(), block.size());
    for (uint32_t i = 0; i < n; i++) {
      const unsigned char* p = block.data() + size_t(i) * FACE_BYTES;
      float v[9];
      for (int k = 0; k < 9; k++)
        v[k] = GetF32(p + 4 * k);
      // AddFace checks the values again: a non-finite coordinate is refused even where the
      // checksum would match.
      if (!c->AddFace(3, v, 12, int(GetU32(p + 36)))) {
        c->Release();
        return nullptr;
      }
    }
  }
  unsigned char tail[4];
  // The sum is known only after the last block, so the tree is not finished, and no Bullet mesh is
  // built, until it agrees.
  if (!read(user, tail, sizeof tail) || GetU32(tail) != sum.h) {
    c->Release();
    return nullptr;
  }
  c->EndTree(false);
  return c;
}

void PkCollision::ForEachPolygon(const float* matrix, PkPolygonCallback callback,
                                 void* user) const {
  if (!callback) return;
  float m[16];
  // The offset applies first, then the caller's matrix.
  Multiply(matrix ? matrix : IDENTITY, offset, m);
  std::vector<float> pts;
  if (kind == KIND_TREE) {
    const int faces = GetTreeFaceCount();
    float v[9];
    for (int i = 0; i < faces; i++) {
      for (int k = 0; k < 3; k++)
        TransformPoint(m, &impl->treeVerts[size_t(i) * 9 + 3 * k], v + 3 * k);
      // v is overwritten by the next face, so a callback that wants to keep the points has to copy
      // them.
      callback(user, 3, v, impl->treeAttributes[size_t(i)]);
    }
    return;
  }
  for (const std::vector<int>& face : impl->polyFaces) {
    // One buffer serves all faces; its contents hold just for the length of the callback.
    pts.resize(face.size() * 3);
    for (size_t k = 0; k < face.size(); k++) {
      const btVector3& p = impl->polyPoints[size_t(face[k])];
      const float q[3] = {p.x(), p.y(), p.z()};
      TransformPoint(m, q, &pts[3 * k]);
    }
    callback(user, int(face.size()), pts.data(), 0);
  }
}

namespace {

struct BoxVisitor : btTriangleCallback {
  const PkCollision* tree;
  btVector3 lo, hi;
  PkPolygonCallback callback;
  void* user;
  int count = 0;
  // Bullet may hand over triangles near the box as well, since its tree stores rounded bounds, so
  // the true bounds are tested here. Touching counts: for a box from 0 to 1 in x, a triangle from
  // 1 to 3 stays and one from 1.5 to 3 goes. The triangle itself need not cut the box.
  void processTriangle(btVector3* t, int, int index) override {
    for (int a = 0; a < 3; a++) {
      const float mn = std::min({t[0][a], t[1][a], t[2][a]});
      const float mx = std::max({t[0][a], t[1][a], t[2][a]});
      if (mx < lo[a] || mn > hi[a]) return;
    }
    // Counted without a callback too, so a null callback just counts.
    count++;
    if (callback) {
      const float v[9] = {t[0].x(), t[0].y(), t[0].z(), t[1].x(), t[1].y(),
                          t[1].z(), t[2].x(), t[2].y(), t[2].z()};
      callback(user, 3, v, tree->GetTreeFaceAttribute(index));
    }
  }
};

struct RayVisitor : btTriangleCallback {
  btVector3 from, dir;
  // Above any t in [0, 1], so the first hit is taken.
  float best = 2;
  btVector3 normal{0, 1, 0};
  int index = -1;
  void processTriangle(btVector3* t, int, int triangleIndex) override {
    float s;
    btVector3 n;
    // At equal distance, as on a shared edge, the lower index wins, which makes the result
    // independent of the order in which Bullet visits the triangles.
    if (SegmentTriangle(from, dir, t, s, n) && (s < best || (s == best && triangleIndex < index))) {
      best = s;
      normal = n;
      index = triangleIndex;
    }
  }
};

}  // namespace

int PkCollision::ForEachTreeFaceInBox(const float boxMin[3], const float boxMax[3],
                                      PkPolygonCallback callback, void* user) const {
  // The count matters for the cast below: a tree finished without faces holds an empty shape, not
  // a triangle mesh.
  if (!IsFinishedTree() || GetTreeFaceCount() == 0) return 0;
  BoxVisitor v;
  v.tree = this;
  v.lo = btVector3(boxMin[0], boxMin[1], boxMin[2]);
  v.hi = btVector3(boxMax[0], boxMax[1], boxMax[2]);
  v.callback = callback;
  v.user = user;
  static_cast<btBvhTriangleMeshShape*>(impl->shape.get())->processAllTriangles(&v, v.lo, v.hi);
  return v.count;
}

bool PkCollision::RayCastTree(const float p0[3], const float p1[3], PkRayHit& hit) const {
  if (!IsFinishedTree() || GetTreeFaceCount() == 0 || !Finite(p0, 3) || !Finite(p1, 3))
    return false;
  RayVisitor v;
  v.from = btVector3(p0[0], p0[1], p0[2]);
  const btVector3 to(p1[0], p1[1], p1[2]);
  v.dir = to - v.from;
  // Bullet offers the triangles whose bounds the segment meets; the visitor does the exact test
  // and keeps the nearest.
  static_cast<btBvhTriangleMeshShape*>(impl->shape.get())->performRaycast(&v, v.from, to);
  if (v.index < 0) return false;
  // A share of the way from p0 to p1: from z = 1 to z = -1, a face at z = 0 gives 0.5. When p0
  // equals p1 nothing is hit.
  hit.fraction = v.best;
  hit.normal[0] = v.normal.x();
  hit.normal[1] = v.normal.y();
  hit.normal[2] = v.normal.z();
  hit.faceIndex = v.index;
  hit.faceAttribute = GetTreeFaceAttribute(v.index);
  return true;
}
