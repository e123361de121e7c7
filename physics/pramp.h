// PRamp: maps a value onto 0..1 between min and max (clamped outside).
#pragma once

class PRamp {
 public:
  PRamp(float min, float max);
  void Update(float x);

  float min, max, range;
  float output = 0;
};
