// VectorTemplate3<T>: the three-component VectorTemplate, built from x, y, z.
#pragma once

#include "physics/vectortemplate.h"

template <class T>
class VectorTemplate3 : public VectorTemplate<T, 3> {
 public:
  VectorTemplate3() = default;
  VectorTemplate3(T x, T y, T z) {
    this->v[0] = x;
    this->v[1] = y;
    this->v[2] = z;
  }
  VectorTemplate3(const VectorTemplate<T, 3>& o)
      : VectorTemplate<T, 3>(o) {}  // NOLINT: a value conversion
};
