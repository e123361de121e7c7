#include "platform/physkit/pkmeshcontact.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// How far from a tree triangle a contact point is kept. The kit scales its reach with the size
// of the body, which gives a car body about 5 cm: its bottom, 4 cm above the road, would stay in
// a permanent contact query that never yields a force. At 1 ms steps 2 cm still catches a
// surface closing at 20 m/s a step early.
constexpr btScalar TREE_CONTACT_REACH = 0.02f;
// Added to the reach of a contact, so that rounding in the kit's distance query can never make a
// dropped triangle one that would have given a contact.
constexpr btScalar REACH_SLACK = 0.001f;
// How far a body may move (m) or turn (rad, about) against the tree before its contacts are
// queried afresh; well inside the reach, so that no triangle comes into reach unnoticed.
constexpr btScalar REQUERY_DISTANCE = 0.0005f;
constexpr btScalar REQUERY_TURN = 0.0005f;
// Below this speed (m/s, and rad/s) a body counts as resting.
constexpr btScalar REST_SPEED = 0.01f;
// How far (m) the box whose triangles a pair keeps reaches beyond the bounds that asked for it: a
// car at 30 m/s walks the tree again about every tenth step.
constexpr btScalar TRIANGLE_CACHE_PAD = 0.25f;
// The box also reaches ahead of a moving body by this many steps of its last motion (at most
// TRIANGLE_CACHE_LEAD_MAX), so that a fast one walks the tree less often.
constexpr btScalar TRIANGLE_CACHE_LEAD = 40;
constexpr btScalar TRIANGLE_CACHE_LEAD_MAX = 2;
// Added to our own bounds of the convex, so that they always hold the bounds that the kit's
// triangle callback computes from the same poses (rounding of a coordinate of 10 km is 1 mm).
constexpr btScalar BOUNDS_SLACK = 0.001f;
constexpr btScalar BOUNDS_SLACK_PER_METRE = 1e-5f;

#if defined(__SSE2__)
// Sixteen bytes from anywhere (the load needs no alignment).
__m128i Unaligned(const char* p) {
  __m128i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#endif

// True when the two hold the same bits (padding included, so it may only say no too often).
template <class T>
bool SameBits(const T& a, const T& b) {
#if defined(__SSE2__)
  if constexpr (sizeof(T) % 16 == 0) {
    const char* pa = reinterpret_cast<const char*>(&a);
    const char* pb = reinterpret_cast<const char*>(&b);
    __m128i differ = _mm_setzero_si128();
    for (size_t i = 0; i < sizeof(T); i += 16)
      differ = _mm_or_si128(differ, _mm_xor_si128(Unaligned(pa + i), Unaligned(pb + i)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xffff;
  }
#endif
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The kit's product of two transforms (a * b), four lanes at a time: each lane does the kit's
// multiplications and additions in the kit's order, so the result is the same bit for bit.
using Lanes = float __attribute__((vector_size(16)));
Lanes Load(const btVector3& v) {
  Lanes l;
  std::memcpy(&l, v.m_floats, sizeof(l));
  return l;
}
// Stores x, y and z with the kit's zero in the fourth lane.
void Store(Lanes l, btVector3& v) {
  using Bits = uint32_t __attribute__((vector_size(16)));
  const Bits keep = {~0u, ~0u, ~0u, 0};
  const Bits bits = (Bits)l & keep;
  std::memcpy(v.m_floats, &bits, sizeof(bits));
}
void Product(const btTransform& a, const btTransform& b, btTransform& out) {
  const btMatrix3x3& m = a.getBasis();
  const Lanes b0 = Load(b.getBasis()[0]), b1 = Load(b.getBasis()[1]), b2 = Load(b.getBasis()[2]);
  btMatrix3x3& basis = out.getBasis();
  for (int r = 0; r < 3; r++)
    Store(b0 * m[r].x() + b1 * m[r].y() + b2 * m[r].z(), basis[r]);
  const Lanes c0 = {m[0].x(), m[1].x(), m[2].x(), 0}, c1 = {m[0].y(), m[1].y(), m[2].y(), 0},
              c2 = {m[0].z(), m[1].z(), m[2].z(), 0};
  const btVector3& o = b.getOrigin();
  Store(c0 * o.x() + c1 * o.y() + c2 * o.z() + Load(a.getOrigin()), out.getOrigin());
}

// True when each of x, y and z of a is below (at most) that of b; the fourth lanes are not looked
// at. The same comparisons as the scalar ones, NaN included.
bool AllLess(Lanes a, Lanes b) {
#if defined(__SSE2__)
  return (_mm_movemask_ps(_mm_cmplt_ps(__m128(a), __m128(b))) & 7) == 7;
#else
  return a[0] < b[0] && a[1] < b[1] && a[2] < b[2];
#endif
}
bool AllAtMost(Lanes a, Lanes b) {
#if defined(__SSE2__)
  return (_mm_movemask_ps(_mm_cmple_ps(__m128(a), __m128(b))) & 7) == 7;
#else
  return a[0] <= b[0] && a[1] <= b[1] && a[2] <= b[2];
#endif
}
// The square root of each lane, correctly rounded as the scalar one is.
Lanes Sqrt(Lanes l) {
#if defined(__SSE2__)
  return Lanes(_mm_sqrt_ps(__m128(l)));
#else
  return Lanes{std::sqrt(l[0]), std::sqrt(l[1]), std::sqrt(l[2]), std::sqrt(l[3])};
#endif
}
// The kit's fabs on each lane: the sign bit cleared.
Lanes Abs(Lanes l) {
  using Bits = uint32_t __attribute__((vector_size(16)));
  const Bits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
  return (Lanes)((Bits)l & magnitude);
}

btScalar MaxAbs(const btVector3& v) {
  return btMax(btFabs(v.x()), btMax(btFabs(v.y()), btFabs(v.z())));
}

// Tells the triangles that the convex cannot come within reach of, which the kit's triangle
// callback is not handed: a triangle is dropped when its plane, or for a box one of the box's
// axes, separates the two by more than the reach. The convex is known in the mesh's frame:
// centre, axes and outer half extents (a sphere has its radius on every axis and needs no axes).
// A box's axes are the columns of its basis, which is kept as well; the columns are taken out only
// when a triangle is tested (a step that a plane proof settles needs the basis alone).
// A triangle comes with its plane's normal, (t1 - t0) x (t2 - t0), and that normal's length.
struct SeparationFilter {
  btVector3 centre, axis[3], half;
  const btMatrix3x3* basis = nullptr;
  bool sphere = false;
  btScalar reach = 0;

  void TakeAxes() {
    if (!sphere) {
      for (int i = 0; i < 3; i++)
        axis[i] = basis->getColumn(i);
    }
  }

  // The normal and its length for the triangle; the length is 0 for a sliver, which has no plane
  // worth trusting (the other axes or the kit's query decide).
  static btScalar Plane(const btVector3* t, btVector3& n) {
    n = (t[1] - t[0]).cross(t[2] - t[0]);
    const btScalar len2 = n.length2();
    return len2 > SIMD_EPSILON ? btSqrt(len2) : 0;
  }

  // True when the triangle's plane keeps the convex beyond reach; gap is then how far the plane
  // keeps it (reach not taken off).
  bool PlaneApart(const btVector3* t, const btVector3& n, btScalar len, btScalar& gap) const {
    if (len > 0) {
      const btScalar side = std::fabs(n.dot(centre - t[0])) / len;
      const btScalar extent =
          sphere ? half.x()
                 : (half.x() * std::fabs(n.dot(axis[0])) + half.y() * std::fabs(n.dot(axis[1])) +
                    half.z() * std::fabs(n.dot(axis[2]))) /
                       len;
      gap = side - extent;
      if (gap > reach) return true;
    }
    return false;
  }
  // fmin(p0, fmin(p1, p2)) > limit (with p > l as the test; fmax and < likewise) without the
  // library's calls: fmin passes over a NaN, so the least of those that are numbers must pass,
  // and with all three NaN nothing passes.
  template <class Test>
  static bool Beyond(btScalar p0, btScalar p1, btScalar p2, btScalar limit, Test test) {
    const bool n0 = std::isnan(p0), n1 = std::isnan(p1), n2 = std::isnan(p2);
    return !(n0 && n1 && n2) && (n0 || test(p0, limit)) && (n1 || test(p1, limit)) &&
           (n2 || test(p2, limit));
  }
  // True when one of the box's axes keeps the triangle beyond reach.
  bool AxesApart(const btVector3* t) const {
    if (sphere) return false;
    for (int i = 0; i < 3; i++) {
      const btScalar p0 = axis[i].dot(t[0] - centre), p1 = axis[i].dot(t[1] - centre),
                     p2 = axis[i].dot(t[2] - centre);
      const btScalar limit = half[i] + reach;
      if (Beyond(p0, p1, p2, limit, [](btScalar p, btScalar l) { return p > l; }) ||
          Beyond(p0, p1, p2, -limit, [](btScalar p, btScalar l) { return p < l; }))
        return true;
    }
    return false;
  }
};

// A proof, kept from one step to the next, that every triangle a pair's cache may hand on (the
// candidates of one scan) lies beyond reach of the convex by its plane: the least gap beyond
// reach, and the convex's centre and axes in the mesh's frame when it was found. No point of the
// convex moves farther than its centre's shift plus each half extent times its axis's shift, and
// a plane's gap shrinks by no more, so while that sum and a slack far above rounding stay below
// the least gap, every plane still keeps its triangle apart and none would be handed on.
struct PlaneProof {
  bool valid = false;
  uint32_t scan = 0;
  bool sphere = false;
  btVector3 centre, half;
  btMatrix3x3 basis;  // its columns are the axes
  btScalar reach = 0, least = 0;

  bool Holds(uint32_t scanNumber, const SeparationFilter& f) const {
    if (!valid || scan != scanNumber || sphere != f.sphere || !SameBits(half, f.half) ||
        !SameBits(reach, f.reach))
      return false;
    btScalar shift = (f.centre - centre).length();
    if (!sphere) {
      // Lane i is the length of axis i's shift, as (axis - kept axis).length() computes it.
      const btMatrix3x3& b = *f.basis;
      const Lanes d0 = Load(b[0]) - Load(basis[0]), d1 = Load(b[1]) - Load(basis[1]),
                  d2 = Load(b[2]) - Load(basis[2]);
      const Lanes length = Sqrt(d0 * d0 + d1 * d1 + d2 * d2);
      for (int i = 0; i < 3; i++)
        shift += half[i] * length[i];
    }
    const btScalar slack = BOUNDS_SLACK + BOUNDS_SLACK_PER_METRE * (MaxAbs(f.centre) + half.x() +
                                                                    half.y() + half.z());
    return shift + slack < least;
  }
  void Note(uint32_t scanNumber, const SeparationFilter& f, btScalar leastGap) {
    valid = true;
    scan = scanNumber;
    sphere = f.sphere;
    centre = f.centre;
    if (!sphere) basis = *f.basis;
    half = f.half;
    reach = f.reach;
    least = leastGap;
  }
};

// The tree triangles inside a box of the mesh's frame, in the order the tree reports them. The
// tree reports every triangle whose bounds meet the query box, and always in the same order, so
// the triangles of the cache that meet a smaller box inside it are the triangles, in the order,
// that a query with the smaller box would report (the query may add ones whose bounds miss the
// box, which the kit's triangle callback drops).
struct TriangleCache : btTriangleCallback {
  struct Triangle {
    btVector3 vertex[3];
    btVector3 lo, hi;
    btVector3 normal;
    btScalar length;
    int partId, triangleIndex;
  };
  std::vector<Triangle> triangles;
  btVector3 boxMin, boxMax;
  const btConcaveShape* mesh = nullptr;
  btVector3 meshScaling;
  // The bounds of the last scan, the kept triangles whose bounds met them (in kept order), and
  // per face of them the least gap to another kept triangle that a face alone separates from them
  // (each is counted at one face that separates it): while no face has moved towards its
  // triangles by as much as its gap, only those that met can meet.
  btVector3 scanMin, scanMax;
  btVector3 gapBelow, gapAbove;  // lower faces, upper faces
  std::vector<uint32_t> met;
  bool scanned = false;
  uint32_t scans = 0;  // counts the scans, which tells one list of candidates from the next
  // The bounds of the last call, and how far their lower faces sank and their upper faces rose
  // in the last step: which face of a triangle will stay apart the longest.
  btVector3 lastMin, lastMax;
  bool moved = false;
  btVector3 step[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};

  bool Holds(const btConcaveShape* m, const btVector3& lo, const btVector3& hi) const {
    return mesh == m && m->getLocalScaling() == meshScaling && AllAtMost(Load(boxMin), Load(lo)) &&
           AllAtMost(Load(hi), Load(boxMax));
  }
  void Fill(const btConcaveShape* m, const btVector3& lo, const btVector3& hi) {
    const btVector3 pad(TRIANGLE_CACHE_PAD, TRIANGLE_CACHE_PAD, TRIANGLE_CACHE_PAD);
    mesh = m;
    meshScaling = m->getLocalScaling();
    // Never negative (a NaN motion, after a body's pose was mended, leads by nothing), so the box
    // always holds lo..hi.
    const auto lead = [](const btVector3& motion) {
      btVector3 l(0, 0, 0);
      for (int a = 0; a < 3; a++) {
        const btScalar ahead = motion[a] * TRIANGLE_CACHE_LEAD;
        l[a] = ahead > 0 ? btMin(ahead, TRIANGLE_CACHE_LEAD_MAX) : 0;
      }
      return l;
    };
    boxMin = lo - pad - lead(step[0]);
    boxMax = hi + pad + lead(step[1]);
    triangles.clear();
    scanned = false;
    m->processAllTriangles(this, boxMin, boxMax);
  }
  void processTriangle(btVector3* t, int partId, int triangleIndex) override {
    Triangle k{{t[0], t[1], t[2]}, t[0], t[0], btVector3(), 0, partId, triangleIndex};
    for (int i = 1; i < 3; i++) {
      k.lo.setMin(t[i]);
      k.hi.setMax(t[i]);
    }
    k.length = SeparationFilter::Plane(t, k.normal);
    triangles.push_back(k);
  }
  static bool Meets(const Triangle& t, const btVector3& lo, const btVector3& hi) {
    return t.lo.x() <= hi.x() && t.lo.y() <= hi.y() && t.lo.z() <= hi.z() && t.hi.x() >= lo.x() &&
           t.hi.y() >= lo.y() && t.hi.z() >= lo.z();
  }
  // The kept triangles whose bounds may meet lo..hi, in kept order: those that met the last
  // scan's bounds while every face of lo..hi keeps within its gap, else a fresh scan's.
  const std::vector<uint32_t>& Candidates(const btVector3& lo, const btVector3& hi) {
    if (!(scanned && AllLess(Load(scanMin) - Load(lo), Load(gapBelow)) &&
          AllLess(Load(hi) - Load(scanMax), Load(gapAbove))))
      Scan(lo, hi);
    return met;
  }
  // Notes the bounds of this call, for the next scan's choice of faces.
  void Track(const btVector3& lo, const btVector3& hi) {
    if (moved) {
      Store(Load(lastMin) - Load(lo), step[0]);
      Store(Load(hi) - Load(lastMax), step[1]);
    }
    lastMin = lo;
    lastMax = hi;
    moved = true;
  }
  // Notes the kept triangles whose bounds meet lo..hi and the others' gaps per face.
  void Scan(const btVector3& lo, const btVector3& hi) {
    scanMin = lo;
    scanMax = hi;
    scanned = true;
    scans++;
    met.clear();
    gapBelow.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    gapAbove = gapBelow;
    // A face is chosen for the gap that the last step's motion would leave the largest after a
    // few more steps; which one is chosen only decides how soon the next scan comes.
    constexpr btScalar LOOKAHEAD = 8;
    const btVector3 closeBelow = step[0] * LOOKAHEAD, closeAbove = step[1] * LOOKAHEAD;
    for (size_t i = 0; i < triangles.size(); i++) {
      const Triangle& t = triangles[i];
      const btVector3 above = t.lo - hi, below = lo - t.hi;
      const btScalar g = btMax(btMax(above.x(), below.x()),
                               btMax(btMax(above.y(), below.y()), btMax(above.z(), below.z())));
      if (!(g > 0)) {
        met.push_back(uint32_t(i));
        continue;
      }
      // g > 0, so some face separates; the first one that does is taken when the look ahead
      // says nothing (a NaN or infinite motion).
      int face = -1;
      btScalar best = -BT_LARGE_FLOAT;
      for (int a = 0; a < 3; a++) {
        if (below[a] > 0 && (face < 0 || below[a] - closeBelow[a] > best)) {
          best = below[a] - closeBelow[a];
          face = a;
        }
        if (above[a] > 0 && (face < 0 || above[a] - closeAbove[a] > best)) {
          best = above[a] - closeAbove[a];
          face = 3 + a;
        }
      }
      btScalar& gap = face < 3 ? gapBelow[face] : gapAbove[face - 3];
      const btScalar own = face < 3 ? below[face] : above[face - 3];
      if (own < gap) gap = own;
    }
  }
};

const btTransform IDENTITY = btTransform::getIdentity();

class MeshContactAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  MeshContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                       const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                       bool swapped)
      : btActivatingCollisionAlgorithm(ci, body0, body1),
        triangles(ci.m_dispatcher1, body0, body1, swapped),
        isSwapped(swapped) {}

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                        btManifoldResult* result) override {
    const btCollisionObjectWrapper* convexWrap = isSwapped ? body1 : body0;
    const btCollisionObjectWrapper* meshWrap = isSwapped ? body0 : body1;
    const btCollisionShape* convex = convexWrap->getCollisionShape();
    const btCollisionShape* meshShape = meshWrap->getCollisionShape();
    if (!meshShape->isConcave() || !convex->isConvex()) return;
    const auto* mesh = static_cast<const btConcaveShape*>(meshShape);
    const btScalar triangleMargin = mesh->getMargin();
    btPersistentManifold* manifold = triangles.m_manifoldPtr;
    btScalar breaking = manifold->getContactBreakingThreshold();
    if (breaking > TREE_CONTACT_REACH) {
      manifold->setContactBreakingThreshold(TREE_CONTACT_REACH);
      breaking = TREE_CONTACT_REACH;
    }
    result->setPersistentManifold(manifold);
    manifold->setBodies(convexWrap->getCollisionObject(), meshWrap->getCollisionObject());

    // The convex in the mesh's frame, computed only when needed: the contacts are kept, a
    // triangle may be met, or the mesh is not at the world's origin.
    const btTransform& convexPose = convexWrap->getWorldTransform();
    const btTransform& meshPose = meshWrap->getWorldTransform();
    btTransform local;
    bool localKnown = false;
    const auto Local = [&]() -> const btTransform& {
      if (!localKnown) {
        local = meshPose.inverse() * convexPose;
        localKnown = true;
      }
      return local;
    };
    // A body that has not moved against the tree since its last full query keeps that query's
    // contacts, refreshed to the present poses: a resting car would otherwise run the kit's
    // distance query on every triangle under it every step.
    // A contact that the refresh dropped asks for a fresh query at once.
    if (queried && manifold->getNumContacts() == queriedContacts && queriedContacts > 0 &&
        AtRest(convexWrap->getCollisionObject()) && Near(Local(), lastQuery)) {
      result->refreshContactPoints();
      queriedContacts = manifold->getNumContacts();
      return;
    }
    queried = true;
    // The triangles the query would meet come from the pair's cache. When none can meet the
    // convex's bounds, the query would hand the kit's callback nothing: its set-up is skipped.
    // A mesh at the origin has the world's frame (its inverse pose only rounds signed zeros), so
    // the convex's own pose serves for bounds that the slack below grows anyway.
    const bool atOrigin = AtOrigin(meshPose);
    Lanes tight[2];
    ConvexBounds(convex, atOrigin ? convexPose : Local(), tight);
    const Lanes size = tight[1] - tight[0];
    const btScalar slack =
        triangleMargin + result->m_closestPointDistanceThreshold + BOUNDS_SLACK +
        BOUNDS_SLACK_PER_METRE *
            (MaxAbs(convexPose.getOrigin()) + MaxAbs(meshPose.getOrigin()) +
             btSqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]));
    btVector3 lo, hi;
    Store(tight[0] - slack, lo);
    Store(tight[1] + slack, hi);
    cache.Track(lo, hi);
    if (!cache.Holds(mesh, lo, hi)) cache.Fill(mesh, lo, hi);
    const std::vector<uint32_t>& candidates = cache.Candidates(lo, hi);
    if (candidates.empty()) {
      result->refreshContactPoints();
      Queried(manifold, Local);
      return;
    }
    // The kit's callback is set up only for the first triangle that meets our bounds and that no
    // plane separates: its own bounds lie inside ours, so a triangle failing either test is one it
    // would not have been handed.
    // A mesh at the origin: the convex's own pose is the one in the mesh's frame, the same values.
    const btTransform& inMesh = atOrigin ? convexPose : Local();
    SeparationFilter filter;
    filter.centre = inMesh.getOrigin();
    if (convex->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      const btScalar r = static_cast<const btSphereShape*>(convex)->getRadius();
      filter.sphere = true;
      filter.half = btVector3(r, r, r);
    } else {
      filter.half = static_cast<const btBoxShape*>(convex)->getHalfExtentsWithMargin();
      filter.basis = &inMesh.getBasis();
    }
    filter.reach = triangleMargin + breaking +
                   result->m_closestPointDistanceThreshold + REACH_SLACK;
    if (proof.Holds(cache.scans, filter)) {
      result->refreshContactPoints();
      Queried(manifold, Local);
      triangles.clearWrapperData();
      return;
    }
    filter.TakeAxes();
    // Every candidate's plane is looked at, met or not, for the proof of the next steps.
    bool setUp = false, provable = true;
    btScalar least = BT_LARGE_FLOAT;
    for (const uint32_t i : candidates) {
      TriangleCache::Triangle& t = cache.triangles[i];
      btScalar gap = 0;
      const bool planeApart = filter.PlaneApart(t.vertex, t.normal, t.length, gap);
      if (planeApart) {
        least = btMin(least, gap - filter.reach);
      } else {
        provable = false;
      }
      if (!TriangleCache::Meets(t, lo, hi) || planeApart || filter.AxesApart(t.vertex)) continue;
      if (!setUp) {
        triangles.setTimeStepAndCounters(triangleMargin, info, convexWrap, meshWrap, result);
        setUp = true;
      }
      if (TestTriangleAgainstAabb2(t.vertex, triangles.getAabbMin(), triangles.getAabbMax()))
        triangles.processTriangle(t.vertex, t.partId, t.triangleIndex);
    }
    if (provable) {
      proof.Note(cache.scans, filter, least);
    } else {
      proof.valid = false;
    }
    result->refreshContactPoints();
    Queried(manifold, Local);
    triangles.clearWrapperData();
  }

  // Only the discrete step runs here; the kit asks no time of impact of it.
  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (triangles.m_manifoldPtr) manifolds.push_back(triangles.m_manifoldPtr);
  }
  // The one manifold getAllContactManifolds gives (none when null).
  btPersistentManifold* Manifold() const { return triangles.m_manifoldPtr; }

 private:
  // Only a body at rest keeps its contacts; a moving one, however slowly, queries afresh.
  static bool AtRest(const btCollisionObject* o) {
    const btRigidBody* b = btRigidBody::upcast(o);
    return b && b->getLinearVelocity().length2() < REST_SPEED * REST_SPEED &&
           b->getAngularVelocity().length2() < REST_SPEED * REST_SPEED;
  }
  // Keeps the count of contacts after a full query, and the pose it was made at while there are
  // contacts to keep (with none, the kept pose is never looked at).
  template <class LocalPose>
  void Queried(const btPersistentManifold* manifold, const LocalPose& pose) {
    queriedContacts = manifold->getNumContacts();
    if (queriedContacts > 0) lastQuery = pose();
  }
  static bool AtOrigin(const btTransform& t) { return SameBits(t, IDENTITY); }
  // The bounds of a box or sphere at the pose, as the shapes' own bounds compute them, without a
  // call into the kit.
  // Four lanes at a time, each lane with the scalar form's operations in its order (the extent's
  // lane r is half . |row r|, summed x, y, z); the fourth lanes are left to the caller.
  static void ConvexBounds(const btCollisionShape* convex, const btTransform& pose,
                           Lanes bounds[2]) {
    Lanes extent;
    if (convex->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      const btScalar r = static_cast<const btSphereShape*>(convex)->getRadius();
      extent = Lanes{r, r, r, 0};
    } else {
      const auto* box = static_cast<const btBoxShape*>(convex);
      const btScalar m = box->btConvexInternalShape::getMargin();
      const btVector3 half = box->getHalfExtentsWithoutMargin() + btVector3(m, m, m);
      const btMatrix3x3& b = pose.getBasis();
      const Lanes c0 = Abs(Lanes{b[0].x(), b[1].x(), b[2].x(), 0}),
                  c1 = Abs(Lanes{b[0].y(), b[1].y(), b[2].y(), 0}),
                  c2 = Abs(Lanes{b[0].z(), b[1].z(), b[2].z(), 0});
      extent = c0 * half.x() + c1 * half.y() + c2 * half.z();
    }
    const Lanes origin = Load(pose.getOrigin());
    bounds[0] = origin - extent;
    bounds[1] = origin + extent;
  }
  static bool Near(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > REQUERY_DISTANCE * REQUERY_DISTANCE)
      return false;
    for (int i = 0; i < 3; i++) {
      if ((a.getBasis().getColumn(i) - b.getBasis().getColumn(i)).length2() >
          REQUERY_TURN * REQUERY_TURN)
        return false;
    }
    return true;
  }

  btConvexTriangleCallback triangles;
  TriangleCache cache;
  PlaneProof proof;
  bool isSwapped;
  bool queried = false;
  int queriedContacts = 0;
  btTransform lastQuery;
};

// The bounds of a tree in the world, as its shape computes them, kept while their inputs stay:
// the tree's shape, its pose, its own bounds and margin (a tree rarely moves, and computing them
// costs more than comparing). Compared bit for bit, so a kept value is the one computed anew.
class TreeBounds {
 public:
  // The tree's bounds (lower, upper) for the shape at the pose.
  const btVector3* Get(const btCollisionShape* shape, const btTransform& pose) {
    if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      shape->getAabb(pose, bounds[0], bounds[1]);
      valid = false;
      return bounds;
    }
    const auto* mesh = static_cast<const btTriangleMeshShape*>(shape);
    const btScalar margin = mesh->getMargin();
    if (!valid || mesh != kept || !SameBits(pose, keptPose) || !SameBits(margin, keptMargin) ||
        !SameBits(mesh->getLocalAabbMin(), keptLocal[0]) ||
        !SameBits(mesh->getLocalAabbMax(), keptLocal[1])) {
      mesh->getAabb(pose, bounds[0], bounds[1]);
      kept = mesh;
      keptPose = pose;
      keptMargin = margin;
      keptLocal[0] = mesh->getLocalAabbMin();
      keptLocal[1] = mesh->getLocalAabbMax();
      valid = true;
    }
    return bounds;
  }

 private:
  bool valid = false;
  const btTriangleMeshShape* kept = nullptr;
  btTransform keptPose;
  btScalar keptMargin = 0;
  btVector3 keptLocal[2];
  btVector3 bounds[2];
};

// A body's compound against a tree, as the kit's compound algorithm does it for a compound
// without a bounds tree: each step it refreshes the children's contacts, places each child, runs
// the child's own algorithm when the child's bounds meet the tree's, and drops that algorithm
// (and its contacts) once they part. The kit computes the tree's bounds, and each child's, twice
// a step and goes through a generic child callback; this computes each once.
class CompoundMeshAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  CompoundMeshAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                        const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool swapped)
      : btActivatingCollisionAlgorithm(ci, body0, body1),
        isSwapped(swapped),
        sharedManifold(ci.m_manifold) {
    revision = CompoundOf(body0, body1)->getUpdateRevision();
    CreateChildren(body0, body1);
  }
  ~CompoundMeshAlgorithm() override { RemoveChildren(); }

  void processCollision(const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                        btManifoldResult* result) override {
    const btCollisionObjectWrapper* compoundWrap = isSwapped ? body1 : body0;
    const btCollisionObjectWrapper* otherWrap = isSwapped ? body0 : body1;
    const btCompoundShape* compound = CompoundOf(body0, body1);
    if (compound->getUpdateRevision() != revision) {
      RemoveChildren();
      CreateChildren(body0, body1);
      revision = compound->getUpdateRevision();
    }
    const int n = children.size();
    if (n == 0) return;
    for (int i = 0; i < n; i++) {
      if (!children[i]) continue;
      if (const MeshContactAlgorithm* mesh = ours[i]) {
        btPersistentManifold* m = mesh->Manifold();
        if (m && m->getNumContacts()) {
          result->setPersistentManifold(m);
          result->refreshContactPoints();
          result->setPersistentManifold(nullptr);
        }
        continue;
      }
      manifolds.resize(0);
      children[i]->getAllContactManifolds(manifolds);
      for (int m = 0; m < manifolds.size(); m++) {
        if (!manifolds[m]->getNumContacts()) continue;
        result->setPersistentManifold(manifolds[m]);
        result->refreshContactPoints();
        result->setPersistentManifold(nullptr);
      }
    }
    manifolds.resize(0);

    const btCollisionShape* otherShape = otherWrap->getCollisionShape();
    const btVector3* otherBounds = treeBounds.Get(otherShape, otherWrap->getWorldTransform());
    const btVector3& otherMin = otherBounds[0];
    const btVector3& otherMax = otherBounds[1];
    const btScalar closest = result->m_closestPointDistanceThreshold;
    const btVector3 extend(closest, closest, closest);
    apart.resize(n);
    for (int i = 0; i < n; i++) {
      const btCollisionShape* childShape = compound->getChildShape(i);
      const btTransform& childTrans = compound->getChildTransform(i);
      btTransform childWorld;
      Product(compoundWrap->getWorldTransform(), childTrans, childWorld);
      // A box's or sphere's bounds are centred on its origin: with the origin inside the tree's
      // bounds both bounds tests below pass, and the child's bounds need not be computed.
      bool meets;
      if (closest >= 0 && CentredBounds(childShape) &&
          Inside(childWorld.getOrigin(), otherBounds)) {
        apart[i] = false;
        meets = true;
      } else {
        btVector3 childMin, childMax;
        childShape->getAabb(childWorld, childMin, childMax);
        apart[i] = !TestAabbAgainstAabb2(childMin, childMax, otherMin, otherMax);
        meets = TestAabbAgainstAabb2(childMin - extend, childMax + extend, otherMin, otherMax);
      }
      if (gCompoundChildShapePairCallback &&
          !gCompoundChildShapePairCallback(otherShape, childShape))
        continue;
      if (!meets) continue;
      btTransform combined;
      const btTransform* preTransform = &childTrans;
      if (compoundWrap->m_preTransform) {
        combined = childTrans * *compoundWrap->m_preTransform;
        preTransform = &combined;
      }
      const btCollisionObjectWrapper childWrap(compoundWrap, childShape,
                                               compoundWrap->getCollisionObject(), childWorld,
                                               *preTransform, -1, i);
      btCollisionAlgorithm* algorithm;
      const bool temporary = closest > 0;
      if (temporary) {
        algorithm = m_dispatcher->findAlgorithm(&childWrap, otherWrap, nullptr,
                                                BT_CLOSEST_POINT_ALGORITHMS);
      } else {
        if (!children[i])
          Keep(i, m_dispatcher->findAlgorithm(&childWrap, otherWrap, sharedManifold,
                                              BT_CONTACT_POINT_ALGORITHMS));
        algorithm = children[i];
      }
      const bool first = result->getBody0Internal() == compoundWrap->getCollisionObject();
      const btCollisionObjectWrapper* saved =
          first ? result->getBody0Wrap() : result->getBody1Wrap();
      if (first) {
        result->setBody0Wrap(&childWrap);
        result->setShapeIdentifiersA(-1, i);
      } else {
        result->setBody1Wrap(&childWrap);
        result->setShapeIdentifiersB(-1, i);
      }
      algorithm->processCollision(&childWrap, otherWrap, info, result);
      if (first) {
        result->setBody0Wrap(saved);
      } else {
        result->setBody1Wrap(saved);
      }
      if (temporary) Free(algorithm);
    }
    for (int i = 0; i < n; i++) {
      if (children[i] && apart[i]) {
        Free(children[i]);
        Keep(i, nullptr);
      }
    }
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& out) override {
    for (int i = 0; i < children.size(); i++) {
      if (children[i]) children[i]->getAllContactManifolds(out);
    }
  }

 private:
  const btCompoundShape* CompoundOf(const btCollisionObjectWrapper* body0,
                                    const btCollisionObjectWrapper* body1) const {
    return static_cast<const btCompoundShape*>((isSwapped ? body1 : body0)->getCollisionShape());
  }
  void CreateChildren(const btCollisionObjectWrapper* body0,
                      const btCollisionObjectWrapper* body1) {
    const btCollisionObjectWrapper* compoundWrap = isSwapped ? body1 : body0;
    const btCollisionObjectWrapper* otherWrap = isSwapped ? body0 : body1;
    const btCompoundShape* compound = CompoundOf(body0, body1);
    children.resize(compound->getNumChildShapes());
    ours.resize(children.size());
    for (int i = 0; i < children.size(); i++) {
      const btCollisionObjectWrapper childWrap(compoundWrap, compound->getChildShape(i),
                                               compoundWrap->getCollisionObject(),
                                               compoundWrap->getWorldTransform(), -1, i);
      Keep(i, m_dispatcher->findAlgorithm(&childWrap, otherWrap, sharedManifold,
                                          BT_CONTACT_POINT_ALGORITHMS));
    }
  }
  void RemoveChildren() {
    for (int i = 0; i < children.size(); i++) {
      if (children[i]) Free(children[i]);
    }
    children.resize(0);
    ours.resize(0);
  }
  // Sets child i's algorithm, noting whether it is ours (whose manifold is known without a call).
  void Keep(int i, btCollisionAlgorithm* a) {
    children[i] = a;
    ours[i] = dynamic_cast<MeshContactAlgorithm*>(a);
  }
  void Free(btCollisionAlgorithm* a) {
    a->~btCollisionAlgorithm();
    m_dispatcher->freeCollisionAlgorithm(a);
  }

  static bool CentredBounds(const btCollisionShape* s) {
    return s->getShapeType() == BOX_SHAPE_PROXYTYPE || s->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  }
  static bool Inside(const btVector3& p, const btVector3* bounds) {
    const Lanes l = Load(p);
    return AllAtMost(Load(bounds[0]), l) && AllAtMost(l, Load(bounds[1]));
  }

  TreeBounds treeBounds;
  btAlignedObjectArray<btCollisionAlgorithm*> children;
  btAlignedObjectArray<const MeshContactAlgorithm*> ours;  // children[i] when it is ours, else null
  btAlignedObjectArray<bool> apart;
  btManifoldArray manifolds;
  bool isSwapped;
  btPersistentManifold* sharedManifold;
  int revision = 0;
};

template <bool Swapped>
struct CreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override {
    // Larger than the dispatcher's pool blocks, which take no bigger size: from the heap, which
    // the dispatcher frees anything outside its pool to.
    void* mem = btAlignedAlloc(sizeof(MeshContactAlgorithm), 16);
    return new (mem) MeshContactAlgorithm(ci, body0, body1, Swapped);
  }
};

// A compound with a bounds tree over its children goes to the kit's own algorithm, which culls
// the children with it; a body's compound has none.
template <bool Swapped>
struct CompoundCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1) override {
    const auto* compound =
        static_cast<const btCompoundShape*>((Swapped ? body1 : body0)->getCollisionShape());
    if (compound->getDynamicAabbTree()) {
      void* mem =
          ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btCompoundCollisionAlgorithm));
      return new (mem) btCompoundCollisionAlgorithm(ci, body0, body1, Swapped);
    }
    void* mem = btAlignedAlloc(sizeof(CompoundMeshAlgorithm), 16);
    return new (mem) CompoundMeshAlgorithm(ci, body0, body1, Swapped);
  }
};

}  // namespace

PkMeshContacts::PkMeshContacts(btCollisionDispatcher& dispatcher)
    : create(new CreateFunc<false>),
      createSwapped(new CreateFunc<true>),
      createCompound(new CompoundCreateFunc<false>),
      createCompoundSwapped(new CompoundCreateFunc<true>) {
  dispatcher.registerCollisionCreateFunc(COMPOUND_SHAPE_PROXYTYPE, TRIANGLE_MESH_SHAPE_PROXYTYPE,
                                         createCompound.get());
  dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, COMPOUND_SHAPE_PROXYTYPE,
                                         createCompoundSwapped.get());
  for (int convex : {int(BOX_SHAPE_PROXYTYPE), int(SPHERE_SHAPE_PROXYTYPE)}) {
    dispatcher.registerCollisionCreateFunc(convex, TRIANGLE_MESH_SHAPE_PROXYTYPE, create.get());
    dispatcher.registerCollisionCreateFunc(TRIANGLE_MESH_SHAPE_PROXYTYPE, convex,
                                           createSwapped.get());
  }
}

PkMeshContacts::~PkMeshContacts() = default;
