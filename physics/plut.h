// PLut: a lookup table of count equally spaced values over [xMin, xMax] with
// linear interpolation; the owner sets xMin and xMax, calls SetRange and
// fills the values.
#pragma once

class PLut {
 public:
  explicit PLut(int n);
  ~PLut();
  PLut(const PLut&) = delete;
  PLut& operator=(const PLut&) = delete;

  void SetValue(int i, float v);
  void SetRange();
  float GetValue(float x) const;
  float GetMax() const;
  void Scale(float s);
  // A new table of the slope (owned by the caller), or null without values.
  PLut* CreateDerivate() const;

  int user = 0;
  int count;
  float* values;
  float xMin = 0, xMax = 0, range = 0, invRange = 0;
};
