// PPID: a controller whose output is its own state, moving toward the set
// point; with only P set it is a first-order smoother that closes the
// fraction P of the gap per call.
#pragma once

class PPID {
 public:
  void Set(float p, float i, float d);
  void Update(float setPoint, float dt);

  float P = 1, I = 0, D = 0;
  float error = 0, prevError = 0, output = 0, integral = 0;
};
