/*
 * Interpolates a scalar over time with cubic Hermite segments, segment k running from point k to
 * point k + 1. Five parallel arrays hold the points and the tangents and grow together. Adding or
 * removing points, or changing the closed flag or tangent mode, marks the stored tangents dirty;
 * Evaluate and EvaluateSegment rebuild them before use. EvaluateMirrored and EvaluateClamped work
 * out the tangents of one segment instead and leave the object unchanged. FindSegment bisects, so
 * the caller must supply ascending times.
 */
#include "zq/camera/dnonuniformhermitespline.h"

#include <cmath>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

namespace {

// Index i wrapped into 0..n-1 (n > 0).
int Wrap(int i, int n) {
  // The remainder takes the sign of the dividend, so a negative index needs one more n: -1 % 5 is
  // -1, which becomes 4.
  const int r = i % n;
  return r < 0 ? r + n : r;
}

int Clamp(int i, int lo, int hi) {
  return i < lo ? lo : (i > hi ? hi : i);
}

// Returns a larger, zero-filled copy, or null when memory runs out. The old block stays allocated
// so that Grow can back out. Elements are copied as bytes, which suits plain number types.
template <class T>
T* GrowArray(T* old, int oldCount, int newCapacity) {
  T* a = static_cast<T*>(qmalloc(sizeof(T) * static_cast<size_t>(newCapacity)));
  if (!a) return nullptr;
  std::memset(a, 0, sizeof(T) * static_cast<size_t>(newCapacity));
  if (old && oldCount > 0) std::memcpy(a, old, sizeof(T) * static_cast<size_t>(oldCount));
  return a;
}

// qfree counts every call, null included; only real blocks are given back.
void Free(void* block) {
  if (block) qfree(block);
}

}  // namespace

DNonUniformHermiteSpline::DNonUniformHermiteSpline() {
  Grow(4);
}

DNonUniformHermiteSpline::~DNonUniformHermiteSpline() {
  Free(values);
  Free(types);
  Free(tangentOut);
  Free(tangentIn);
  Free(times);
}

// Allocates the new arrays before giving up an old one: on failure the spline keeps its arrays and
// capacity, on success they change together.
bool DNonUniformHermiteSpline::Grow(int newCapacity) {
  // Everything up to the capacity is copied, so that stored but uncounted
  // points survive too.
  const int keep = capacity;
  dfloat* v = GrowArray(values, keep, newCapacity);
  // An allocation runs only if the one before it worked, so a null tm stands for a failure
  // anywhere in the chain.
  int* ty = v ? GrowArray(types, keep, newCapacity) : nullptr;
  dfloat* to = ty ? GrowArray(tangentOut, keep, newCapacity) : nullptr;
  dfloat* ti = to ? GrowArray(tangentIn, keep, newCapacity) : nullptr;
  dfloat* tm = ti ? GrowArray(times, keep, newCapacity) : nullptr;
  if (!tm) {
    // The times array shares the point array's text.
    const char* what = !v ? "point" : !ty ? "type" : !to ? "tangent" : !ti ? "tangentOut" : "point";
    qerr("DNonUniformHermiteSpline: out of memory for %s array (%d pts)\n", what, count);
    Free(v);
    Free(ty);
    Free(to);
    Free(ti);
    return false;
  }
  Free(values);
  Free(types);
  Free(tangentOut);
  Free(tangentIn);
  Free(times);
  values = v;
  types = ty;
  tangentOut = to;
  tangentIn = ti;
  times = tm;
  capacity = newCapacity;
  return true;
}

void DNonUniformHermiteSpline::AddPoint(dfloat time, dfloat value, int index) {
  if (index == -1) index = count;
  if (index < 0) return;
  if (index >= capacity) {
    // The bound keeps index + kGrowStep clear of int overflow. Writing index 4 with room for 4
    // grows the arrays to 54; if Grow fails, the point is dropped.
    if (index > (1 << 30) - kGrowStep || !Grow(index + kGrowStep)) return;
  }
  values[index] = value;
  times[index] = time;
  if (time > maxTime) maxTime = time;
  if (index == count) count++;
  flags |= FLAG_TANGENTS_DIRTY;
}

void DNonUniformHermiteSpline::Clear() {
  count = 0;
  flags |= FLAG_TANGENTS_DIRTY;
}

// The tangents are not moved along with the points; the dirty flag has them rebuilt at the next
// stored-tangent evaluation.
void DNonUniformHermiteSpline::RemovePoint(int i) {
  if (i < 0 || i >= count) return;
  for (int j = i; j + 1 < count; j++) {
    values[j] = values[j + 1];
    times[j] = times[j + 1];
    types[j] = types[j + 1];
  }
  count--;
  flags |= FLAG_TANGENTS_DIRTY;
}

dfloat DNonUniformHermiteSpline::GetValue(int i) const {
  return i >= 0 && i < count ? values[i] : 0;
}
dfloat DNonUniformHermiteSpline::GetTime(int i) const {
  return i >= 0 && i < count ? times[i] : 0;
}
void DNonUniformHermiteSpline::SetType(int i, int type) {
  if (i >= 0 && i < count) types[i] = type;
}
int DNonUniformHermiteSpline::GetType(int i) const {
  return i >= 0 && i < count ? types[i] : 0;
}
dfloat DNonUniformHermiteSpline::GetOutTangent(int i) const {
  return i >= 0 && i < count ? tangentOut[i] : 0;
}
dfloat DNonUniformHermiteSpline::GetInTangent(int i) const {
  return i >= 0 && i < count ? tangentIn[i] : 0;
}

void DNonUniformHermiteSpline::SetClosed(bool closed) {
  if (closed)
    flags |= FLAG_CLOSED;
  else
    flags &= ~FLAG_CLOSED;
  flags |= FLAG_TANGENTS_DIRTY;
}

void DNonUniformHermiteSpline::SetTangentMode(int m) {
  mode = m;
  flags |= FLAG_TANGENTS_DIRTY;
}

// Gives the slopes at the start (out) and end (in) of the segment from cur to next, per whole
// segment rather than per unit of time, because EvaluateWith runs over 0..1.
void DNonUniformHermiteSpline::Tangents(const Point& prev, const Point& cur, const Point& next,
                                        const Point& next2, dfloat& out, dfloat& in) const {
  if (mode == MODE_NON_UNIFORM) {
    // A tangent is the mean of the slopes on both sides of its point, times the segment's
    // duration. For points (0, 0), (1, 2), (3, 4) with cur in the middle, the slopes are 2 and 1
    // and delta is 2, so out is 3. Points sharing a time count as slope 0, which avoids a division
    // by zero.
    const dfloat dPrev = cur.time - prev.time;
    const dfloat delta = next.time - cur.time;
    const dfloat dNext = next2.time - next.time;
    const dfloat slopePrev = dPrev == 0 ? 0 : (cur.value - prev.value) / dPrev;
    const dfloat slopeCur = delta == 0 ? 0 : (next.value - cur.value) / delta;
    const dfloat slopeNext = dNext == 0 ? 0 : (next2.value - next.value) / dNext;
    out = delta * (slopePrev + slopeCur) / 2;
    in = delta * (slopeCur + slopeNext) / 2;
    return;
  }
  const dfloat a = (next.value - prev.value) / 2;
  const dfloat b = (next2.value - cur.value) / 2;
  if (mode == MODE_CLAMPED_UNIFORM) {
    // The tangent is capped by the size of the step that follows its point: values 0, 10, 11 give
    // a = 5.5 but a chord of 1, so out is 1.
    const dfloat chordCur = next.value - cur.value;
    const dfloat chordNext = next2.value - next.value;
    out = std::fabs(a) < std::fabs(chordCur) ? a : chordCur;
    in = std::fabs(b) < std::fabs(chordNext) ? b : chordNext;
    return;
  }
  out = a;
  in = b;
}

void DNonUniformHermiteSpline::ComputeTangents() {
  const bool closed = IsClosed();
  for (int i = 0; i < count; i++) {
    const Point cur = At(i);
    Point next, prev, next2;
    // A closed spline's last point counts as a repeat of its first. With 5 points, point 4 is
    // followed by point 1, its time moved on by maxTime, and point 0 is preceded by point 3, moved
    // back by maxTime.
    if (i + 1 < count)
      next = At(i + 1);
    else if (closed)
      next = {times[Wrap(1, count)] + maxTime, values[Wrap(1, count)]};
    else
      next = cur;
    if (i > 0)
      prev = At(i - 1);
    else if (closed)
      prev = {times[Wrap(count - 2, count)] - maxTime, values[Wrap(count - 2, count)]};
    else
      prev = cur;
    if (i + 2 < count)
      next2 = At(i + 2);
    else if (closed) {
      // Skips the repeated point as well: with 5 points, i = 3 gives j = 1 and i = 4 gives j = 2.
      const int j = Wrap(i + 3 - count, count);
      next2 = {times[j] + maxTime, values[j]};
    } else {
      next2 = next;
    }
    Tangents(prev, cur, next, next2, tangentOut[i], tangentIn[i]);
  }
  flags &= ~FLAG_TANGENTS_DIRTY;
}

// Finds the last point at or before t, or 0 if t precedes them all. For times 0, 1, 3, t = 1 gives
// 1 and t = 9 gives 2; of points sharing a time, the last wins.
int DNonUniformHermiteSpline::FindSegment(dfloat t) const {
  int lo = 0, hi = count;  // first index with time > t lies in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (times[mid] > t)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo > 0 ? lo - 1 : 0;
}

dfloat DNonUniformHermiteSpline::EvaluateWith(int k, dfloat t, dfloat t0, dfloat t1, dfloat* d1,
                                              dfloat* d2) const {
  // No segment follows the last point, so it borrows the duration of the one before, or 1 for a
  // lone point.
  const bool last = k + 1 >= count;
  dfloat duration;
  if (!last)
    duration = times[k + 1] - times[k];
  else
    duration = count > 1 ? times[k] - times[k - 1] : 1;
  // A time before the segment yields its start value; past the end s exceeds 1 and the cubic
  // extrapolates.
  dfloat u = t - times[k];
  if (u < 0) u = 0;
  // Two points at one time would divide by zero; the segment then holds its start.
  const dfloat s = duration == 0 ? 0 : u / duration;
  const dfloat p = values[k];
  const dfloat q = !last ? values[k + 1] : (IsClosed() ? values[0] : values[k]);
  const dfloat s2 = s * s, s3 = s2 * s;
  if (d1) {
    *d1 = (6 * s2 - 6 * s) * p + (3 * s2 - 4 * s + 1) * t0 + (6 * s - 6 * s2) * q +
          (3 * s2 - 2 * s) * t1;
  }
  if (d2) *d2 = (12 * s - 6) * p + (6 * s - 4) * t0 + (6 - 12 * s) * q + (6 * s - 2) * t1;
  return (2 * s3 - 3 * s2 + 1) * p + (s3 - 2 * s2 + s) * t0 + (3 * s2 - 2 * s3) * q +
         (s3 - s2) * t1;
}

namespace {

dfloat Nothing(dfloat* d1, dfloat* d2) {
  if (d1) *d1 = 0;
  if (d2) *d2 = 0;
  return 0;
}

}  // namespace

dfloat DNonUniformHermiteSpline::EvaluateSegment(dfloat t, dfloat* d1, dfloat* d2, int segment) {
  if (count == 0 || t < 0 || segment < 0 || segment >= count) return Nothing(d1, d2);
  // Rebuilding on demand lets a run of edits cost one pass, and is why this method cannot be
  // const.
  if (flags & FLAG_TANGENTS_DIRTY) ComputeTangents();
  return EvaluateWith(segment, t, tangentOut[segment], tangentIn[segment], d1, d2);
}

dfloat DNonUniformHermiteSpline::Evaluate(dfloat t, dfloat* d1, dfloat* d2) {
  if (count == 0 || t < 0) return Nothing(d1, d2);
  return EvaluateSegment(t, d1, d2, FindSegment(t));
}

DNonUniformHermiteSpline::Point DNonUniformHermiteSpline::Neighbour(int idx, Ends ends) const {
  if (idx >= 0 && idx < count) return At(idx);
  if (IsClosed()) return At(Wrap(idx, count));
  if (ends == ENDS_CLAMPED || count == 1) return At(Clamp(idx, 0, count - 1));
  const int end = idx < 0 ? 0 : count - 1;
  // Reflects an inner point through the end point, which carries the end slope on outwards: for
  // points (0, 5) and (1, 7), index -1 becomes (-1, 3). The clamp covers splines too short to have
  // that inner point.
  const int inner = Clamp(idx < 0 ? -idx : 2 * end - idx, 0, count - 1);
  return {2 * times[end] - times[inner], 2 * values[end] - values[inner]};
}

dfloat DNonUniformHermiteSpline::EvaluateOnTheSpot(dfloat t, dfloat* d1, dfloat* d2, int segment,
                                                   Ends ends) const {
  if (count == 0 || t < 0) return Nothing(d1, d2);
  if (segment == -1) segment = FindSegment(t);
  if (segment < 0 || segment >= count) return Nothing(d1, d2);
  dfloat out, in;
  Tangents(Neighbour(segment - 1, ends), At(segment), Neighbour(segment + 1, ends),
           Neighbour(segment + 2, ends), out, in);
  return EvaluateWith(segment, t, out, in, d1, d2);
}

dfloat DNonUniformHermiteSpline::EvaluateMirrored(dfloat t, dfloat* d1, dfloat* d2,
                                                  int segment) const {
  return EvaluateOnTheSpot(t, d1, d2, segment, ENDS_MIRRORED);
}

dfloat DNonUniformHermiteSpline::EvaluateClamped(dfloat t, dfloat* d1, dfloat* d2,
                                                 int segment) const {
  return EvaluateOnTheSpot(t, d1, d2, segment, ENDS_CLAMPED);
}
