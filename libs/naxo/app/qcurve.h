// QCurve: a 2D curve of points (x, y, type) kept sorted by x, with the axis names,
// step counts and ranges a graph shows it with. Read from an ini group (the rain
// curve of the environment, curve files of the track) and evaluated linearly.
#pragma once

#include <string>
#include <vector>

class QInfo;

class QCurve {
 public:
  struct Point {
    float x, y;
    int type;
  };
  // More points than this in a file are cut, with a warning.
  static constexpr int kMaxLoadPoints = 100000;

  QCurve();

  // Inserted so that x stays sorted; a point with an x already present goes after it.
  void AddPoint(float x, float y, int type = 0);
  // Reads <prefix>.xname, .yname, .xsteps, .ysteps, .xmin, .ymin, .xmax, .ymax, .points and
  // .point<i>.x/.y/.type; the points read replace the old ones.
  void Load(const QInfo* info, const char* prefix);
  // 0 without points; the first point's y at or before the first x, the last's after the
  // last x; else linear between the first point past x and its predecessor.
  float GetValue(float x) const;
  // The largest y (the first on ties) and its x; -9999999 for both without points.
  float GetMaxY(float* x) const;

  // The largest x of the points; 0 without points.
  float GetMaxX() const { return points.empty() ? 0 : points.back().x; }
  int GetPoints() const { return static_cast<int>(points.size()); }
  const Point& GetPoint(int i) const { return points[static_cast<size_t>(i)]; }
  const char* GetXName() const { return xName.c_str(); }
  const char* GetYName() const { return yName.c_str(); }
  int GetXSteps() const { return xSteps; }
  int GetYSteps() const { return ySteps; }
  float GetXMin() const { return xMin; }
  float GetXMax() const { return xMax; }
  float GetYMin() const { return yMin; }
  float GetYMax() const { return yMax; }

 private:
  static constexpr size_t kGrowPoints = 50;

  std::string xName = "X-axis", yName = "Y-axis";
  int xSteps = 20, ySteps = 20;
  float xMin = 0, xMax = 100, yMin = 0, yMax = 100;
  std::vector<Point> points;
};
