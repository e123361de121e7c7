// DAABBTree: a two-way tree of axis-aligned boxes over a soup of triangles,
// built once and then queried with a box: every triangle whose leaf box
// overlaps the query box goes to a callback. The track's ray and collision
// queries use it. The tree owns its nodes and triangle records; the vertices
// stay in the meshes, which must outlive it. Queries do not change the tree
// and take no lock, so several may run at once once it is built.
#pragma once

#include "zq/model/daabbnode.h"

class DGeob;
class DGeode;

class DAABBTree {
 public:
  // Gets each triangle of an overlapped leaf; false stops the whole query.
  // It must not change the tree.
  using QueryCallback = bool (*)(DAABBPoly* poly, void* user);

  DAABBTree();
  ~DAABBTree();
  DAABBTree(const DAABBTree&) = delete;
  DAABBTree& operator=(const DAABBTree&) = delete;

  // Takes the triangle (made with new) onto the front of the root's list; the
  // tree is built later. Added to a built tree, the triangle is still found:
  // queries test it on its own (with a warning at the first such add) until
  // the next Build puts it into the tree.
  void AddPoly(DAABBPoly* poly);
  // One triangle per index triple of the mesh's 16-bit index list, pointing
  // into its vertex array; triples with an index past the vertices are
  // skipped with a warning.
  void AddMesh(const DGeob* mesh);
  // AddMesh for every mesh of the model.
  void AddModel(const DGeode* model);
  // Splits until every leaf holds one triangle. Calling it again rebuilds
  // the tree over every triangle added so far.
  void Build();
  // Hands every triangle of each leaf whose box overlaps box to callback
  // (the root is entered without a test). False when the callback stopped it.
  bool Query(const DBox& box, QueryCallback callback, void* user = nullptr) const;
  void Dump() const;

  const DAABBNode* GetRoot() const { return root; }
  // Levels below the root after Build.
  int GetDepth() const { return depth; }

 private:
  DAABBNode* root;
  int depth = 0;
  bool warnedPending = false;
};
