// DAABBPoly: one triangle of a DAABBTree. It points at three vertices inside
// the mesh that owns them (the mesh must outlive the tree) and may carry a
// caller block, allocated with qmalloc, that goes with the triangle.
#pragma once

#include "zq/math/dvector3.h"

class DAABBPoly {
 public:
  DAABBPoly(const DVector3* a, const DVector3* b, const DVector3* c) : v{a, b, c} {}
  // Frees the caller block through qfree.
  ~DAABBPoly();
  DAABBPoly(const DAABBPoly&) = delete;
  DAABBPoly& operator=(const DAABBPoly&) = delete;

  void GetCentroid(DVector3& out) const { out = (*v[0] + *v[1] + *v[2]) * 0.3333333f; }

  DAABBPoly* next = nullptr;  // the next triangle of the same node
  const DVector3* v[3];
  void* data = nullptr;  // caller block, owned
};
