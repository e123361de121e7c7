// DNonUniformHermiteSpline: one scalar interpolated over time through points
// that need not be evenly spaced. The library's general curve: camera paths,
// spline-based track surfaces, the racing line and the screen distortion
// grid build on it. Points are expected in ascending time.
#pragma once

#include "zq/math/zqmath.h"

class DNonUniformHermiteSpline {
 public:
  enum { FLAG_CLOSED = 1, FLAG_TANGENTS_DIRTY = 2 };
  // Tangent modes; any value other than the first two is uniform.
  enum { MODE_NON_UNIFORM = 0, MODE_CLAMPED_UNIFORM = 1, MODE_UNIFORM = 2 };
  // Arrays grow this far beyond the index being written.
  static constexpr int kGrowStep = 50;

  // Closed, non-uniform, room for 4 points.
  DNonUniformHermiteSpline();
  ~DNonUniformHermiteSpline();
  DNonUniformHermiteSpline(const DNonUniformHermiteSpline&) = delete;
  DNonUniformHermiteSpline& operator=(const DNonUniformHermiteSpline&) = delete;

  // index -1 appends. Other negative indices are ignored; an index past the
  // count stores the point without counting it.
  void AddPoint(dfloat time, dfloat value, int index = -1);
  void Clear();
  void RemovePoint(int i);
  // 0 outside 0..count-1 (as are the other per-point getters).
  dfloat GetValue(int i) const;
  dfloat GetTime(int i) const;
  void SetType(int i, int type);
  int GetType(int i) const;
  // The stored tangents of segment i, per segment (valid after ComputeTangents).
  dfloat GetOutTangent(int i) const;
  dfloat GetInTangent(int i) const;

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  dfloat GetMaxTime() const { return maxTime; }
  void SetClosed(bool closed);
  bool IsClosed() const { return (flags & FLAG_CLOSED) != 0; }
  void SetTangentMode(int m);
  int GetTangentMode() const { return mode; }

  void ComputeTangents();

  // The value at t; d1 and d2 (either may be null) receive the first and
  // second derivative with respect to the segment parameter. All return 0
  // without points, for t < 0, and for a segment that is not a point index.
  // Given segment, stored tangents.
  dfloat EvaluateSegment(dfloat t, dfloat* d1, dfloat* d2, int segment);
  // Searched segment, stored tangents.
  dfloat Evaluate(dfloat t, dfloat* d1 = nullptr, dfloat* d2 = nullptr);
  // Tangents computed on the spot; segment -1 searches. An open spline
  // mirrors phantom points beyond its ends.
  dfloat EvaluateMirrored(dfloat t, dfloat* d1, dfloat* d2, int segment = -1) const;
  // The same, an open spline repeating its end points.
  dfloat EvaluateClamped(dfloat t, dfloat* d1, dfloat* d2, int segment = -1) const;

 private:
  struct Point {
    dfloat time, value;
  };
  enum Ends { ENDS_MIRRORED, ENDS_CLAMPED };

  bool Grow(int newCapacity);
  int FindSegment(dfloat t) const;
  Point At(int i) const { return {times[i], values[i]}; }
  Point Neighbour(int idx, Ends ends) const;
  void Tangents(const Point& prev, const Point& cur, const Point& next, const Point& next2,
                dfloat& out, dfloat& in) const;
  dfloat EvaluateWith(int k, dfloat t, dfloat t0, dfloat t1, dfloat* d1, dfloat* d2) const;
  dfloat EvaluateOnTheSpot(dfloat t, dfloat* d1, dfloat* d2, int segment, Ends ends) const;

  int flags = FLAG_CLOSED;
  int mode = MODE_NON_UNIFORM;
  int count = 0;
  int capacity = 0;
  dfloat* values = nullptr;
  int* types = nullptr;
  dfloat* tangentOut = nullptr;
  dfloat* tangentIn = nullptr;
  dfloat* times = nullptr;
  dfloat maxTime = 0;
};
