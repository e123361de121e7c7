// DAABBNode: a node of a DAABBTree. A leaf holds a list of triangles (one,
// once built); an inner node holds none and has both children. The box is
// the tight box of the triangles below. Owned by the tree.
#pragma once

#include "zq/math/dbox.h"
#include "zq/model/daabbpoly.h"

class DAABBNode {
 public:
  explicit DAABBNode(DAABBNode* parentNode) : parent(parentNode) {}
  DAABBNode(const DAABBNode&) = delete;
  DAABBNode& operator=(const DAABBNode&) = delete;

  // The box around every vertex of the node's triangles; left as it is when
  // the node holds none.
  void ComputeBox();
  int CountPolys() const;
  // True when the boxes overlap with positive extent on every axis; boxes
  // that only touch do not.
  static bool Overlaps(const DBox& a, const DBox& b) {
    return a.max.x > b.min.x && a.min.x < b.max.x && a.max.z > b.min.z && a.min.z < b.max.z &&
           a.max.y > b.min.y && a.min.y < b.max.y;
  }

  DBox box;
  DAABBNode* parent;
  DAABBNode* left = nullptr;
  DAABBNode* right = nullptr;
  DAABBPoly* polys = nullptr;
};
