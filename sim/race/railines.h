// RAILines: the table an AI driver follows, one RAILine per spline line of the track: the
// line's two end points across the road, where on it the racing line and the overtaking line
// lie, and the speed to drive there. Built from the track's splines, then filled from the car's
// AI file in the track folder ("ai/<car id>.ini", else "ai/default.ini").
#pragma once

#include <memory>

#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RSplineRep;

struct RAILine {
  DVector3 left, right;
  float u_racingline = 0.5f;  // 0 at left, 1 at right
  float u_overtake = 0.5f;
  float velocity = 15.0f;  // m/s
  float splineValue = 0;   // distance of the spline line along the track; not used by the AI
  float width = 0;         // |right - left|
  int flags = 0;

  // The point at lateral position u (0 = left, 1 = right).
  DVector3 PointAt(float u) const { return left + (right - left) * u; }
};

class RAILines {
 public:
  RAILines() = default;
  RAILines(const RAILines&) = delete;
  RAILines& operator=(const RAILines&) = delete;

  void Clear();
  void Free();
  bool Allocate(int n);
  void FromSplines(const RSplineRep& splines);
  // The car's own file, else the default file of the track folder `trackFolder`. A car's own
  // file gives v x s^2 (s the file's and the main ini's scale); the default file scales the
  // fastest line to the car's maximum AI velocity x s. The file is only read, never rewritten.
  bool Load(const char* trackFolder, const RCar* car, const QInfo* mainIni);
  bool Load(const char* trackFolder, const char* carId, unsigned carFlags, float maxVelocity,
            const QInfo* mainIni);
  // Writes the lines to "<trackFolder>/ai/<carId>.ini"; false when it cannot be written.
  bool Save(const char* trackFolder, const char* carId) const;
  void CopyFrom(const RAILines& other);
  void SmoothStartFinish(int n);
  void PaintDebug() const;

  int GetCount() const { return count; }
  RAILine* GetLine(int i) { return &items[i]; }
  const RAILine* GetLine(int i) const { return &items[i]; }
  bool IsLearned() const { return learned != 0; }
  void SetLearned(bool on) { learned = on ? 1 : 0; }

  // The largest target speed over the lines.
  float GetMaxVelocity() const;

 private:
  int count = 0;
  std::unique_ptr<RAILine[]> items;
  int learned = 0;
};
