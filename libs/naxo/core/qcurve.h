// QCurve: a 2D curve of points (x, y, type) kept sorted by x, with linear
// interpolation between them and persistence in the settings tree. Car and
// track tables (torque, braking, springs, grip) are curves. It owns its point
// array. It lives in core, beside the settings tree it is stored in, so that
// the car library uses it without the window system.
#pragma once

#include "naxo/core/qstring.h"

class QInfo;

class QCurve {
 public:
  struct Point {
    float x = 0;
    float y = 0;
    int type = 0;
  };
  static constexpr int kGrowBy = 50;
  // A count read from a file above this is cut (with a warning).
  static constexpr int kMaxLoadPoints = 10000;

  QCurve();
  ~QCurve();
  QCurve(const QCurve& other);
  QCurve& operator=(const QCurve& other);

  // Room for n points, keeping those there are; false when out of memory.
  bool Reserve(int n);
  void Clear() { count = 0; }
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  Point* GetPoint(int i) const;
  // The index of the first point whose x is greater than x (count when none).
  int FindIndex(float x) const;
  // Inserts after the points of equal x; the index, or -1 out of memory.
  int AddPoint(float x, float y, int type = 0);
  // Ignored when the point would pass a neighbour.
  void SetPoint(int i, float x, float y);
  void RemovePoint(int i);
  void SetPointType(int i, int type);
  int GetPointType(int i) const;
  // 0 without points; the end values outside them; linear in between.
  float GetValue(float x) const;
  // The largest y and the x of the first point that has it (both -9999999
  // without points).
  float GetMaxY(float* x = nullptr) const;
  bool Normalize();
  void Scale(float fx, float fy);
  float GetFirstX() const { return count ? points[0].x : 0.0f; }
  float GetLastX() const { return count ? points[count - 1].x : 0.0f; }

  // The keys "<prefix>.xname" ... "<prefix>.point<i>.type".
  bool Load(const QInfo* info, const char* prefix);
  // Writes the keys, then the settings file.
  bool Save(QInfo* info, const char* prefix) const;

  qstring xName{"X-axis"};
  qstring yName{"Y-axis"};
  int xSteps = 20;
  int ySteps = 20;
  float xMin = 0;
  float yMin = 0;
  float xMax = 100;
  float yMax = 100;

 private:
  Point* points = nullptr;
  int count = 0;
  int capacity = 0;
};
