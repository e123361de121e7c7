/*
 * Holds a curve as points in ascending x and reads values off it by straight lines between
 * neighbours. Load and LoadFile replace the points, AddPoint keeps them in order, and GetValue and
 * CreateLut depend on that order.
 */
#include "sim/vehicle/rcurve.h"

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/plut.h"

void RCurve::Load(const QInfo* info, const char* prefix) {
  points.clear();
  char path[256];
  std::snprintf(path, sizeof path, "%s.points", prefix);
  int n = info->GetInt(path, 0);
  if (n > kMaxPoints) {
    qwarn("RCurve: %d points in '%s' (max=%d); cut", n, prefix, kMaxPoints);
    n = kMaxPoints;
  }
  for (int i = 0; i < n; i++) {
    std::snprintf(path, sizeof path, "%s.point%d.x", prefix, i);
    const float x = info->GetFloat(path, 0);
    std::snprintf(path, sizeof path, "%s.point%d.y", prefix, i);
    AddPoint(x, info->GetFloat(path, 0));
  }
}

// The old points go first, so after a false return the curve is empty and GetValue gives 0.
bool RCurve::LoadFile(const char* carDir, const char* name) {
  points.clear();
  if (!name || !*name) return false;
  // The name comes from car.ini: it stays inside the car folder.
  if (!QIsPathInside(name)) {
    qwarn("RCurve: curve file name '%s' leaves the car folder; ignored", name);
    return false;
  }
  char path[512];
  std::snprintf(path, sizeof path, "%s/%s", carDir ? carDir : ".", name);
  if (!QFileExists(path)) {
    qwarn("RCurve: can't find curve file '%s'", path);
    return false;
  }
  QInfo ini(path, QInfo::QUIET);
  Load(&ini, "curve");
  return true;
}

void RCurve::AddPoint(float x, float y) {
  size_t i = points.size();
  // Searching from the back puts a point after those with the same x, so points sharing an x keep
  // the order they were added in.
  while (i > 0 && points[i - 1].x > x)
    i--;
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), Point{x, y});
}

float RCurve::GetValue(float x) const {
  if (points.empty()) return 0;
  if (x <= points.front().x) return points.front().y;
  if (x > points.back().x) return points.back().y;
  for (size_t i = 1; i < points.size(); i++) {
    // The first point beyond x closes the segment: between (0, 0) and (10, 100), x = 2.5 gives 25.
    if (points[i].x > x) {
      const Point& a = points[i - 1];
      const Point& b = points[i];
      const float dx = b.x - a.x;
      return dx > 0 ? a.y + (b.y - a.y) * (x - a.x) / dx : b.y;
    }
  }
  // Reached when x equals the last point's x.
  return points.back().y;
}

float RCurve::GetMaxY(float* x) const {
  if (points.empty()) {
    if (x) *x = -9999999.0f;
    return -9999999.0f;
  }
  size_t best = 0;
  // Among equal maxima the first one wins.
  for (size_t i = 1; i < points.size(); i++)
    if (points[i].y > points[best].y) best = i;
  if (x) *x = points[best].x;
  return points[best].y;
}

std::unique_ptr<PLut> RCurve::CreateLut(int count, float xMin, float xMax) const {
  // Two entries at least, as the step divides by count - 1: five entries over 0 to 8000 are
  // sampled 2000 apart, both ends included.
  if (count < 2) count = 2;
  auto lut = std::make_unique<PLut>(count);
  lut->xMin = xMin;
  lut->xMax = xMax;
  lut->SetRange();
  for (int i = 0; i < lut->count; i++)
    lut->SetValue(i, GetValue(xMin + (xMax - xMin) * static_cast<float>(i) /
                                         static_cast<float>(lut->count - 1)));
  return lut;
}
