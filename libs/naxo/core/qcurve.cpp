/*
 * Keeps a curve as points in one growable array and reads values from it by linear interpolation.
 * Lookup and insertion both use FindIndex, which expects ascending x; AddPoint inserts in that
 * order and SetPoint refuses moves that would break it. Reserve does the allocating for
 * construction, copying, growth and loading. Load and Save exchange the points and axis settings
 * with a QInfo under keys sharing a prefix.
 */
#include "naxo/core/qcurve.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

QCurve::QCurve() {
  Reserve(kGrowBy);
}

QCurve::~QCurve() {
  delete[] points;
}

QCurve::QCurve(const QCurve& other) {
  *this = other;
}

QCurve& QCurve::operator=(const QCurve& other) {
  if (this == &other) return *this;
  xName = other.xName;
  yName = other.yName;
  xSteps = other.xSteps;
  ySteps = other.ySteps;
  xMin = other.xMin;
  yMin = other.yMin;
  xMax = other.xMax;
  yMax = other.yMax;
  // With count at 0, Reserve carries none of the old points over. If it fails, the curve has no
  // points but already has the other's names and limits.
  count = 0;
  if (Reserve(std::max(other.count, kGrowBy))) {
    std::copy(other.points, other.points + other.count, points);
    count = other.count;
  }
  return *this;
}

bool QCurve::Reserve(int n) {
  n = std::max(n, 1);
  // The new array is obtained before the old one is touched, so a failure leaves points, count and
  // capacity as they were.
  Point* fresh = new (std::nothrow) Point[static_cast<size_t>(n)];
  if (!fresh) {
    qerr("QCurve: out of memory for point array (%d pts)\n", n);
    return false;
  }
  // Reserving fewer than count points drops those at the end.
  count = std::min(count, n);
  if (points) std::copy(points, points + count, fresh);
  delete[] points;
  points = fresh;
  capacity = n;
  return true;
}

QCurve::Point* QCurve::GetPoint(int i) const {
  return i >= 0 && i < count ? &points[i] : nullptr;
}

// Returns the index of the first point beyond x, or count if there is none. With points at 0, 10
// and 20, x = 10 gives 2, so a point added at an existing x lands after it.
int QCurve::FindIndex(float x) const {
  int i = 0;
  while (i < count && points[i].x <= x)
    i++;
  return i;
}

int QCurve::AddPoint(float x, float y, int type) {
  if (count == capacity && !Reserve(capacity + kGrowBy)) return -1;
  const int i = FindIndex(x);
  // Source and destination overlap, so the tail is moved from its end backwards; the check above
  // guarantees the extra slot.
  std::copy_backward(points + i, points + count, points + count + 1);
  points[i] = Point{x, y, type};
  count++;
  return i;
}

void QCurve::SetPoint(int i, float x, float y) {
  if (i < 0 || i >= count) return;
  // Equal x values are allowed; only passing a neighbour is refused, and then y stays unchanged
  // too.
  if (i > 0 && x < points[i - 1].x) return;
  if (i < count - 1 && x > points[i + 1].x) return;
  points[i].x = x;
  points[i].y = y;
}

void QCurve::RemovePoint(int i) {
  if (i < 0 || i >= count) return;
  std::copy(points + i + 1, points + count, points + i);
  count--;
}

void QCurve::SetPointType(int i, int type) {
  if (Point* p = GetPoint(i)) p->type = type;
}

int QCurve::GetPointType(int i) const {
  const Point* p = GetPoint(i);
  return p ? p->type : 0;
}

float QCurve::GetValue(float x) const {
  if (count == 0) return 0;
  const int i = FindIndex(x);
  if (i == 0) return points[0].y;
  if (i == count) return points[count - 1].y;
  const Point& a = points[i - 1];
  const Point& b = points[i];
  // FindIndex stopped where a.x <= x < b.x, so the divisor is above 0. Between (0, 0) and (10,
  // 100), x = 2.5 gives 25. The point types play no part.
  return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

float QCurve::GetMaxY(float* x) const {
  // With no points, this value is returned and also stored in *x. Among equal maxima the first
  // point wins.
  float best = -9999999.0f;
  float bestX = -9999999.0f;
  for (int i = 0; i < count; i++)
    if (points[i].y > best) {
      best = points[i].y;
      bestX = points[i].x;
    }
  if (x) *x = bestX;
  return best;
}

bool QCurve::Normalize() {
  float lo = 99999.0f;
  float hi = -99999.0f;
  for (int i = 0; i < count; i++) {
    lo = std::min(lo, points[i].y);
    hi = std::max(hi, points[i].y);
  }
  // Nearly flat curves are left alone, which avoids dividing by a tiny range; an empty curve also
  // ends here because hi is still below lo. Otherwise heights 2, 4, 6 become 0, 0.5, 1.
  if (hi - lo < 0.1f) return false;
  for (int i = 0; i < count; i++)
    points[i].y = (points[i].y - lo) / (hi - lo);
  return true;
}

void QCurve::Scale(float fx, float fy) {
  for (int i = 0; i < count; i++) {
    points[i].x *= fx;
    points[i].y *= fy;
  }
}

bool QCurve::Load(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return false;
  char key[256];
  // Each call overwrites the shared key buffer, so a returned name must be used before the next
  // call.
  const auto name = [&](const char* field) {
    snprintf(key, sizeof key, "%s.%s", prefix, field);
    return key;
  };
  info->GetString(name("xname"), &xName, "");
  info->GetString(name("yname"), &yName, "");
  xSteps = info->GetInt(name("xsteps"), 0);
  ySteps = info->GetInt(name("ysteps"), 0);
  xMin = info->GetFloat(name("xmin"), 0);
  yMin = info->GetFloat(name("ymin"), 0);
  xMax = info->GetFloat(name("xmax"), 0);
  yMax = info->GetFloat(name("ymax"), 0);
  int n = info->GetInt(name("points"), 0);
  // The count comes from a file: it is neither trusted to be sane nor to fit.
  if (n < 0) n = 0;
  if (n > kMaxLoadPoints) {
    qwarn("QCurve: %d points in '%s' (max=%d); cut", n, prefix, kMaxLoadPoints);
    n = kMaxLoadPoints;
  }
  // Old points are dropped before reserving, and count is set only after the new ones are filled
  // in, so a failed allocation leaves an empty curve.
  count = 0;
  if (!Reserve(n + kGrowBy)) return true;
  for (int i = 0; i < n; i++) {
    Point& p = points[i];
    snprintf(key, sizeof key, "%s.point%d.x", prefix, i);
    p.x = info->GetFloat(key, 0);
    snprintf(key, sizeof key, "%s.point%d.y", prefix, i);
    p.y = info->GetFloat(key, 0);
    snprintf(key, sizeof key, "%s.point%d.type", prefix, i);
    p.type = info->GetInt(key, 0);
  }
  count = n;
  return true;
}

bool QCurve::Save(QInfo* info, const char* prefix) const {
  if (!info || !prefix) return false;
  char key[256];
  const auto name = [&](const char* field) {
    snprintf(key, sizeof key, "%s.%s", prefix, field);
    return key;
  };
  info->SetString(name("xname"), xName);
  info->SetString(name("yname"), yName);
  info->SetInt(name("xsteps"), xSteps);
  info->SetInt(name("ysteps"), ySteps);
  info->SetFloat(name("xmin"), xMin);
  info->SetFloat(name("ymin"), yMin);
  info->SetFloat(name("xmax"), xMax);
  info->SetFloat(name("ymax"), yMax);
  // Load reads only this many points, so higher-numbered point keys from an earlier, longer save
  // are ignored.
  info->SetInt(name("points"), count);
  for (int i = 0; i < count; i++) {
    snprintf(key, sizeof key, "%s.point%d.x", prefix, i);
    info->SetFloat(key, points[i].x);
    snprintf(key, sizeof key, "%s.point%d.y", prefix, i);
    info->SetFloat(key, points[i].y);
    // Every type is written, 1 as well, so that loading gives back what was saved.
    snprintf(key, sizeof key, "%s.point%d.type", prefix, i);
    info->SetInt(key, points[i].type);
  }
  return info->Write();
}
