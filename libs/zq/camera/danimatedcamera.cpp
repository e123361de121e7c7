/*
 * Moves a camera along keyframes, with one Hermite spline over time for each of position, angles
 * and field of view. The first count slots of a fixed array hold the keys in path order, which
 * Sort restores after a change. The splines are a cache: changing the keys through these methods
 * drops them and the next Evaluate builds them again. On a looping path the order runs around the
 * loop, so the first key can have a later time than the last. SetLooping neither sorts nor drops
 * the splines, so it belongs before the keys are added.
 */
#include "zq/camera/danimatedcamera.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

namespace {

// "prefix.keyframeN.field" (or "prefix.count" without a field), whatever the
// prefix's length.
std::string Key(const char* prefix, int index, const char* field) {
  // A std::string must not be built from a null pointer. Only the tail goes through the fixed
  // buffer, so a long prefix is not cut.
  if (!prefix) prefix = "";
  char tail[64];
  if (field)
    snprintf(tail, sizeof tail, ".keyframe%d.%s", index, field);
  else
    snprintf(tail, sizeof tail, ".count");
  return std::string(prefix) + tail;
}

}  // namespace

// A negative capacity counts as 0. The array gets its full size here, and the methods below only
// move count within it.
DAnimatedCamera::DAnimatedCamera(int capacityIn) : capacity(capacityIn > 0 ? capacityIn : 0) {
  keys.resize(static_cast<size_t>(capacity));
}

DAnimatedCamera::~DAnimatedCamera() = default;

void DAnimatedCamera::SetLooping(dfloat period) {
  flags |= FLAG_LOOPING;
  loopPeriod = period;
}

// The index follows path order, so after a sort the same pointer may show another key. Editing a
// key through it leaves order and splines as they were until Sort runs.
DCameraKey* DAnimatedCamera::GetKeyFrame(int i) {
  if (i < 0 || i >= count) return nullptr;
  return &keys[static_cast<size_t>(i)];
}

// Compares times exactly: a time that differs in its last bit is a different keyframe.
int DAnimatedCamera::FindKeyFrame(dfloat t) const {
  for (int i = 0; i < count; i++) {
    if (keys[static_cast<size_t>(i)].t == t) return i;
  }
  return -1;
}

void DAnimatedCamera::DeleteSplines() {
  for (auto& s : splines)
    s.reset();
}

// A key with an existing time replaces the old one, which works even when the array is full; only
// a new time needs a free slot.
void DAnimatedCamera::SetKeyFrame(const DCameraKey& key) {
  DeleteSplines();
  const int i = FindKeyFrame(key.t);
  if (i >= 0) {
    keys[static_cast<size_t>(i)] = key;
  } else {
    if (count >= capacity) {
      qwarn("DAnimatedCamera:SetKeyFrame() out of keyframe space");
      return;
    }
    keys[static_cast<size_t>(count++)] = key;
  }
  Sort();
}

void DAnimatedCamera::RemoveKeyFrame(int i) {
  if (i < 0 || i >= count) {
    qwarn("DAnimatedCamera::RemoveKeyFrame(%d) out of range 0..%d", i, count - 1);
    return;
  }
  DeleteSplines();
  // Moving the later keys down one slot keeps their order, so no sort is needed.
  for (int j = i; j + 1 < count; j++)
    keys[static_cast<size_t>(j)] = keys[static_cast<size_t>(j + 1)];
  count--;
}

void DAnimatedCamera::Clear() {
  DeleteSplines();
  // The slots keep their old values, and looping and its period stay set.
  count = 0;
}

void DAnimatedCamera::Swap(int i, int j) {
  const DCameraKey k = keys[static_cast<size_t>(i)];
  keys[static_cast<size_t>(i)] = keys[static_cast<size_t>(j)];
  keys[static_cast<size_t>(j)] = k;
}

void DAnimatedCamera::Sort() {
  DeleteSplines();
  if (!IsLooping()) {
    // With FLAG_KEEP_FIRST slot 0 stays in front whatever its time, and only the rest are ordered.
    for (int i = (flags & FLAG_KEEP_FIRST) ? 1 : 0; i < count; i++) {
      for (int j = i + 1; j < count; j++) {
        if (keys[static_cast<size_t>(i)].t > keys[static_cast<size_t>(j)].t) Swap(i, j);
      }
    }
    return;
  }
  if (count < 2) return;
  // The widest pair brackets the loop's gap; its start is the keyframe after
  // the gap.
  int a = 0, b = 1;
  dfloat widest = -1;
  for (int i = 0; i < count; i++) {
    for (int j = i + 1; j < count; j++) {
      const dfloat d = TimeDistance(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(j)]);
      if (d > widest) {
        widest = d;
        a = i;
        b = j;
      }
    }
  }
  // If the two times differ by more than half a period, the short way between them crosses the
  // wrap and the later time comes first. With a period of 1000, keys at 900 and 100 start at 900,
  // while keys at 100 and 300 start at 100.
  const dfloat ta = keys[static_cast<size_t>(a)].t, tb = keys[static_cast<size_t>(b)].t;
  int start;
  if (std::fabs(tb - ta) > loopPeriod / 2)
    start = ta > tb ? a : b;
  else
    start = ta < tb ? a : b;
  Swap(0, start);
  // The reference stays good during the sort because the loops begin at 1 and never swap slot 0.
  const DCameraKey& first = keys[0];
  for (int i = 1; i < count; i++) {
    for (int j = i + 1; j < count; j++) {
      if (TimeDistance(first, keys[static_cast<size_t>(i)]) >
          TimeDistance(first, keys[static_cast<size_t>(j)]))
        Swap(i, j);
    }
  }
}

dfloat DAnimatedCamera::GetStartTime() const {
  return count > 0 ? keys[0].t : 0;
}

dfloat DAnimatedCamera::GetEndTime() const {
  return count > 0 ? keys[static_cast<size_t>(count - 1)].t : 0;
}

// Both ends count as inside. With keys from 50 to 300 and a length of 1000, d = 1100 is also tried
// as 2100 and 100, and 100 is inside.
bool DAnimatedCamera::ContainsDistance(dfloat d) const {
  if (count == 0) return false;
  const dfloat s = GetStartTime(), e = GetEndTime();
  auto in = [&](dfloat x) { return x >= s && x <= e; };
  return in(d) || (length > 0 && (in(d + length) || in(d - length)));
}

// Looks at all keys, since on a loop the first need not be the earliest. Without keys it returns
// 999999, and GetMaxTime returns -999999.
dfloat DAnimatedCamera::GetMinTime() const {
  dfloat t = 999999;
  for (int i = 0; i < count; i++)
    t = std::fmin(t, keys[static_cast<size_t>(i)].t);
  return t;
}

dfloat DAnimatedCamera::GetMaxTime() const {
  dfloat t = -999999;
  for (int i = 0; i < count; i++)
    t = std::fmax(t, keys[static_cast<size_t>(i)].t);
  return t;
}

// On a loop this is the shorter way round, the same in both directions: with a period of 1000, 900
// and 100 differ by 800, which gives 200.
dfloat DAnimatedCamera::TimeDistance(const DCameraKey& a, const DCameraKey& b) const {
  const dfloat d = b.t - a.t;
  if (!IsLooping() || std::fabs(d) <= loopPeriod / 2) return std::fabs(d);
  return d < 0 ? d + loopPeriod : loopPeriod - d;
}

dfloat DAnimatedCamera::GetDuration() const {
  if (count < 2) return 0;
  return TimeDistance(keys[0], keys[static_cast<size_t>(count - 1)]);
}

bool DAnimatedCamera::IsInRange(dfloat t) const {
  if (count < 2) return false;
  const dfloat start = keys[0].t, end = start + GetDuration();
  if (start <= t && t <= end) return true;
  // Catches times after the wrap: a path from 900 lasting 200 ends at 1100, and t = 50 is tested
  // as 1050.
  const dfloat t2 = t + loopPeriod;
  return start <= t2 && t2 <= end;
}

void DAnimatedCamera::BuildSplines() {
  for (auto& s : splines)
    s = std::make_unique<DNonUniformHermiteSpline>();
  for (int i = 0; i < count; i++) {
    const DCameraKey& k = keys[static_cast<size_t>(i)];
    // Spline time starts at 0 on the first key. Keys at 900 and 100 with a period of 1000 become 0
    // and 200, so the points are added in rising order.
    dfloat rel = k.t - keys[0].t;
    if (rel < 0) rel += loopPeriod;
    // This order has to match the SPLINE_ indices by which Evaluate reads the values back.
    const dfloat v[kSplineCount] = {k.x, k.y, k.z, k.pitch, k.yaw, k.roll, k.fov};
    for (int s = 0; s < kSplineCount; s++)
      splines[s]->AddPoint(rel, v[s]);
  }
}

// Gives null for a bad index, and also after a change until Evaluate has built the splines.
const DNonUniformHermiteSpline* DAnimatedCamera::GetSpline(int which) const {
  if (which < 0 || which >= kSplineCount) return nullptr;
  return splines[which].get();
}

// Here t counts from the first keyframe, not on the keys' own time scale. Without keys, out is
// left untouched.
void DAnimatedCamera::Evaluate(dfloat t, DCameraKey& out) {
  if (!splines[0]) BuildSplines();
  if (count == 0) return;
  if (count == 1) {
    out = keys[0];
    out.t = t;
    return;
  }
  // The splines give 0 before their start; a camera there would get a zero
  // field of view, so the path holds its first keyframe instead.
  const dfloat at = t < 0 ? 0 : t;
  dfloat v[kSplineCount];
  for (int s = 0; s < kSplineCount; s++)
    v[s] = splines[s]->EvaluateClamped(at, nullptr, nullptr);
  out.t = t;
  out.x = v[SPLINE_X];
  out.y = v[SPLINE_Y];
  out.z = v[SPLINE_Z];
  out.pitch = v[SPLINE_PITCH];
  out.yaw = v[SPLINE_YAW];
  out.roll = v[SPLINE_ROLL];
  out.fov = v[SPLINE_FOV];
}

// Sets entries but removes none. Keys left from a longer path under the same prefix do no harm,
// because Load stops at the stored count.
void DAnimatedCamera::Save(QInfo* info, const char* prefix) const {
  if (!info) return;
  info->SetInt(Key(prefix, 0, nullptr).c_str(), count);
  for (int i = 0; i < count; i++) {
    const DCameraKey& k = keys[static_cast<size_t>(i)];
    info->SetFloat(Key(prefix, i, "fov").c_str(), k.fov);
    info->SetFloat(Key(prefix, i, "x").c_str(), k.x);
    info->SetFloat(Key(prefix, i, "y").c_str(), k.y);
    info->SetFloat(Key(prefix, i, "z").c_str(), k.z);
    info->SetFloat(Key(prefix, i, "pitch").c_str(), k.pitch);
    info->SetFloat(Key(prefix, i, "roll").c_str(), k.roll);
    info->SetFloat(Key(prefix, i, "yaw").c_str(), k.yaw);
    info->SetFloat(Key(prefix, i, "t").c_str(), k.t);
  }
}

void DAnimatedCamera::Load(QInfo* info, const char* prefix) {
  if (!info) return;
  int n = info->GetInt(Key(prefix, 0, nullptr).c_str(), 0);
  // The count comes from outside and indexes the array below, so it is held within 0 and capacity.
  if (n < 0) n = 0;
  if (n > capacity) {
    qwarn("DAnimatedCamera:Load(); more keyframes in file than allocated; capping");
    n = capacity;
  }
  for (int i = 0; i < n; i++) {
    DCameraKey& k = keys[static_cast<size_t>(i)];
    k.t = info->GetFloat(Key(prefix, i, "t").c_str(), 0);
    k.x = info->GetFloat(Key(prefix, i, "x").c_str(), 0);
    k.y = info->GetFloat(Key(prefix, i, "y").c_str(), 0);
    k.z = info->GetFloat(Key(prefix, i, "z").c_str(), 0);
    k.yaw = info->GetFloat(Key(prefix, i, "yaw").c_str(), 0);
    k.pitch = info->GetFloat(Key(prefix, i, "pitch").c_str(), 0);
    k.roll = info->GetFloat(Key(prefix, i, "roll").c_str(), 0);
    k.fov = info->GetFloat(Key(prefix, i, "fov").c_str(), 0);
  }
  count = n;
  // The slots were written directly, so this call both restores the path order and drops splines
  // of the former path.
  Sort();
}

void DAnimatedCamera::DbgPrint(const char* name) const {
  qdbg("%s: %d keyframes\n", name ? name : "", count);
  for (int i = 0; i < count; i++)
    qdbg("kf[%d]: t=%.2f\n", i, double(keys[static_cast<size_t>(i)].t));
}

// Replaces the camera's keys and leaves it looping. The times are given out of order, but each
// SetKeyFrame sorts, so with room for four keys the print shows 0, 100, 200, 300.
void DAnimatedCamera::SelfTest() {
  qdbg("DAnimatedCamera::SelfTest\n");
  SetLooping(1000);
  Clear();
  const dfloat times[4] = {0, 300, 200, 100};
  for (dfloat t : times) {
    DCameraKey k;
    k.t = t;
    SetKeyFrame(k);
  }
  DbgPrint("Presort");
}
