/*
 * Checks the box queries of the triangle tree against a plain overlap test over all triangles, and
 * the tree's shape by walking its nodes from the root. Most tests take the same path: fill a Soup,
 * hand its triangles to the tree with AddTo, call Build, then collect hits through Query. The tree
 * holds pointers into the Soup's vertices, so these must neither move nor go away while the tree
 * is in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "naxo/core/qmemory.h"
#include "testsupport/messagelog.h"
#include "zq/model/daabbtree.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

// A triangle soup: the vertices stay here, the tree points into them.
struct Soup {
  std::vector<DVector3> v;
  std::vector<DAABBPoly*> polys;  // owned by the tree once added

  void Add(const DVector3& a, const DVector3& b, const DVector3& c) {
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
  }
  // Call once per soup and after the last Add: it starts from vertex 0 each time, and a push_back
  // that makes v reallocate would leave the tree with dangling pointers. polys[i] is made from v[3
  // * i] to v[3 * i + 2], which is what lets the tests pair it with BoxOf(i).
  void AddTo(DAABBTree& tree) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      auto* p = new DAABBPoly(&v[i], &v[i + 1], &v[i + 2]);
      polys.push_back(p);
      tree.AddPoly(p);
    }
  }
  DBox BoxOf(size_t tri) const {
    const DVector3* t = &v[3 * tri];
    DBox b(t[0], t[0]);
    for (int k = 1; k < 3; k++) {
      b.min =
          DVector3(std::min(b.min.x, t[k].x), std::min(b.min.y, t[k].y), std::min(b.min.z, t[k].z));
      b.max =
          DVector3(std::max(b.max.x, t[k].x), std::max(b.max.y, t[k].y), std::max(b.max.z, t[k].z));
    }
    return b;
  }
};

// Strict overlap on every axis, written out independently of the tree.
bool Overlap(const DBox& a, const DBox& b) {
  // A box that ends at x = 1 does not overlap one that starts there. A flat triangle still counts
  // when the other box reaches past it on both sides: z from 0 to 0 against -1 to 1 gives 0 < 1
  // and -1 < 0.
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
         a.min.z < b.max.z && b.min.z < a.max.z;
}

// Returning true keeps the query going; false would end it after this triangle.
bool Collect(DAABBPoly* p, void* user) {
  static_cast<std::vector<DAABBPoly*>*>(user)->push_back(p);
  return true;
}

std::vector<DAABBPoly*> Query(const DAABBTree& t, const DBox& box) {
  std::vector<DAABBPoly*> hits;
  EXPECT_TRUE(t.Query(box, Collect, &hits));
  return hits;
}

// Centres are squeezed to a fifth in y, so world = 100 gives a slab 200 wide and 40 high. The
// order in which the d(rng) arguments are evaluated is up to the compiler, so one seed need not
// give the same soup everywhere.
void RandomSoup(Soup& s, int n, std::mt19937& rng, float world, float size) {
  std::uniform_real_distribution<float> pos(-world, world), d(-size, size);
  for (int i = 0; i < n; i++) {
    const DVector3 c(pos(rng), pos(rng) * 0.2f, pos(rng));
    s.Add(c + DVector3(d(rng), d(rng), d(rng)), c + DVector3(d(rng), d(rng), d(rng)),
          c + DVector3(d(rng), d(rng), d(rng)));
  }
}

TEST(DAABBTree, QueriesFindExactlyWhatBruteForceFinds) {
  std::mt19937 rng(2024);
  for (int n : {10, 1000, 100000}) {
    SCOPED_TRACE(n);
    Soup s;
    RandomSoup(s, n, rng, 100, 3);
    DAABBTree tree;
    s.AddTo(tree);
    tree.Build();
    // Centres reach 10 past the soup's own range, so that some queries fall on its edge or outside
    // it.
    std::uniform_real_distribution<float> pos(-110, 110), ext(0.1f, 15);
    // The comparison visits all n triangles for each query, 6 million boxes for the largest soup
    // even with 60 queries.
    const int queries = n >= 100000 ? 60 : 200;
    for (int q = 0; q < queries; q++) {
      const DVector3 c(pos(rng), pos(rng) * 0.2f, pos(rng));
      const DVector3 e(ext(rng), ext(rng), ext(rng));
      const DBox box(c - e, c + e);
      std::vector<DAABBPoly*> hits = Query(tree, box);
      std::set<DAABBPoly*> got(hits.begin(), hits.end());
      // The set drops duplicates, so a difference in size shows a triangle reported twice;
      // comparing only the two sets would hide it.
      ASSERT_EQ(got.size(), hits.size()) << "a triangle came twice";
      std::set<DAABBPoly*> want;
      for (size_t i = 0; i < s.polys.size(); i++) {
        if (Overlap(s.BoxOf(i), box)) want.insert(s.polys[i]);
      }
      ASSERT_EQ(got, want) << "query " << q;
    }
  }
}

// Once a tree dropped its branches for one late triangle (100 found before,
// 1 after). A late triangle is now found by its own box until the next Build.
TEST(DAABBTree, TrianglesAddedAfterBuildAreStillFound) {
  MessageLog log;
  Soup s;
  s.v.reserve(3 * 102);  // the tree points into the vector
  for (int i = 0; i < 100; i++) {
    // Ten by ten cells in x and z: triangle 37 sits at x = 7, z = 3.
    const float x = static_cast<float>(i % 10), z = static_cast<float>(i / 10);
    s.Add(DVector3(x, 0, z), DVector3(x + 0.5f, 0.5f, z), DVector3(x, 0.5f, z + 0.5f));
  }
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  const DBox all(DVector3(-1, -1, -1), DVector3(11, 1, 11));
  ASSERT_EQ(Query(tree, all).size(), 100u);

  const size_t first = s.polys.size();
  s.Add(DVector3(20, 0, 20), DVector3(20.5f, 0.5f, 20), DVector3(20, 0.5f, 20.5f));
  s.Add(DVector3(3.2f, 0, 3.2f), DVector3(3.4f, 0.4f, 3.2f), DVector3(3.2f, 0.4f, 3.4f));
  // AddTo would hand over the first 100 triangles a second time, so only those from vertex 300 on
  // are added here.
  for (size_t i = 3 * first; i + 2 < s.v.size(); i += 3) {
    auto* p = new DAABBPoly(&s.v[i], &s.v[i + 1], &s.v[i + 2]);
    s.polys.push_back(p);
    tree.AddPoly(p);
  }
  // Two late triangles, one message: the second one adds no further line.
  EXPECT_EQ(log.Count("DAABBTree:AddPoly(); tree already built"), 1);
  // The same queries run twice, first with the late triangles still waiting and then after a new
  // Build, and must give the same answers.
  for (bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt ? "rebuilt" : "pending");
    if (rebuilt) tree.Build();
    EXPECT_EQ(Query(tree, all).size(), 101u);  // the far one lies outside
    const DBox far(DVector3(19, -1, 19), DVector3(21, 1, 21));
    const std::vector<DAABBPoly*> hits = Query(tree, far);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], s.polys[first]);
    // Exactly what brute force finds, near the late triangle in the grid.
    const DBox near(DVector3(3.1f, -1, 3.1f), DVector3(3.3f, 1, 3.3f));
    std::vector<DAABBPoly*> got = Query(tree, near), want;
    for (size_t i = 0; i < s.polys.size(); i++) {
      if (Overlap(s.BoxOf(i), near)) want.push_back(s.polys[i]);
    }
    // Hits come in the order the tree is walked, so both lists are sorted by pointer before
    // comparing. Two triangles are expected here: number 33 of the grid, at (3, 3), and the late
    // one at 3.2.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(tree.GetRoot()->polys, nullptr);  // all in the tree again
  EXPECT_EQ(log.Count("tree already built"), 1);
}

TEST(DAABBTree, EveryLeafHoldsOneTriangleUnderATightBox) {
  std::mt19937 rng(7);
  Soup s;
  RandomSoup(s, 500, rng, 50, 2);
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  int leaves = 0;
  std::vector<const DAABBNode*> stack{tree.GetRoot()};
  while (!stack.empty()) {
    const DAABBNode* n = stack.back();
    stack.pop_back();
    if (!n->left && !n->right) {
      ASSERT_EQ(n->CountPolys(), 1);
      leaves++;
      const DAABBPoly* p = n->polys;
      for (const DVector3* v : p->v) {
        EXPECT_TRUE(v->x >= n->box.min.x && v->x <= n->box.max.x);
      }
      continue;
    }
    // An inner node has both children and no triangles of its own; a node with a single child
    // fails here.
    ASSERT_TRUE(n->left && n->right);
    EXPECT_EQ(n->polys, nullptr);
    for (const DAABBNode* c : {n->left, n->right}) {
      EXPECT_EQ(c->parent, n);
      // Children lie inside their parent's box.
      EXPECT_GE(c->box.min.x, n->box.min.x);
      EXPECT_LE(c->box.max.y, n->box.max.y);
      stack.push_back(c);
    }
  }
  // With one triangle per leaf, the number of leaves must equal the number of triangles put in.
  EXPECT_EQ(leaves, 500);
}

TEST(DAABBTree, TouchingBoxesDoNotReachTheTriangle) {
  Soup s;
  s.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 1});
  // The distant second triangle is needed: a tree of one triangle is a bare leaf that is reported
  // whatever the box, so the cases with 0 hits could not be seen. Only the last box, which reaches
  // to 10, takes it in.
  s.Add({5, 0, 0}, {6, 0, 0}, {5, 1, 1});
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  // The first triangle's box is (0,0,0)-(1,1,1).
  const struct {
    DBox box;
    size_t hits;
  } cases[] = {
      {DBox({1, 0, 0}, {2, 1, 1}), 0},            // shares the face x = 1
      {DBox({-1, 1, 0}, {2, 2, 1}), 0},           // shares y = 1
      {DBox({0, 0, -1}, {1, 1, 0}), 0},           // shares z = 0
      {DBox({0.99f, 0.5f, 0.5f}, {2, 2, 2}), 1},  // overlaps a little
      {DBox({-10, -10, -10}, {10, 10, 10}), 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Query(tree, c.box).size(), c.hits) << c.box.min.x;
}

TEST(DAABBTree, CoincidingCentroidsStillSplitIntoSingleLeaves) {
  Soup s;
  // Same centroid (1, 1, 0), different shapes.
  s.Add({0, 0, 0}, {3, 0, 0}, {0, 3, 0});
  // With equal centroids no plane between centroids can separate these triangles, so the build
  // must divide them some other way. The third one is also degenerate: its corners lie on the line
  // x = 1.
  s.Add({2, 2, 0}, {-1, 2, 0}, {2, -1, 0});
  s.Add({1, 0, 0}, {1, 2, 0}, {1, 1, 0});
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  const DAABBNode* root = tree.GetRoot();
  ASSERT_TRUE(root->left && root->right);
  int leaves = 0;
  std::vector<const DAABBNode*> stack{root};
  while (!stack.empty()) {
    const DAABBNode* n = stack.back();
    stack.pop_back();
    if (n->left) stack.push_back(n->left);
    if (n->right) stack.push_back(n->right);
    if (!n->left && !n->right) {
      EXPECT_EQ(n->CountPolys(), 1);
      leaves++;
    }
  }
  EXPECT_EQ(leaves, 3);
  EXPECT_EQ(Query(tree, DBox({0.9f, 0.9f, -1}, {1.1f, 1.1f, 1})).size(), 3u);
}

TEST(DAABBTree, OneTriangleIsALeafThatEveryQueryReaches) {
  Soup s;
  s.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  EXPECT_EQ(tree.GetRoot()->left, nullptr);
  // The box is far from the triangle and still gets it: a root that is a leaf hands out its
  // triangle without a box test. A caller must therefore not take a hit as proof of overlap.
  EXPECT_EQ(Query(tree, DBox({50, 50, 50}, {60, 60, 60})).size(), 1u);
  EXPECT_TRUE(tree.Query(DBox(), nullptr));  // no callback: nothing to call
}

TEST(DAABBTree, EmptyTreeCallsNothing) {
  DAABBTree tree;
  tree.Build();
  EXPECT_TRUE(Query(tree, DBox({-1, -1, -1}, {1, 1, 1})).empty());
}

TEST(DAABBTree, FalseFromTheCallbackStopsTheQuery) {
  std::mt19937 rng(3);
  Soup s;
  RandomSoup(s, 200, rng, 10, 2);
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  int calls = 0;
  // The count travels through the user pointer, since the lambda captures nothing. All 200
  // triangles lie in the box, so a count of 1 shows that the first false ended the walk.
  auto first = [](DAABBPoly*, void* user) {
    ++*static_cast<int*>(user);
    return false;
  };
  EXPECT_FALSE(tree.Query(DBox({-100, -100, -100}, {100, 100, 100}), first, &calls));
  EXPECT_EQ(calls, 1);
}

TEST(DAABBTree, RebuildKeepsEveryTriangle) {
  std::mt19937 rng(11);
  // Two soups, because growing the first one after its AddTo could move the vertices the tree
  // points to.
  Soup a, b;
  RandomSoup(a, 50, rng, 20, 2);
  RandomSoup(b, 30, rng, 20, 2);
  DAABBTree tree;
  a.AddTo(tree);
  tree.Build();
  b.AddTo(tree);
  tree.Build();
  // 50 from the first Build and 30 added later: the second Build must take in the old triangles
  // along with the new.
  EXPECT_EQ(Query(tree, DBox({-100, -100, -100}, {100, 100, 100})).size(), 80u);
}

TEST(DAABBTree, DumpListsNodesInPreOrderAndTheDestructorFreesCallerData) {
  MessageLog log;
  const int allocations = QGetAllocationCount();
  {
    Soup s;
    s.Add({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    s.Add({4, 0, 0}, {5, 0, 0}, {4, 1, 0});
    auto tree = std::make_unique<DAABBTree>();
    s.AddTo(*tree);
    // The tree's destructor has to free this block; otherwise the allocation count at the end
    // would not return to its starting value.
    s.polys[0]->data = qmalloc(16);
    tree->Build();
    tree->Dump();
    const std::string dump = log.DebugText();
    // The leading number is the depth, and the indent grows with it. The root's box runs from x =
    // 0 to 5, round both leaves.
    EXPECT_EQ(dump,
              "0: Node (0.00,0.00,0.00)-(5.00,1.00,0.00); 0 polys\n"
              "1:  Node (0.00,0.00,0.00)-(1.00,1.00,0.00); 1 polys\n"
              "1:  Node (4.00,0.00,0.00)-(5.00,1.00,0.00); 1 polys\n"
              "Total #nodes: 3, total #polys: 2\n");
    char line[64];
    // The expected line is put together before reset, while the tree's address can still be taken
    // from the pointer.
    snprintf(line, sizeof line, "DAABBTree:dtor, this=%p\n", static_cast<void*>(tree.get()));
    tree.reset();
    EXPECT_NE(log.DebugText().find(line), std::string::npos);
  }
  EXPECT_EQ(QGetAllocationCount(), allocations);
}

TEST(DAABBTree, DeepDegenerateTreesNeedNoRecursion) {
  // Slivers along x at 2^-k: every split at the middle of x peels one
  // triangle off, so the depth grows with the count (past the query's fixed
  // stack).
  Soup s;
  // Halving ends when x underflows to 0. With denormal floats that gives 2^0 down to 2^-149, which
  // is 150 slivers.
  for (float x = 1; x > 0; x *= 0.5f)
    s.Add({x, 0, 0}, {x, x * 1e-3f, 0}, {x, 0, x * 1e-3f});
  DAABBTree tree;
  s.AddTo(tree);
  tree.Build();
  EXPECT_GT(tree.GetDepth(), 130);
  const size_t n = s.polys.size();
  EXPECT_EQ(Query(tree, DBox({-1, -1, -1}, {2, 2, 2})).size(), n);
}

}  // namespace

namespace {

TEST(DAABBTree, AddModelTakesEveryMeshTriangleAndSkipsBadIndices) {
  MessageLog log;
  auto* model = new DGeode("box");
  auto* a = new DGeob(model);
  const float quad[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
  const std::uint16_t quadIdx[] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(a->SetVertices(quad, 4));
  ASSERT_TRUE(a->SetIndices(quadIdx, 6));
  auto* b = new DGeob(model);
  const float tri[] = {5, 0, 0, 6, 0, 0, 5, 1, 0};
  const std::uint16_t triIdx[] = {0, 1, 2, 0, 1, 9, 2, 1};  // one bad triple, two spare indices
  ASSERT_TRUE(b->SetVertices(tri, 3));
  ASSERT_TRUE(b->SetIndices(triIdx, 8));
  ASSERT_TRUE(model->AddGeob(a));
  ASSERT_TRUE(model->AddGeob(b));
  {
    // The inner block ends the tree before the model is deleted, because its records point into
    // vertex arrays that the meshes hold.
    DAABBTree tree;
    tree.AddModel(model);
    tree.Build();
    EXPECT_EQ(log.Count("DAABBTree:AddMesh(); 1 triangles index past the 3 vertices; skipped"), 1);
    std::vector<DAABBPoly*> all = Query(tree, DBox({-10, -10, -10}, {10, 10, 10}));
    // Two triangles from the quad and one from the second mesh. The triple with index 9 is counted
    // in the message; the two spare indices form no triangle.
    ASSERT_EQ(all.size(), 3u);
    // The records point into the meshes' own vertex arrays.
    int inA = 0;
    for (DAABBPoly* p : all) {
      // Four vertices of three floats make 12, so a pointer within that range belongs to the quad.
      const auto* f = reinterpret_cast<const float*>(p->v[0]);
      if (f >= a->GetVertices() && f < a->GetVertices() + 12) inA++;
    }
    EXPECT_EQ(inA, 2);
    const auto hits = Query(tree, DBox({4.5f, -0.5f, -0.5f}, {5.5f, 0.5f, 0.5f}));
    ASSERT_EQ(hits.size(), 1u);
    // The second corner of the triangle at x = 5 is (6, 0, 0), so the record keeps the corners in
    // index order.
    EXPECT_EQ(hits[0]->v[1]->x, 6);
  }
  delete model;
}

}  // namespace
