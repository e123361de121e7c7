// The track's collision: the triangle tree of the wheel rays, the physics collision tree with its
// cache, the static track body, and the ray cast itself.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsystem.h"
#include "physics/pnewtonbody.h"
#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackvrml.h"
#include "zq/math/zqlanes.h"
#include "zq/math/zqmath.h"
#include "zq/model/daabbnode.h"
#include "zq/model/daabbpoly.h"
#include "zq/model/daabbtree.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"

static_assert(sizeof(DVector3) == 3 * sizeof(float), "tree vertices point into float arrays");

namespace {

constexpr float kMinEdgeSq = 0.00001f;
constexpr float kBackFaceOffset = 0.1f;
// Deeper than any tree the track builds (the tree halves its triangles at each level).
constexpr int kMaxDepth = 1024;
constexpr float kQueryPad = 0.001f;
// The fingerprint file beside the cache: what the cached tree was built from.
constexpr char kKeyMagic[4] = {'T', 'K', 'E', 'Y'};
constexpr int kKeyVersion = 2;
// Back faces sit up to kBackFaceOffset beside their front faces, so the bounds of a tree and of
// its geometry differ by that much.
constexpr float kBoundsSlack = kBackFaceOffset + 0.01f;

// One triangle into the tree with its caller block; dropped when the block cannot be had.
void AddTreePoly(DAABBTree* tree, const DVector3* a, const DVector3* b, const DVector3* c,
                 const RTrackVRML::PolyData& block) {
  auto* data = static_cast<RTrackVRML::PolyData*>(qmalloc(sizeof(RTrackVRML::PolyData)));
  if (!data) return;
  *data = block;
  auto* poly = new DAABBPoly(a, b, c);
  poly->data = data;
  tree->AddPoly(poly);
}

void Fnv(std::uint64_t* h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; i++) {
    *h ^= p[i];
    *h *= 1099511628211ull;
  }
}

// The fingerprint file: the geometry's summary and a digest of the cache file written with it.
struct CacheKey {
  std::uint64_t geometry = 0;
  std::uint64_t digest = 0;
  std::int32_t faces = 0;
  float bounds[6] = {};
};

bool ReadKey(const char* path, CacheKey* key) {
  QFile f(path, QFile::READ);
  if (!f.IsOpen()) return false;
  char magic[4];
  std::int32_t version = 0;
  std::uint32_t words[4] = {};
  if (f.Read(magic, 4) != 4 || std::memcmp(magic, kKeyMagic, 4) != 0) return false;
  if (f.ReadInt(&version) != 4 || version != kKeyVersion) return false;
  for (std::uint32_t& w : words)
    if (f.ReadInt(&w) != 4) return false;
  if (f.ReadInt(&key->faces) != 4) return false;
  for (float& b : key->bounds)
    if (f.ReadFloat(&b) != 4) return false;
  key->geometry = (std::uint64_t(words[1]) << 32) | words[0];
  key->digest = (std::uint64_t(words[3]) << 32) | words[2];
  return true;
}

bool WriteKey(const char* path, const CacheKey& key) {
  QFile f(path, QFile::WRITE | QFile::SAFE);
  if (!f.IsOpen()) return false;
  bool ok = f.Write(kKeyMagic, 4) == 4 && f.WriteInt(std::int32_t(kKeyVersion)) == 4 &&
            f.WriteInt(std::uint32_t(key.geometry)) == 4 &&
            f.WriteInt(std::uint32_t(key.geometry >> 32)) == 4 &&
            f.WriteInt(std::uint32_t(key.digest)) == 4 &&
            f.WriteInt(std::uint32_t(key.digest >> 32)) == 4 && f.WriteInt(key.faces) == 4;
  for (float b : key.bounds)
    ok = ok && f.WriteFloat(b) == 4;
  return ok && f.Close();
}

// A digest of a whole file; false when it cannot be read.
bool DigestFile(const char* path, std::uint64_t* digest) {
  QFile f(path, QFile::READ | QFile::MEMORY);
  if (!f.IsOpen()) return false;
  *digest = 14695981039346656037ull;
  char block[16384];
  for (int n; (n = f.Read(block, sizeof block)) > 0;)
    Fnv(digest, block, size_t(n));
  return true;
}

// A plain file or folder, not a link to one.
bool IsPlain(const char* path, bool folder) {
  struct stat st {};
  if (lstat(path, &st) != 0) return false;
  return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

bool Near(float a, float b) {
  return std::fabs(a - b) <= kBoundsSlack + 1e-5f * std::fabs(b);
}

struct TreeBounds {
  DVector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  bool finite = true;
};

void MergeFace(void* user, int vertexCount, const float* v, int) {
  auto* b = static_cast<TreeBounds*>(user);
  for (int i = 0; i < vertexCount; i++, v += 3) {
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) b->finite = false;
    b->min = DVector3(std::min(b->min.x, v[0]), std::min(b->min.y, v[1]), std::min(b->min.z, v[2]));
    b->max = DVector3(std::max(b->max.x, v[0]), std::max(b->max.y, v[1]), std::max(b->max.z, v[2]));
  }
}

// The state of one cast, handed to the tree callback.
struct CastContext {
  DVector3 origin, dir;
  RTrackHit* hit;
  const RSplineRep* splines;
  RSurfaceType* firstSurface;
  bool single;
  bool hitThis;  // the last triangle tested was hit
};

// One-sided ray/triangle test: the ray must run against the normal (B - A) x (C - A). In lanes,
// with the products and sums of the DVector3 form in their order. Forced inline, as RoadHit: as
// calls, their argument passing and spills were a tenth of a wheel's cast.
[[gnu::always_inline]] inline bool Intersect(ZQFloat4 origin, ZQFloat4 dir, const DAABBPoly* poly,
                                             float* t, float* wb, float* wc) {
  const ZQFloat4 a = zqLanes3(*poly->v[0]);
  const ZQFloat4 e1 = zqLanes3(*poly->v[1]) - a, e2 = zqLanes3(*poly->v[2]) - a;
  const ZQFloat4 p = zqCross3(dir, e2);
  const float det = zqSum3(e1 * p);
  if (det < 0.00001f) return false;
  const ZQFloat4 s = origin - a;
  const float u = zqSum3(s * p);
  if (u < 0 || u > det) return false;
  const ZQFloat4 q = zqCross3(s, e1);
  const float v = zqSum3(dir * q);
  if (v < 0 || u + v > det) return false;
  const float inv = 1.0f / det;
  *t = zqSum3(e2 * q) * inv;
  *wb = u * inv;
  *wc = v * inv;
  return true;
}

// The road at (u, v) of a line with the given spans: the left edge, left to right edge, the
// left edge's tangent and the point; the edges all zero when the line has no spans.
struct RoadPoint {
  ZQFloat4 left{}, lateral{}, tangent{}, position{};
};

inline void EvaluateRoad(const RSplineRep::EdgeSpan* spans, float u, float v, RoadPoint* p) {
  ZQFloat4 right{};
  if (spans) RSplineRep::SampleSpans(spans, v, &p->left, &right, &p->tangent);
  p->lateral = right - p->left;
  p->position = p->left + p->lateral * zqSplat(u);
}

// The hit on road triangle k, which the ray crosses at t with (wb, wc) its place on the triangle:
// the road's own (u, v) there, one Newton step onto the edge curves, normal and position. In
// lanes, in the order of the DVector3 arithmetic it stands for.
[[gnu::always_inline]] inline void RoadHit(const RSplineRep* sp, int k, const DVector3& origin,
                                           const DVector3& dir, float t, float wb, float wc,
                                           RTrackHit* hit) {
  const int n = k / 2;
  hit->splineTriangle = k;
  hit->flags |= RTrackHit::FLAG_SPLINE;
  const RSplineLine& l0 = *sp->GetLine(n);
  const RSplineLine& l1 = *sp->GetLine(n + 1);
  float u = 0, v = 0;
  const zqBilinearPatch* patch = sp->GetPatch(n);
  if (patch ? !patch->Inverse(origin.x, origin.z, u, v)
            : !zqInverseBilinear(origin, dir, l0.cp0, l0.cp1, l1.cp0, l1.cp1, u, v)) {
    u = wb;
    v = wc;
    if (k & 1) {
      u = 1 - u;
      v = 1 - v;
    }
  }
  // Both evaluations below are on line n: its spans are looked up once.
  const RSplineRep::EdgeSpan* spans = sp->GetEdgeSpans(n);
  RoadPoint p;
  EvaluateRoad(spans, u, v, &p);
  const float latSq = zqSum3(p.lateral * p.lateral), tanSq = zqSum3(p.tangent * p.tangent);
  if (latSq >= kMinEdgeSq * kMinEdgeSq && tanSq >= kMinEdgeSq * kMinEdgeSq) {
    const ZQFloat4 err = p.position - (zqLanes3(origin) + zqLanes3(dir) * zqSplat(0.5f));
    u -= zqSum3(err * p.lateral) / latSq;
    // The tangent is per metre of track; the step in metres becomes a fraction of the line.
    if (l0.length > 0.00001f) v -= zqSum3(err * p.tangent) / tanSq / l0.length;
    EvaluateRoad(spans, u, v, &p);
  }
  // DVector3::Normalize in lanes.
  ZQFloat4 normal = zqCross3(p.lateral, p.tangent);
  const float normalSq = zqSum3(normal * normal);
  if (normalSq < 0.00001f)
    normal = ZQFloat4{0, 1, 0, 0};
  else
    normal *= zqSplat(static_cast<float>(1.0 / std::sqrt(static_cast<double>(normalSq))));
  hit->normal = zqVector3(normal);
  hit->lateral = zqVector3(p.lateral);
  hit->tangent = zqVector3(p.tangent);
  DVector3 position = zqVector3(p.position);
  if (sp->UsesMeshHits())
    position = (l0.cp0 * (1 - u) + l0.cp1 * u) * (1 - v) + (l1.cp0 * (1 - u) + l1.cp1 * u) * v;
  hit->t = t;
  hit->u = u;
  hit->v = v;
  if (l0.elevation > 0) {
    const float w = 2 * u - 1;
    position.y -= l0.elevation * w * w;
  }
  hit->position = position;
  hit->found = true;
}

bool TriangleRule(DAABBPoly* poly, void* user) {
  auto* ctx = static_cast<CastContext*>(user);
  RTrackHit* hit = ctx->hit;
  const DVector3 &a = *poly->v[0], &b = *poly->v[1], &c = *poly->v[2];
  float t, wb, wc;
  ctx->hitThis = false;
  if (!Intersect(zqLanes3(ctx->origin), zqLanes3(ctx->dir), poly, &t, &wb, &wc)) return true;
  ctx->hitThis = true;
  const auto* data = static_cast<const RTrackVRML::PolyData*>(poly->data);
  if (data->index < 0) {
    hit->material = data->material;
    hit->surface = data->material ? data->surface : ctx->firstSurface;
    if (hit->flags & RTrackHit::FLAG_SPLINE) return false;
    hit->position = ctx->origin + ctx->dir * t;
    DVector3 n;
    n.Cross(b - a, c - a);
    n.Normalize();
    hit->normal = n;
    hit->lastTriangle = poly;
    hit->found = true;
    return true;
  }
  RoadHit(ctx->splines, data->index, ctx->origin, ctx->dir, t, wb, wc, hit);
  if (ctx->single) return false;
  hit->lastTriangle = poly;
  return true;
}

// Visits the leaves below node whose boxes overlap box; the entry node is taken without a test,
// as the tree's own query does.
bool Visit(const DAABBNode* node, const DBox& box, CastContext* ctx) {
  const DAABBNode* stack[kMaxDepth];
  int top = 0;
  stack[top++] = node;
  bool entry = true;
  while (top > 0) {
    const DAABBNode* cur = stack[--top];
    if (!entry && !DAABBNode::Overlaps(cur->box, box)) continue;
    entry = false;
    for (DAABBPoly* p = cur->polys; p; p = p->next)
      if (!TriangleRule(p, ctx)) return false;
    if (top + 2 > kMaxDepth) continue;
    if (cur->right) stack[top++] = cur->right;
    if (cur->left) stack[top++] = cur->left;
  }
  return true;
}

// Visits the first `end` cast nodes like Visit: the entry node without a test; a node whose box
// misses skips its subtree.
bool VisitCastNodes(const RTrackVRML::CastNode* nodes, int end, const DBox& box, CastContext* ctx) {
  for (int i = 0; i < end;) {
    const RTrackVRML::CastNode& n = nodes[i];
    if (i > 0 && !DAABBNode::Overlaps(n.box, box)) {
      i = n.skip;
      continue;
    }
    for (DAABBPoly* p = n.polys; p; p = p->next)
      if (!TriangleRule(p, ctx)) return false;
    i++;
  }
  return true;
}

}  // namespace

void RTrackVRML::BuildCastNodes() {
  castNodes.clear();
  castRoot = collisionTree ? collisionTree->GetRoot() : nullptr;
  if (!castRoot) return;
  // Pre-order, left first; each entry's skip is filled in once its subtree is laid out.
  struct Pending {
    const DAABBNode* node;
    int index;  // castNodes entry of a node whose subtree is done once this is popped
  };
  std::vector<Pending> stack{{castRoot, -1}};
  while (!stack.empty()) {
    const Pending top = stack.back();
    stack.pop_back();
    if (!top.node) {
      castNodes[size_t(top.index)].skip = int(castNodes.size());
      continue;
    }
    const int index = int(castNodes.size());
    castNodes.push_back(CastNode{top.node->box, 0, top.node->polys});
    stack.push_back({nullptr, index});
    if (top.node->right) stack.push_back({top.node->right, -1});
    if (top.node->left) stack.push_back({top.node->left, -1});
  }
}

int RTrackVRML::AddModel(DGeode* model, PNewtonGeom* geom, bool toTree, TreeSummary* summary) {
  int faces = 0;
  if (toTree) {
    const DBox b = model->GetBoundingBox();
    if (b.min.x <= b.max.x) {
      boxMin = DVector3(std::min(boxMin.x, b.min.x), std::min(boxMin.y, b.min.y),
                        std::min(boxMin.z, b.min.z));
      boxMax = DVector3(std::max(boxMax.x, b.max.x), std::max(boxMax.y, b.max.y),
                        std::max(boxMax.z, b.max.z));
    }
  }
  for (int g = 0; g < model->GetGeobCount(); g++) {
    DGeob* geob = model->GetGeob(g);
    if (!geob || !geob->GetVertices() || !geob->GetIndices()) continue;
    const int bursts = geob->GetBurstCount();
    for (int r = 0; r < (bursts > 0 ? bursts : 1); r++) {
      int start = 0, count = geob->GetIndexCount();
      DMaterial* mat = model->GetMaterial(geob->GetMaterialIndex());
      if (bursts > 0) {
        // Only triangle bursts collide; their start and count are stored times three.
        if (geob->GetBurstVPP(r) != 3) continue;
        start = geob->GetBurstStart(r) / 3;
        count = geob->GetBurstLength(r) / 3;
        mat = geob->GetBurstMaterial(geob->GetBurstMaterialIndex(r));
      }
      const DShader* shader = mat ? mat->GetShader() : nullptr;
      if (shader && (shader->flags & DShader::SKY)) continue;
      const bool twoSided = shader && !(shader->flags & (DShader::CULL_BACK | DShader::CULL_FRONT));
      const int attribute = shader ? shader->materialId : 0;
      RSurfaceType* surface = mat ? FindBoundSurface(mat) : nullptr;
      if (start < 0) continue;
      const int end = std::min(start + count, geob->GetIndexCount());
      const float* verts = geob->GetVertices();
      const std::uint16_t* idx = geob->GetIndices();
      for (int i = start; i + 2 < end; i += 3) {
        const int ia = idx[i], ib = idx[i + 1], ic = idx[i + 2];
        const int nv = geob->GetVertexCount();
        if (ia >= nv || ib >= nv || ic >= nv) continue;
        const auto* a = reinterpret_cast<const DVector3*>(verts + 3 * ia);
        const auto* b = reinterpret_cast<const DVector3*>(verts + 3 * ib);
        const auto* c = reinterpret_cast<const DVector3*>(verts + 3 * ic);
        if ((*b - *a).SquaredLength() < kMinEdgeSq || (*c - *b).SquaredLength() < kMinEdgeSq ||
            (*a - *c).SquaredLength() < kMinEdgeSq)
          continue;
        const float face[9] = {a->x, a->y, a->z, b->x, b->y, b->z, c->x, c->y, c->z};
        if (summary) {
          Fnv(&summary->key, face, sizeof face);
          Fnv(&summary->key, &attribute, sizeof attribute);
          Fnv(&summary->key, &twoSided, sizeof twoSided);
          summary->faces += twoSided ? 2 : 1;
          for (const DVector3* p : {a, b, c}) {
            summary->min = DVector3(std::min(summary->min.x, p->x), std::min(summary->min.y, p->y),
                                    std::min(summary->min.z, p->z));
            summary->max = DVector3(std::max(summary->max.x, p->x), std::max(summary->max.y, p->y),
                                    std::max(summary->max.z, p->z));
          }
        }
        if (geom) {
          geom->AddFace(3, face, 12, attribute);
          faces++;
          if (twoSided) {
            DVector3 n;
            n.Cross(*b - *a, *c - *a);
            n.GetNormalized(n);
            const DVector3 o = n * -kBackFaceOffset;
            const float back[9] = {c->x + o.x, c->y + o.y, c->z + o.z, b->x + o.x, b->y + o.y,
                                   b->z + o.z, a->x + o.x, a->y + o.y, a->z + o.z};
            geom->AddFace(3, back, 12, attribute);
            faces++;
          }
        }
        if (toTree) AddTreePoly(collisionTree.get(), a, b, c, PolyData{mat, -1, surface});
      }
    }
  }
  return faces;
}

int RTrackVRML::BuildRayTree(PNewtonGeom* building, bool addGeometry) {
  collisionTree.reset();
  collisionTree = std::make_unique<DAABBTree>();
  // The wheels' hit records name triangles and nodes of the old tree: they must forget them.
  treeGeneration++;
  int faces = 0;
  const RSplineRep& sp = GetSplines();
  for (int k = 0; k < sp.GetTriangleCount(); k++) {
    const RSplineTri* tri = sp.GetTriangle(k);
    AddTreePoly(collisionTree.get(), &tri->v[0], &tri->v[1], &tri->v[2],
                PolyData{nullptr, k, nullptr});
  }
  if (addGeometry) {
    for (int i = 0; i < nodeCount; i++) {
      RTrackNode* node = nodes[i].get();
      if (!node->model) continue;
      if (node->model->GetLODModel(1)) {
        qwarn("* BUG?: RTrackVRML:CreateAABBTree(); LOD model seen in nodes?!");
        continue;
      }
      if (node->flags & (RTrackNode::FLAG_COLLIDE | RTrackNode::FLAG_SURFACE))
        faces += AddModel(node->model.get(), building, true, nullptr);
    }
  }
  collisionTree->Build();
  BuildCastNodes();
  return faces;
}

void RTrackVRML::RebuildRayTree() {
  if (!collisionTree) return;
  QInfo* ini = GetMainIni();
  BuildRayTree(nullptr, ini ? ini->GetBool("dev.add_geometry_to_aabb", true) : true);
}

bool RTrackVRML::CreateAABBTree() {
  boxMin = boxMax = DVector3(0, 0, 0);
  collisionFaceCount = 0;
  collisionFromCache = false;
  qdbg("NT: create coll\n");
  char cacheDir[1024], cachePath[1100], keyPath[1100];
  snprintf(cacheDir, sizeof cacheDir, "%s/cache", GetFolder().cstr());
  QMakeDir(cacheDir);
  // A cache folder that is a link could point anywhere: the tree is then built and not kept.
  const bool cacheUsable = IsPlain(cacheDir, true);
  if (!cacheUsable)
    qwarn("RTrackVRML: '%s' is no plain folder; the collision cache is not used", cacheDir);
  snprintf(cachePath, sizeof cachePath, "%s/trackcollision.bin", cacheDir);
  snprintf(keyPath, sizeof keyPath, "%s/trackcollision.key", cacheDir);

  QInfo* ini = GetMainIni();
  const bool addGeometry = ini ? ini->GetBool("dev.add_geometry_to_aabb", true) : true;
  const bool optimize = ini ? ini->GetBool("dev.optimize_newton_tree", true) : true;

  // What a tree built now would hold; a cache built from anything else is stale.
  TreeSummary summary{14695981039346656037ull, 0, DVector3(1e30f, 1e30f, 1e30f),
                      DVector3(-1e30f, -1e30f, -1e30f)};
  int collideNodes = 0;
  if (addGeometry) {
    for (int i = 0; i < nodeCount; i++) {
      RTrackNode* node = nodes[i].get();
      if (!node->model || node->model->GetLODModel(1)) continue;
      if (!(node->flags & (RTrackNode::FLAG_COLLIDE | RTrackNode::FLAG_SURFACE))) continue;
      collideNodes++;
      AddModel(node->model.get(), nullptr, false, &summary);
    }
    if (collideNodes == 0 && !IsEditor()) {
      // Without anything to stand on the cars would fall forever: refuse the track.
      qerr(
          "None of the track's nodes in geometry.ini have COLLIDE or SURFACE flags; nothing to "
          "collide; cars get stuck in Newton!\nRemedy: set collision/surface flags in "
          "geometry.ini, delete the track's cache dir");
      return false;
    }
  }

  PNewtonWorld* world = physicsWorld ? physicsWorld : PNewtonWorld::GetInstance();
  std::unique_ptr<PNewtonGeom> geom;
  if (world) {
    geom = std::make_unique<PNewtonGeom>(world);
    if (cacheUsable && LoadCachedTree(geom.get(), cachePath, keyPath, summary)) {
      qdbg("NT: Track collision tree loaded from file '%s'.\n", cachePath);
      collisionFromCache = true;
      collisionFaceCount = geom->GetCollision()->GetTreeFaceCount();
    }
    if (!(geom->GetFlags() & PNewtonGeom::FLAG_TREE_FINISHED)) {
      collisionFromCache = false;
      geom->CreateTree();
      qdbg("NT: begin tree build\n");
      geom->BeginTree();
    }
  }
  PNewtonGeom* building = geom && !collisionFromCache ? geom.get() : nullptr;

  collisionFaceCount += BuildRayTree(building, addGeometry);

  if (building) {
    qdbg("NT: end coll build - optimize tree (optionally)\n");
    building->EndTree(optimize);
    qdbg("NT: save tree\n");
    if (cacheUsable) {
      // The key goes only with a tree that was written whole, and names its digest.
      QRemoveFile(keyPath);
      CacheKey stored;
      stored.geometry = summary.key;
      stored.faces = summary.faces;
      const float bounds[6] = {summary.min.x, summary.min.y, summary.min.z,
                               summary.max.x, summary.max.y, summary.max.z};
      std::memcpy(stored.bounds, bounds, sizeof bounds);
      if (building->SaveTree(cachePath) && DigestFile(cachePath, &stored.digest) &&
          !WriteKey(keyPath, stored))
        qwarn("RTrackVRML: can't write '%s'; the collision cache is rebuilt next time", keyPath);
    }
  }
  qdbg("Box (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f) [%s]\n", double(boxMin.x), double(boxMin.y),
       double(boxMin.z), double(boxMax.x), double(boxMax.y), double(boxMax.z), "boxTrack");
  boxMin *= 1.5f;
  boxMax *= 1.5f;
  if (world) {
    world->SetWorldSize(boxMin, boxMax);
    qdbg("NT: create track body\n");
    trackBody = std::make_unique<PNewtonBody>(world, geom.get());
    geom->Destroy();
    geom.reset();
    if (PkBody* body = trackBody->GetKitBody()) {
      body->SetAutoSleep(false);
      body->SetLinearDamping(0);
      const float zero[3] = {0, 0, 0};
      body->SetAngularDamping(zero);
    }
    qdbg("NT: track geom done\n");
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    trackBody->SetMatrix(identity);
  }
  return true;
}

bool RTrackVRML::LoadCachedTree(PNewtonGeom* geom, const char* cachePath, const char* keyPath,
                                const TreeSummary& summary) {
  if (!IsPlain(cachePath, false) || !IsPlain(keyPath, false)) return false;
  CacheKey stored;
  if (!ReadKey(keyPath, &stored) || stored.geometry != summary.key || stored.faces != summary.faces)
    return false;
  std::uint64_t digest = 0;
  if (!DigestFile(cachePath, &digest) || digest != stored.digest) {
    qwarn("RTrackVRML: '%s' does not match its key; rebuilding the collision tree", cachePath);
    return false;
  }
  if (!geom->LoadTree(cachePath) || !geom->GetCollision()) return false;
  // The tree itself must hold what the geometry gives, whatever the key says.
  TreeBounds bounds;
  const PkCollision* tree = geom->GetCollision();
  const int faces = tree->GetTreeFaceCount();
  if (faces == summary.faces && faces > 0) tree->ForEachPolygon(nullptr, MergeFace, &bounds);
  const bool agrees =
      faces == summary.faces &&
      (faces == 0 ||
       (bounds.finite && Near(bounds.min.x, summary.min.x) && Near(bounds.min.y, summary.min.y) &&
        Near(bounds.min.z, summary.min.z) && Near(bounds.max.x, summary.max.x) &&
        Near(bounds.max.y, summary.max.y) && Near(bounds.max.z, summary.max.z)));
  if (!agrees) {
    qwarn(
        "RTrackVRML: '%s' does not hold the track's geometry (%d faces, expected %d); "
        "rebuilding the collision tree",
        cachePath, faces, summary.faces);
    geom->CreateTree();
    return false;
  }
  return true;
}

void RTrackVRML::RayCast(const DVector3& origin, const DVector3& dir, RTrackHit* hit) {
  RSurfaceType* first = GetSurfaceTypeCount() > 0 ? GetSurfaceType(0) : nullptr;
  hit->found = false;
  if (hit->treeGeneration != treeGeneration) {
    hit->lastTriangle = nullptr;
    hit->startNode = nullptr;
    hit->treeGeneration = treeGeneration;
  }
  if (collisionTree && !(GetDebugFlags() & DBG_NO_AABB_TREE)) {
    DAABBPoly* last = hit->lastTriangle;
    const auto* data = last ? static_cast<const PolyData*>(last->data) : nullptr;
    bool done = false;
    if (data && data->index >= 0 && hit->material) {
      // The wheels' usual case: the road triangle of the last cast, with the material the mesh
      // under it named then. A hit on it is the whole answer (as the rule alone finds it).
      float t, wb, wc;
      if (Intersect(zqLanes3(origin), zqLanes3(dir), last, &t, &wb, &wc)) {
        RoadHit(&GetSplines(), data->index, origin, dir, t, wb, wc, hit);
        done = true;
      } else {
        hit->material = nullptr;
        hit->surface = first;
      }
      last = nullptr;
    }
    CastContext ctx{origin, dir, hit, &GetSplines(), first, true, false};
    if (last && !done) {
      const bool hadMaterial = hit->material != nullptr;
      TriangleRule(last, &ctx);
      if (ctx.hitThis) {
        done = data->index < 0 || hadMaterial;
      } else {
        hit->material = nullptr;
        hit->surface = first;
      }
    }
    if (!done) {
      ctx.single = false;
      hit->position = origin + dir;
      hit->flags &= ~RTrackHit::FLAG_SPLINE;
      const DVector3 end = origin + dir;
      // A vertical ray's box has no width; padded a little, a ray exactly on a row of vertices
      // (every straight along an axis has them) still reaches the triangles on both sides.
      const DVector3 pad(kQueryPad, kQueryPad, kQueryPad);
      const DBox box(DVector3(std::min(origin.x, end.x), std::min(origin.y, end.y),
                              std::min(origin.z, end.z)) -
                         pad,
                     DVector3(std::max(origin.x, end.x), std::max(origin.y, end.y),
                              std::max(origin.z, end.z)) +
                         pad);
      const DAABBNode* start = hit->startNode ? hit->startNode : collisionTree->GetRoot();
      if (start && start == castRoot && !castNodes.empty())
        VisitCastNodes(castNodes.data(), int(castNodes.size()), box, &ctx);
      else if (start)
        Visit(start, box, &ctx);
    }
  }
  if (!hit->surface) {
    hit->distance = 1;
    hit->surface = first;
  }
}
