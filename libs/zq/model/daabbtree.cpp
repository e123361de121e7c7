#include "zq/model/daabbtree.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "naxo/core/qdebug.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

// The tree's depth is not bounded by the data, so every walk keeps its own
// stack instead of recursing.

namespace {

dfloat Axis(const DVector3& v, int axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

void SetAxis(DVector3& v, int axis, dfloat value) {
  if (axis == 0)
    v.x = value;
  else if (axis == 1)
    v.y = value;
  else
    v.z = value;
}

// Splits node into two children by the middle of its longest side (ties to
// the later axis); returns false for a leaf.
bool SplitNode(DAABBNode* node) {
  node->ComputeBox();
  const int k = node->CountPolys();
  if (k < 2) return false;

  const DVector3 ext = node->box.max - node->box.min;
  int axis;
  if (ext.y < ext.x)
    axis = ext.x > ext.z ? 0 : 2;
  else
    axis = ext.y > ext.z ? 1 : 2;
  const dfloat c = (Axis(node->box.min, axis) + Axis(node->box.max, axis)) / 2;

  DAABBNode* kids[2] = {new DAABBNode(node), new DAABBNode(node)};
  kids[0]->box = node->box;
  kids[1]->box = node->box;
  SetAxis(kids[0]->box.max, axis, c);
  SetAxis(kids[1]->box.min, axis, c);

  int counts[2] = {0, 0};
  DAABBPoly* p = node->polys;
  node->polys = nullptr;
  while (p) {
    DAABBPoly* next = p->next;
    DVector3 centroid;
    p->GetCentroid(centroid);
    const int side = Axis(centroid, axis) < c ? 0 : 1;
    p->next = kids[side]->polys;
    kids[side]->polys = p;
    counts[side]++;
    p = next;
  }
  // All on one side (coinciding centroids): halve the list by count.
  for (int side = 0; side < 2; side++) {
    if (counts[side] != k) continue;
    const int keep = (k - 1) / 2 + 1;
    DAABBPoly* last = kids[side]->polys;
    for (int i = 1; i < keep; i++)
      last = last->next;
    kids[1 - side]->polys = last->next;
    last->next = nullptr;
  }
  node->left = kids[0];
  node->right = kids[1];
  return true;
}

// Deletes every node below node (its triangles with them) and clears its
// children. With gather, the triangles move onto node's own list instead.
void DeleteBelow(DAABBNode* node, bool gather) {
  std::vector<DAABBNode*> stack;
  if (node->left) stack.push_back(node->left);
  if (node->right) stack.push_back(node->right);
  node->left = node->right = nullptr;
  while (!stack.empty()) {
    DAABBNode* n = stack.back();
    stack.pop_back();
    if (n->left) stack.push_back(n->left);
    if (n->right) stack.push_back(n->right);
    DAABBPoly* p = n->polys;
    while (p) {
      DAABBPoly* next = p->next;
      if (gather) {
        p->next = node->polys;
        node->polys = p;
      } else {
        delete p;
      }
      p = next;
    }
    delete n;
  }
}

// The tight box of one triangle.
DBox PolyBox(const DAABBPoly* p) {
  DBox b;
  b.min = b.max = *p->v[0];
  for (int i = 1; i < 3; i++) {
    const DVector3& v = *p->v[i];
    b.min = DVector3(std::min(b.min.x, v.x), std::min(b.min.y, v.y), std::min(b.min.z, v.z));
    b.max = DVector3(std::max(b.max.x, v.x), std::max(b.max.y, v.y), std::max(b.max.z, v.z));
  }
  return b;
}

}  // namespace

DAABBTree::DAABBTree() : root(new DAABBNode(nullptr)) {}

DAABBTree::~DAABBTree() {
  qdbg("DAABBTree:dtor, this=%p\n", static_cast<void*>(this));
  DeleteBelow(root, false);
  DAABBPoly* p = root->polys;
  while (p) {
    DAABBPoly* next = p->next;
    delete p;
    p = next;
  }
  delete root;
}

void DAABBTree::AddPoly(DAABBPoly* poly) {
  if (!poly) return;
  poly->next = root->polys;
  root->polys = poly;
  // A built tree keeps its branches: the new triangle waits on the root's
  // list, where queries test it on its own, until the next Build.
  if ((root->left || root->right) && !warnedPending) {
    qwarn("DAABBTree:AddPoly(); tree already built; new triangles are slow to query until Build");
    warnedPending = true;
  }
}

// The triangles point straight into a mesh's packed xyz floats.
static_assert(sizeof(DVector3) == 3 * sizeof(float) && alignof(DVector3) == alignof(float));

void DAABBTree::AddMesh(const DGeob* mesh) {
  if (!mesh || !mesh->GetVertices() || !mesh->GetIndices()) return;
  const auto* v = reinterpret_cast<const DVector3*>(mesh->GetVertices());
  const std::uint16_t* idx = mesh->GetIndices();
  const int vertexCount = mesh->GetVertexCount();
  const int triangles = mesh->GetIndexCount() / 3;
  int skipped = 0;
  for (int t = 0; t < triangles; t++) {
    const int a = idx[3 * t], b = idx[3 * t + 1], c = idx[3 * t + 2];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
      skipped++;
      continue;
    }
    AddPoly(new DAABBPoly(&v[a], &v[b], &v[c]));
  }
  if (skipped > 0) {
    qwarn("DAABBTree:AddMesh(); %d triangles index past the %d vertices; skipped", skipped,
          vertexCount);
  }
}

void DAABBTree::AddModel(const DGeode* model) {
  if (!model) return;
  for (int i = 0; i < model->GetGeobCount(); i++)
    AddMesh(model->GetGeob(i));
}

void DAABBTree::Build() {
  if (root->left || root->right) DeleteBelow(root, true);
  depth = 0;
  warnedPending = false;
  std::vector<std::pair<DAABBNode*, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    const auto [node, d] = stack.back();
    stack.pop_back();
    if (d > depth) depth = d;
    if (!SplitNode(node)) continue;
    stack.emplace_back(node->right, d + 1);
    stack.emplace_back(node->left, d + 1);
  }
}

bool DAABBTree::Query(const DBox& box, QueryCallback callback, void* user) const {
  // Left before right, so at most one pending right child per level: depth + 2
  // entries suffice. Ordinary trees fit the fixed stack and allocate nothing.
  constexpr int kFixed = 128;
  const DAABBNode* fixed[kFixed];
  std::vector<const DAABBNode*> big;
  const DAABBNode** stack = fixed;
  if (depth + 2 > kFixed) {
    big.resize(static_cast<size_t>(depth) + 2);
    stack = big.data();
  }
  int top = 0;
  if (root->left || root->right) {
    // Triangles added after Build hang on the root beside its branches; each
    // is handed over when its own box meets the query box, as its leaf's
    // would. Then the branches, as the walk below enters an inner node.
    for (DAABBPoly* p = root->polys; p; p = p->next) {
      if (!DAABBNode::Overlaps(PolyBox(p), box)) continue;
      if (callback && !callback(p, user)) return false;
    }
    if (root->right && DAABBNode::Overlaps(root->right->box, box)) stack[top++] = root->right;
    if (root->left && DAABBNode::Overlaps(root->left->box, box)) stack[top++] = root->left;
  } else {
    stack[top++] = root;
  }
  while (top > 0) {
    const DAABBNode* node = stack[--top];
    if (node->polys) {
      if (!callback) continue;
      for (DAABBPoly* p = node->polys; p; p = p->next) {
        if (!callback(p, user)) return false;
      }
      continue;
    }
    if (node->right && DAABBNode::Overlaps(node->right->box, box)) stack[top++] = node->right;
    if (node->left && DAABBNode::Overlaps(node->left->box, box)) stack[top++] = node->left;
  }
  return true;
}

void DAABBTree::Dump() const {
  if (!root) return;
  int nodes = 0, polys = 0;
  std::vector<std::pair<const DAABBNode*, int>> stack;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    const auto [node, d] = stack.back();
    stack.pop_back();
    const int n = node->CountPolys();
    nodes++;
    polys += n;
    const DBox& b = node->box;
    qdbg("%d:%*sNode (%.2f,%.2f,%.2f)-(%.2f,%.2f,%.2f); %d polys\n", d, d + 1, " ", double(b.min.x),
         double(b.min.y), double(b.min.z), double(b.max.x), double(b.max.y), double(b.max.z), n);
    if (node->right) stack.emplace_back(node->right, d + 1);
    if (node->left) stack.emplace_back(node->left, d + 1);
  }
  qdbg("Total #nodes: %d, total #polys: %d\n", nodes, polys);
}
