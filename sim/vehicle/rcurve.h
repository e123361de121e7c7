// RCurve: the least 2D curve the car parts need: points (x, y) sorted by x, read from the group
// "curve" of a curve file in the car folder, evaluated by linear interpolation and sampled into
// a lookup table. Owned by the part that loaded it.
#pragma once

#include <memory>
#include <vector>

class PLut;
class QInfo;

class RCurve {
 public:
  static constexpr int kMaxPoints = 1000;

  struct Point {
    float x, y;
  };

  // Reads <prefix>.points and <prefix>.point<i>.x/.y; a count beyond kMaxPoints is cut.
  void Load(const QInfo* info, const char* prefix);
  // Opens carDir/name as an ini file and reads its group "curve". False (curve left empty) when
  // the name is not a relative name inside the folder or the file does not exist.
  bool LoadFile(const char* carDir, const char* name);
  void AddPoint(float x, float y);
  // 0 without points; the end values outside the points; linear in between.
  float GetValue(float x) const;
  // The largest y (the first on ties) and its x; -9999999 for both without points.
  float GetMaxY(float* x) const;
  // A new table of `count` values over [xMin, xMax] sampled from the curve.
  std::unique_ptr<PLut> CreateLut(int count, float xMin, float xMax) const;
  int GetPointCount() const { return static_cast<int>(points.size()); }
  float GetLastX() const { return points.empty() ? 0.0f : points.back().x; }
  float GetFirstX() const { return points.empty() ? 0.0f : points.front().x; }

 private:
  std::vector<Point> points;
};
