// PDraft: the slipstream of one car: a cone behind it and a short one in
// front, scaled by speed. Other cars read their draft factor from it.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/math/dvector3.h"

class QInfo;

class PDraft {
 public:
  void Load(QInfo* ini, const char* prefix);
  void Update(const DVector3& position, const DVector3& velocity);
  // Slipstream influence 0..1 of this car at p.
  float GetFactor(const DVector3& p) const;
  // Debug drawing of both cones (OpenGL, world coordinates).
  void Paint() const;

  float scaleLonRear = 1, scaleLatRear = 1, scaleLonFront = 1, scaleLatFront = 1;
  DVector3 origin;
  float length = 0;  // the speed, m/s
  DVector3 direction{0, 0, 0};
  DVector3 lateral{0, 0, 0};
  DVector3 up{0, 1, 0};
  qstring name;
};
