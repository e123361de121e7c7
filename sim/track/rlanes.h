// RLanes: a three-component vector held in the four lanes of one SSE register (GCC's vector
// extension), for the track's wheel casts. Each lane does the same IEEE operation a single float
// does, so code written with it gives the results of the DVector3 code it stands for bit for bit,
// as long as it keeps that code's order (RSum3 adds x, y and z as DVector3::Dot does). The
// fourth lane is padding and never read back.
#pragma once

#include "zq/math/dvector3.h"

typedef float RLanes __attribute__((vector_size(16)));

inline RLanes RLanesOf(const DVector3& v) {
  return RLanes{v.x, v.y, v.z, 0};
}
inline RLanes RSplat(float s) {
  return RLanes{s, s, s, s};
}
inline DVector3 RVectorOf(RLanes a) {
  return DVector3(a[0], a[1], a[2]);
}
// (x + y) + z, the order of DVector3::Dot and SquaredLength.
inline float RSum3(RLanes a) {
  return a[0] + a[1] + a[2];
}
// a x b, each component as DVector3::Cross computes it.
inline RLanes RCross(RLanes a, RLanes b) {
  const RLanes ayzx = __builtin_shufflevector(a, a, 1, 2, 0, 3);
  const RLanes azxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
  const RLanes byzx = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  const RLanes bzxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  return ayzx * bzxy - azxy * byzx;
}
