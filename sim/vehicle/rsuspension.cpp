#include "sim/vehicle/rsuspension.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

RSuspension::RSuspension(RCar* owner, int i) : car(owner), index(i) {
  position = DVector3((i & 1) == 0 ? 0.4f : -0.4f, 0, i < 2 ? -1.0f : 1.0f);
}

bool RSuspension::Load(const QInfo* info, const char* g) {
  char path[256];
  auto get = [&](const char* key, float def) {
    std::snprintf(path, sizeof path, "%s.%s", g, key);
    return info->GetFloat(path, def);
  };
  position.x = get("x", (index & 1) == 0 ? 0.4f : -0.4f);
  position.y = get("y", 0);
  position.z = get("z", index < 2 ? -1.0f : 1.0f);
  rollCenter.x = get("roll_center.x", 0);
  rollCenter.y = get("roll_center.y", 0);
  rollCenter.z = get("roll_center.z", position.z);
  toeChangePerM = get("toe_change_per_m", 0);
  camberChangePerM = get("camber_change_per_m", 0);
  camberChangeSteering = get("camber_change_steering", 0);
  casterAngle = get("caster_angle", 0);
  casterOffset = get("caster_offset", 0);
  kingpinAngle = get("kingpin_angle", 0);
  kingpinOffset = get("kingpin_offset", 0);
  antiPitch = get("anti_pitch", 0);
  restLength = get("restlen", 0.5f);
  minLength = get("minlen", 0.1f);
  maxLength = get("maxlen", 1.0f);
  warpLength = get("warplen", 0);
  if (warpLength == 0) warpLength = (minLength + maxLength) * 0.5f;
  k = get("k", 7500);
  bumpRate = get("bump_rate", 2000);
  reboundRate = get("rebound_rate", 2200);
  length = restLength > maxLength ? maxLength : restLength;
  return true;
}

void RSuspension::Reset() {
  length = warpLength;
  velocity = 0;
  ClearForces();
}

void RSuspension::ClearForces() {
  springForce = damperForce = wheelForce = arbForce = 0;
  forceOnWheel = DVector3();
  pitchForce = rollForce = 0;
}

void RSuspension::CalcForces() {
  // A linear spring and damper; the stops, curves and anti-roll bar build on this.
  springForce = k * (restLength - length);
  damperForce = GetDampingCoefficient() * velocity;
  wheelForce = springForce + damperForce;
  forceOnWheel = DVector3(0, -wheelForce, 0);
}

bool RSuspension::Move(float delta, float v) {
  length -= delta;
  velocity = v;
  if (length < minLength) {
    length = minLength;
    return false;
  }
  if (length > maxLength) {
    length = maxLength;
    return false;
  }
  return true;
}

void RSuspension::Scale(float s) {
  position *= s;
  restLength *= s;
  minLength *= s;
  maxLength *= s;
  warpLength *= s;
  rollCenter *= s;
  length *= s;
}
