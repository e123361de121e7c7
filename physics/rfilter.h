// RFilter: a first-order value follower stepped every millisecond; the car
// owns one.
#pragma once

class RFilter {
 public:
  RFilter() { SetDamping(1); }
  void SetDamping(float d);
  void Update(float x) { value += (x - value) * inverse * 0.001f; }
  void Reset() {}

  int enabled = 1;
  float value = 0;
  float damping = 1;
  float inverse = 1;
};
