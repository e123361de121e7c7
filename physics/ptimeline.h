// PTimeLine: a line on the track (timing lines, trigger lines) with the
// vertical plane through it; tells whether a car's move crossed it near the
// line.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dplane3.h"
#include "zq/math/dvector3.h"

class PTimeLine {
 public:
  PTimeLine(const DVector3& from, const DVector3& to);
  void Set(const DVector3& from, const DVector3& to);
  // True when the segment a -> b crosses the plane with both points within
  // one line length of both end points.
  bool IsCrossed(const DVector3& a, const DVector3& b) const;

  DVector3 from, to;
  std::unique_ptr<DPlane3> plane;
  float lengthSq = 0;
  qstring name;
};
