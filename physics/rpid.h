// RPID: the car's PD controller (hover mode). The output pushes toward the
// target and its derivative term damps the approach; the integral gain is
// kept but not used.
#pragma once

class QInfo;

class RPID {
 public:
  void Set(float p, float i, float d);
  void Load(QInfo* ini, const char* prefix);
  // error = target - measured value; dt in seconds.
  void Update(float err, float dt);
  float GetOutput() const { return derivative * D + error * P; }

  float P = 1, I = 0, D = 0;
  float error = 0, derivative = 0;
};
