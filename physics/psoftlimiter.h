// PSoftLimiter: an easing curve over [0, scale] made of three straight pieces through two knees
// on the unit square; past the range it runs on as the identity. The director camera eases its
// shots with it. Plain value type.
#pragma once

class PSoftLimiter {
 public:
  // Knees (0.3, 0.3) and (0.7, 0.7), scale 5.
  PSoftLimiter();
  // The identity: knees (0.2, 0.2) and (0.7, 0.7), scale unchanged.
  void Reset();
  // Knee x values must rise strictly inside (0, 1).
  void Set(float x1, float y1, float x2, float y2, float scale);
  float Evaluate(float x) const;
  float GetScale() const { return scale; }

 private:
  float x1 = 0.3f, y1 = 0.3f, x2 = 0.7f, y2 = 0.7f;
  float scale = 5;
  float s1 = 1, s2 = 1, s3 = 1, o2 = 0, o3 = 0;
};
