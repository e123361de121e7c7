/*
 * Fits a node's box to its linked triangles and counts them, which SplitNode uses to place the cut
 * and to stop at leaves.
 */
#include "zq/model/daabbnode.h"

#include <cmath>

void DAABBNode::ComputeBox() {
  if (!polys) return;
  // Starts inside out, so the first vertex within these bounds sets both corners.
  DVector3 mn(99999, 99999, 99999), mx(-99999, -99999, -99999);
  for (const DAABBPoly* p = polys; p; p = p->next) {
    for (const DVector3* v : p->v) {
      mn.x = std::fmin(mn.x, v->x);
      mn.y = std::fmin(mn.y, v->y);
      mn.z = std::fmin(mn.z, v->z);
      mx.x = std::fmax(mx.x, v->x);
      mx.y = std::fmax(mx.y, v->y);
      mx.z = std::fmax(mx.z, v->z);
    }
  }
  box.Set(mn, mx);
}

int DAABBNode::CountPolys() const {
  int n = 0;
  for (const DAABBPoly* p = polys; p; p = p->next)
    n++;
  return n;
}
