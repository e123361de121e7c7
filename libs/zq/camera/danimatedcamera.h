// DAnimatedCamera: a camera path. A sorted list of keyframes (optionally
// looping) saved to and loaded from an ini tree and evaluated through seven
// splines, one per animated quantity. Track cameras and the editor's
// camera-path tool copy the evaluated keyframe into a DCamera of method 4.
// The path owns its keyframes and splines.
#pragma once

#include <memory>
#include <vector>

#include "zq/camera/dcamerakey.h"
#include "zq/camera/dnonuniformhermitespline.h"

class QInfo;

class DAnimatedCamera {
 public:
  enum { FLAG_KEEP_FIRST = 1, FLAG_LOOPING = 2 };
  enum { SPLINE_X, SPLINE_Y, SPLINE_Z, SPLINE_PITCH, SPLINE_YAW, SPLINE_ROLL, SPLINE_FOV };
  static constexpr int kSplineCount = 7;

  // Room for capacity keyframes (none when it is not positive).
  explicit DAnimatedCamera(int capacity);
  ~DAnimatedCamera();
  DAnimatedCamera(const DAnimatedCamera&) = delete;
  DAnimatedCamera& operator=(const DAnimatedCamera&) = delete;

  // FLAG_KEEP_FIRST: the sort leaves keyframe 0 where it is.
  void SetFlags(int f) { flags = f; }
  int GetFlags() const { return flags; }
  // Loops with the given period; nothing turns looping off again.
  void SetLooping(dfloat period);
  bool IsLooping() const { return (flags & FLAG_LOOPING) != 0; }
  dfloat GetLoopPeriod() const { return loopPeriod; }

  int GetKeyFrameCount() const { return count; }
  int GetCapacity() const { return capacity; }
  // Null outside 0..count-1.
  DCameraKey* GetKeyFrame(int i);
  // Index of the keyframe at exactly time t, or -1.
  int FindKeyFrame(dfloat t) const;
  // Replaces the keyframe at the same time or appends, then sorts.
  void SetKeyFrame(const DCameraKey& key);
  void RemoveKeyFrame(int i);
  void Clear();
  void Sort();

  dfloat GetStartTime() const;
  dfloat GetEndTime() const;
  dfloat GetMinTime() const;
  dfloat GetMaxTime() const;
  dfloat TimeDistance(const DCameraKey& a, const DCameraKey& b) const;
  dfloat GetDuration() const;
  bool IsInRange(dfloat t) const;
  // The length of the course the path runs along (a track's length); 0 when it has none.
  void SetLength(dfloat len) { length = len; }
  dfloat GetLength() const { return length; }
  // Whether the path's time range holds the distance d, or holds it a course length on or back
  // (a path across the start line). False without keyframes.
  bool ContainsDistance(dfloat d) const;

  void BuildSplines();
  // Null until the splines are built.
  const DNonUniformHermiteSpline* GetSpline(int which) const;
  // The path at t, measured from the first keyframe. A negative t is taken
  // as 0, so that the path never yields a zero field of view.
  void Evaluate(dfloat t, DCameraKey& out);

  void Save(QInfo* info, const char* prefix) const;
  void Load(QInfo* info, const char* prefix);
  void DbgPrint(const char* name) const;
  void SelfTest();

 private:
  void DeleteSplines();
  void Swap(int i, int j);

  [[maybe_unused]] int reserved = 0;
  int flags = 0;
  std::vector<DCameraKey> keys;
  int count = 0;
  int capacity = 0;
  dfloat loopPeriod = 0;
  dfloat length = 0;
  std::unique_ptr<DNonUniformHermiteSpline> splines[kSplineCount];
};
