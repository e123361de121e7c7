/*
 * Set builds a plane through the line, and IsCrossed looks for a move whose ends lie on opposite
 * sides of it.
 */
#include "physics/ptimeline.h"

PTimeLine::PTimeLine(const DVector3& a, const DVector3& b) {
  Set(a, b);
}

void PTimeLine::Set(const DVector3& a, const DVector3& b) {
  plane.reset();
  from = a;
  to = b;
  const DVector3 mid = (a + b) * 0.5f;
  plane.reset(new DPlane3());
  // The third point lies straight above the midpoint, which makes the plane vertical.
  plane->FromPoints(a, b, mid + DVector3(0, 1, 0));
  lengthSq = (b - a).SquaredLength();
}

bool PTimeLine::IsCrossed(const DVector3& a, const DVector3& b) const {
  if (!plane) return false;
  const bool behindA = plane->Distance(a) < 0;
  const bool behindB = plane->Distance(b) < 0;
  if (behindA == behindB) return false;
  // The plane has no ends, so distance rules out crossings far to the side.
  if ((a - from).SquaredLength() > lengthSq || (b - from).SquaredLength() > lengthSq ||
      (a - to).SquaredLength() > lengthSq || (b - to).SquaredLength() > lengthSq)
    return false;
  return true;
}
