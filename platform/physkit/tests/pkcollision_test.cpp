// Collision shapes: tree building, its serialisation and refusal of damaged
// data, ray and box queries, hulls, and polygon iteration.
#include "platform/physkit/pkcollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// An in-memory stream for the serialiser: Write appends to data, Read consumes it from readPos. A
// copy carries readPos along, so a buffer to be loaded again has to be copied before its first
// read.
struct Bytes {
  std::vector<unsigned char> data;
  size_t readPos = 0;
};

bool Write(void* user, const void* p, size_t n) {
  auto* b = static_cast<Bytes*>(user);
  const auto* c = static_cast<const unsigned char*>(p);
  b->data.insert(b->data.end(), c, c + n);
  return true;
}

// Fails without copying or moving when fewer than n bytes remain, which is how truncated data
// shows itself to the loader. Comparing n with the remainder avoids an overflow in readPos + n,
// and relies on readPos not passing the end.
bool Read(void* user, void* p, size_t n) {
  auto* b = static_cast<Bytes*>(user);
  if (n > b->data.size() - b->readPos) return false;
  std::memcpy(p, b->data.data() + b->readPos, n);
  b->readPos += n;
  return true;
}

// A bumpy 20 x 20 grid of quads, attribute = quad index % 5.
PkCollision* Terrain() {
  PkCollision* t = PkCollision::CreateTree();
  EXPECT_TRUE(t->BeginTree());
  for (int i = 0; i < 20; i++) {
    for (int j = 0; j < 20; j++) {
      // Heights depend on the grid corner alone, so neighbouring quads share exact corners and
      // leave no cracks. They stay within 0.3 of zero, inside the y range -1 to 1 of the boxes
      // that Ask queries.
      auto h = [](int x, int z) {
        return 0.3f * std::sin(0.7f * float(x)) * std::cos(0.5f * float(z));
      };
      const float q[12] = {float(i),     h(i, j),      float(j),     float(i),
                           h(i, j + 1),  float(j + 1), float(i + 1), h(i + 1, j + 1),
                           float(j + 1), float(i + 1), h(i + 1, j),  float(j)};
      EXPECT_TRUE(t->AddFace(4, q, 12, (i * 20 + j) % 5));
    }
  }
  EXPECT_TRUE(t->EndTree(true));
  return t;
}

struct Probe {
  std::vector<float> fractions;
  std::vector<int> attributes;
  std::vector<int> boxCounts;
};

void Ignore(void*, int, const float*, int) {}

// Records the answers of 50 slanted rays and 50 boxes, so that two trees can be compared. A miss
// adds -1 to fractions but nothing to attributes, so the size of attributes is the number of hits.
Probe Ask(const PkCollision* t) {
  Probe p;
  for (int k = 0; k < 50; k++) {
    // k % 10 and k / 5 give each k its own spot: k = 7 gives x = 3.69, z = 1.11. The spots stay
    // between 0.7 and 4.5 on both axes, well over the 20 x 20 terrain.
    const float x = 0.37f * float(k % 10) + 1.1f, z = 0.41f * float(k / 5) + 0.7f;
    const float a[3] = {x, 5, z}, b[3] = {x + 0.3f, -5, z - 0.2f};
    PkRayHit hit;
    if (t->RayCastTree(a, b, hit)) {
      p.fractions.push_back(hit.fraction);
      p.attributes.push_back(hit.faceAttribute);
    } else {
      p.fractions.push_back(-1);
    }
    const float lo[3] = {x - 1, -1, z - 1}, hi[3] = {x + 1, 1, z + 1.5f};
    p.boxCounts.push_back(t->ForEachTreeFaceInBox(lo, hi, Ignore, nullptr));
  }
  return p;
}

TEST(PkCollisionTree, SerialisedTreeLoadsBackWithTheSameAnswers) {
  PkCollision* t = Terrain();
  // 400 quads, each stored as two triangles.
  EXPECT_EQ(t->GetTreeFaceCount(), 800);
  Bytes bytes;
  ASSERT_TRUE(t->SerializeTree(Write, &bytes));
  PkCollision* back = PkCollision::DeserializeTree(Read, &bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsFinishedTree());
  // The loader must consume the checksum too and ask for nothing beyond it.
  EXPECT_EQ(bytes.readPos, bytes.data.size());
  const Probe a = Ask(t), b = Ask(back);
  // Exact float equality is meant: the loaded tree must repeat the same results, not merely close
  // ones.
  EXPECT_EQ(a.fractions, b.fractions);
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.boxCounts, b.boxCounts);
  // Guards against an empty comparison, since two trees that miss every ray would also agree.
  EXPECT_GT(a.attributes.size(), 40u);
  t->Release();
  back->Release();
}

TEST(PkCollisionTree, DamagedDataIsRefused) {
  PkCollision* t = Terrain();
  Bytes good;
  ASSERT_TRUE(t->SerializeTree(Write, &good));
  t->Release();
  // The offsets follow the stored layout: magic at byte 0, version at 4, a little-endian face
  // count at 8 to 11, then the first triangle's nine floats from 12 and its attribute at 48. The
  // 800 faces are 0x320, so adding 1 to byte 8 claims 801, while 0x7F in byte 11 makes the count
  // huge. The last four bytes are the checksum.
  struct Case {
    const char* what;
    void (*damage)(std::vector<unsigned char>&);
  } cases[] = {
      {"inner magic", [](std::vector<unsigned char>& d) { d[0] = 'N'; }},
      {"inner version", [](std::vector<unsigned char>& d) { d[4] = 2; }},
      {"face count beyond the limit", [](std::vector<unsigned char>& d) { d[11] = 0x7F; }},
      {"face count larger than the data", [](std::vector<unsigned char>& d) { d[8] += 1; }},
      {"truncated", [](std::vector<unsigned char>& d) { d.resize(d.size() / 2); }},
      {"no checksum", [](std::vector<unsigned char>& d) { d.resize(d.size() - 4); }},
      {"a flipped coordinate bit", [](std::vector<unsigned char>& d) { d[100] ^= 0x10; }},
      {"a changed attribute", [](std::vector<unsigned char>& d) { d[12 + 36] ^= 1; }},
      {"empty", [](std::vector<unsigned char>& d) { d.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy; good itself is not read, so the copy's readPos starts at 0.
    Bytes bad = good;
    c.damage(bad.data);
    EXPECT_EQ(PkCollision::DeserializeTree(Read, &bad), nullptr);
  }
}

TEST(PkCollisionTree, NonFiniteCoordinatesInTheDataAreRefused) {
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  t->AddFace(3, tri, 12, 1);
  t->EndTree(false);
  Bytes bytes;
  ASSERT_TRUE(t->SerializeTree(Write, &bytes));
  t->Release();
  // Put a NaN into the first coordinate and fix the checksum behind it.
  const float nan = NAN;
  // AddFace refuses a NaN, so it can get in only through the bytes.
  std::memcpy(&bytes.data[12], &nan, 4);
  // FNV-1a over everything but the last four bytes, stored low byte first. With a stale checksum
  // the load would be refused for that reason, and the test would say nothing about the coordinate
  // check.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i + 4 < bytes.data.size(); i++) {
    h ^= bytes.data[i];
    h *= 16777619u;
  }
  for (int i = 0; i < 4; i++)
    bytes.data[bytes.data.size() - 4 + size_t(i)] = static_cast<unsigned char>(h >> (8 * i));
  EXPECT_EQ(PkCollision::DeserializeTree(Read, &bytes), nullptr);
}

TEST(PkCollisionTree, BuildingFollowsItsStates) {
  PkCollision* t = PkCollision::CreateTree();
  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_FALSE(t->AddFace(3, tri, 12, 0));  // not open yet
  EXPECT_FALSE(t->EndTree(false));
  Bytes none;
  EXPECT_FALSE(t->SerializeTree(Write, &none));
  ASSERT_TRUE(t->BeginTree());
  EXPECT_FALSE(t->BeginTree());
  // While the tree is open, each of these calls breaks one rule: too few vertices, too many, a
  // stride shorter than three floats, and a coordinate that is not finite. The face count of 0
  // afterwards shows that a refused face leaves nothing behind.
  EXPECT_FALSE(t->AddFace(2, tri, 12, 0));
  EXPECT_FALSE(t->AddFace(PkCollision::MAX_FACE_VERTICES + 1, tri, 12, 0));
  EXPECT_FALSE(t->AddFace(3, tri, 8, 0));
  const float bad[9] = {0, NAN, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_FALSE(t->AddFace(3, bad, 12, 0));
  EXPECT_EQ(t->GetTreeFaceCount(), 0);
  ASSERT_TRUE(t->EndTree(false));
  EXPECT_TRUE(t->IsFinishedTree());
  EXPECT_FALSE(t->AddFace(3, tri, 12, 0));
  // A finished tree without faces still serialises and loads.
  Bytes bytes;
  ASSERT_TRUE(t->SerializeTree(Write, &bytes));
  PkCollision* back = PkCollision::DeserializeTree(Read, &bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTreeFaceCount(), 0);
  const float a[3] = {0, 1, 0}, b[3] = {0, -1, 0};
  PkRayHit hit;
  EXPECT_FALSE(back->RayCastTree(a, b, hit));
  back->Release();
  t->Release();
}

TEST(PkCollisionTree, RayFindsTheNearestFaceFromEitherSide) {
  PkCollision* t = PkCollision::CreateTree();
  t->BeginTree();
  const float low[12] = {-1, 0, -1, -1, 0, 1, 1, 0, 1, 1, 0, -1};
  const float high[12] = {-1, 2, -1, -1, 2, 1, 1, 2, 1, 1, 2, -1};
  t->AddFace(4, low, 12, 3);
  t->AddFace(4, high, 12, 9);
  t->EndTree(false);
  PkRayHit hit;
  // The point x = 0.2, z = 0.1 lies off both diagonals of the squares, so the ray does not run
  // along the edge between a quad's two triangles.
  const float top[3] = {0.2f, 3, 0.1f}, bottom[3] = {0.2f, -1, 0.1f};
  ASSERT_TRUE(t->RayCastTree(top, bottom, hit));
  // The ray falls 4 m from y = 3 and meets the upper quad at y = 2, so the fraction is 1 / 4.
  EXPECT_FLOAT_EQ(hit.fraction, 0.25f);
  EXPECT_EQ(hit.faceAttribute, 9);
  // Only the normal's axis is checked; its sign is left open.
  EXPECT_NEAR(std::fabs(hit.normal[1]), 1, 1e-6f);
  ASSERT_TRUE(t->RayCastTree(bottom, top, hit));
  EXPECT_EQ(hit.faceAttribute, 3);
  const float beside[3] = {5, 3, 0}, belowBeside[3] = {5, -1, 0};
  EXPECT_FALSE(t->RayCastTree(beside, belowBeside, hit));
  t->Release();
}

struct Extent {
  // Starts inside out, so the first vertex sets both bounds.
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  int polygons = 0;
};

// Polygon callback that widens the Extent in user; v holds n vertices packed as x, y, z without
// gaps.
void Grow(void* user, int n, const float* v, int) {
  auto* e = static_cast<Extent*>(user);
  e->polygons++;
  for (int i = 0; i < n; i++) {
    for (int a = 0; a < 3; a++) {
      e->lo[a] = std::fmin(e->lo[a], v[3 * i + a]);
      e->hi[a] = std::fmax(e->hi[a], v[3 * i + a]);
    }
  }
}

TEST(PkCollisionShapes, PolygonsCoverTheShapeWithOffsetAndMatrix) {
  // Both matrices are column-major with the translation in elements 12 to 14: the offset lifts the
  // shape by 1 in y and the matrix moves it by 10 in x. The box takes full sizes and the sphere
  // radii, so both must span x 9 to 11 and y -1 to 3.
  const float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1};
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
  struct Case {
    PkCollision* shape;
    int polygons;
    float halfX, halfY;
  } cases[] = {
      {PkCollision::CreateBox(2, 4, 6, offset), 6, 1, 2},
      {PkCollision::CreateSphere(1, 2, 1, offset), 16 * 8, 1, 2},
  };
  for (const Case& c : cases) {
    Extent e;
    c.shape->ForEachPolygon(matrix, Grow, &e);
    EXPECT_EQ(e.polygons, c.polygons);
    EXPECT_NEAR(e.lo[0], 10 - c.halfX, 1e-4f);
    EXPECT_NEAR(e.hi[0], 10 + c.halfX, 1e-4f);
    EXPECT_NEAR(e.lo[1], 1 - c.halfY, 1e-4f);
    EXPECT_NEAR(e.hi[1], 1 + c.halfY, 1e-4f);
    c.shape->Release();
  }
  Extent none;
  PkCollision* n = PkCollision::CreateNull();
  n->ForEachPolygon(nullptr, Grow, &none);
  EXPECT_EQ(none.polygons, 0);
  n->Release();
}

TEST(PkCollisionShapes, HullMergesNearPointsAndRefusesFlatOrBadInput) {
  // A unit cube's corners, each doubled by a point 5 cm away.
  std::vector<float> pts;
  for (int i = 0; i < 8; i++) {
    const float p[3] = {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
    pts.insert(pts.end(), p, p + 3);
    pts.insert(pts.end(), {p[0] + 0.05f, p[1], p[2]});
  }
  PkCollision* hull = PkCollision::CreateConvexHull(16, pts.data(), 12, 0.1f, nullptr);
  ASSERT_NE(hull, nullptr);
  Extent e;
  hull->ForEachPolygon(nullptr, Grow, &e);
  EXPECT_EQ(e.polygons, 6);  // the merged points leave the cube
  // This shows the merging: with a tolerance of 0.1 the doubles 0.05 away vanish and the original
  // corners stay. Unmerged points would reach 1.05, and that box would have six faces as well.
  EXPECT_NEAR(e.hi[0], 1, 1e-5f);
  hull->Release();

  // Four points in the plane y = 0 enclose no volume. The next two calls pass too few points and a
  // stride shorter than three floats.
  const float flat[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  EXPECT_EQ(PkCollision::CreateConvexHull(4, flat, 12, 0.1f, nullptr), nullptr);
  EXPECT_EQ(PkCollision::CreateConvexHull(3, pts.data(), 12, 0.1f, nullptr), nullptr);
  EXPECT_EQ(PkCollision::CreateConvexHull(8, pts.data(), 4, 0.1f, nullptr), nullptr);
  // The y of the second point, the shifted double of the first corner.
  pts[4] = INFINITY;
  EXPECT_EQ(PkCollision::CreateConvexHull(16, pts.data(), 12, 0.1f, nullptr), nullptr);
}

TEST(PkCollisionShapes, ReferencesKeepTheShapeAlive) {
  PkCollision* b = PkCollision::CreateBox(1, 1, 1, nullptr);
  b->AddRef();
  EXPECT_EQ(b->GetRefCount(), 2);
  b->Release();
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(b->GetKind(), PkCollision::KIND_BOX);
  // Gives up the creator's own reference, the last one; b must not be used after it.
  b->Release();
}

}  // namespace
