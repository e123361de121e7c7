/*
 * Keeps curve points sorted by x and evaluates them linearly. Load passes each point it reads
 * through AddPoint, so a file may list them in any order; GetValue and GetMaxX rely on that
 * sorting.
 */
#include "naxo/app/qcurve.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

QCurve::QCurve() { points.reserve(kGrowPoints); }

void QCurve::AddPoint(float x, float y, int type) {
  if (points.size() == points.capacity()) points.reserve(points.size() + kGrowPoints);
  // Searches from the end, so points arriving in ascending order are placed after a single
  // comparison.
  size_t i = points.size();
  while (i > 0 && points[i - 1].x > x) i--;
  points.insert(points.begin() + static_cast<std::ptrdiff_t>(i), Point{x, y, type});
}

void QCurve::Load(const QInfo* info, const char* prefix) {
  char path[256];
  char text[256];
  // Every call overwrites the one shared buffer, so a returned key must be used before the next
  // call.
  auto key = [&](const char* name) {
    std::snprintf(path, sizeof path, "%s.%s", prefix, name);
    return path;
  };
  info->GetString(key("xname"), text, "X-axis");
  xName = text;
  info->GetString(key("yname"), text, "Y-axis");
  yName = text;
  xSteps = info->GetInt(key("xsteps"), 20);
  ySteps = info->GetInt(key("ysteps"), 20);
  xMin = info->GetFloat(key("xmin"), 0);
  yMin = info->GetFloat(key("ymin"), 0);
  xMax = info->GetFloat(key("xmax"), 100);
  yMax = info->GetFloat(key("ymax"), 100);
  int n = info->GetInt(key("points"), 0);
  if (n < 0) n = 0;
  if (n > kMaxLoadPoints) {
    qwarn("QCurve:Load(); %d points in '%s' (max=%d); cut", n, prefix, kMaxLoadPoints);
    n = kMaxLoadPoints;
  }
  points.clear();
  for (int i = 0; i < n; i++) {
    std::snprintf(path, sizeof path, "%s.point%d.x", prefix, i);
    const float x = info->GetFloat(path, 0);
    std::snprintf(path, sizeof path, "%s.point%d.y", prefix, i);
    const float y = info->GetFloat(path, 0);
    std::snprintf(path, sizeof path, "%s.point%d.type", prefix, i);
    AddPoint(x, y, info->GetInt(path, 0));
  }
}

float QCurve::GetValue(float x) const {
  if (points.empty()) return 0;
  if (x <= points.front().x) return points.front().y;
  if (x > points.back().x) return points.back().y;
  // Finds the first point past x, so b.x is greater than a.x and the division is valid. For (0, 0)
  // and (10, 20), x = 5 gives 10. Where inner points share an x, the last of them counts.
  size_t i = 1;
  while (i < points.size() && points[i].x <= x) i++;
  if (i == points.size()) return points.back().y;  // x on the last point
  const Point& a = points[i - 1];
  const Point& b = points[i];
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

float QCurve::GetMaxY(float* x) const {
  float bestY = -9999999.0f, bestX = -9999999.0f;
  for (size_t i = 0; i < points.size(); i++) {
    // The first point is taken whatever its y, even one below the starting value.
    if (i == 0 || points[i].y > bestY) {
      bestY = points[i].y;
      bestX = points[i].x;
    }
  }
  if (x) *x = bestX;
  return bestY;
}
