/*
 * Computes the forces between one wheel and the body from two state values, length and velocity,
 * which the wheel advances through Move. CalcForces sums damper, spring, anti-roll bar and stops
 * into one force, positive when it pushes the wheel up, and hands the body its exact opposite.
 * Load chooses between plain rates and sampled curves; from then on the presence of a table
 * decides which path the force code takes. The limits that Load checks are partly corrected and
 * partly just reported.
 */
#include "sim/vehicle/rsuspension.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "naxo/core/qcurve.h"
#include "sim/vehicle/rcurvefile.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rwheel.h"

namespace {

constexpr int kCurveLutSize = 128;

// Reads the curve file named by `key` into a table over the curve's own x range, with its slope.
bool LoadCurveLut(const QInfo* info, const char* key, const RCar* car, std::unique_ptr<PLut>* lut,
                  std::unique_ptr<PLut>* slope) {
  qstring file;
  info->GetString(key, &file, "");
  if (file.IsEmpty()) return false;
  QCurve curve;
  RLoadCurveFile(&curve, car ? car->GetCarDir() : ".", file.cstr());
  *lut = RCreateCurveLut(curve, kCurveLutSize, curve.GetFirstX(), curve.GetLastX());
  // The slope is derived from the sampled table rather than from the curve, so force and rate
  // describe the same segments.
  slope->reset((*lut)->CreateDerivate());
  return true;
}

}  // namespace

RSuspension::RSuspension(RCar* owner, int i) : car(owner), index(i) {
  position = DVector3((i & 1) == 0 ? 0.4f : -0.4f, 0, i < 2 ? -1.0f : 1.0f);
}

RSuspension::~RSuspension() {
  Destroy();
}

// Load calls this first: the force code tests whether a table exists, so a table left from an
// earlier setup would override a plain k or bump_rate.
void RSuspension::Destroy() {
  springCurve.reset();
  springRateCurve.reset();
  damperCurve.reset();
  damperSlopeCurve.reset();
}

bool RSuspension::Load(const QInfo* info, const char* g) {
  Destroy();
  const size_t n = g ? std::strlen(g) : 0;
  // The index is the last character of the group name: "susp2" gives 2. A two-digit suffix would
  // yield just its last digit.
  index = n > 0 ? g[n - 1] - '0' : 0;
  char path[256];
  // The returned pointer is the shared buffer, which the next call overwrites, so use each key
  // before building another.
  auto key = [&](const char* name) {
    std::snprintf(path, sizeof path, "%s.%s", g, name);
    return path;
  };
  auto get = [&](const char* name, float def) { return info->GetFloat(key(name), def); };
  auto getI = [&](const char* name, int def) { return info->GetInt(key(name), def); };
  position.x = get("x", (index & 1) == 0 ? 0.4f : -0.4f);
  position.y = get("y", 0);
  position.z = get("z", index == 0 || index == 1 ? -1.0f : 1.0f);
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
  // A warplen of 0 counts as not given and becomes the middle of the travel: 0.1 and 1.0 give
  // 0.55.
  if (warpLength == 0) warpLength = (minLength + maxLength) * 0.5f;

  // With a curve the spring force comes from the table, and k merely feeds the static sag estimate
  // for the pitch point below.
  if (LoadCurveLut(info, key("k_curve"), car, &springCurve, &springRateCurve))
    k = 1000;
  else
    k = get("k", 7500);
  bumpStopLength = get("bumpstop_len", 0);
  bumpStopK = get("bumpstop_k", 0);
  bumpStopDamping = get("bumpstop_damping", 0);
  reboundStopLength = get("reboundstop_len", 0);
  reboundStopK = get("reboundstop_k", 0);
  reboundStopDamping = get("reboundstop_damping", 0);

  const char* carName = car ? car->GetCarName() : "";
  if (LoadCurveLut(info, key("damper_curve"), car, &damperCurve, &damperSlopeCurve)) {
    bumpFunction = reboundFunction = LUT;
  } else {
    bumpFunction = getI("bump_function", 0);
    reboundFunction = getI("rebound_function", 0);
    bumpRate = get("bump_rate", 2000);
    reboundRate = get("rebound_rate", 2200);
    bumpMax = get("bump_max", 2000);
    reboundMax = get("rebound_max", 2200);
    if (bumpFunction < LINEAR || bumpFunction > LUT) {
      qwarn("Car %s: bump function %d is unknown", carName, bumpFunction);
      bumpFunction = LINEAR;
    }
    if (reboundFunction < LINEAR || reboundFunction > LUT) {
      qwarn("Car %s: rebound function %d is unknown", carName, reboundFunction);
      reboundFunction = LINEAR;
    }
  }
  for (int d = 0; d < kRods; d++) {
    float v[3] = {0, 0, 0};
    char rod[64];
    std::snprintf(rod, sizeof rod, "geometry.rod%d.from", d);
    if (info->GetFloats(key(rod), 3, v, 0)) rods[d].from = DVector3(v[0], v[1], v[2]);
    v[0] = v[1] = v[2] = 0;
    std::snprintf(rod, sizeof rod, "geometry.rod%d.to", d);
    if (info->GetFloats(key(rod), 3, v, 0)) rods[d].to = DVector3(v[0], v[1], v[2]);
    rods[d].currentTo = rods[d].to;
  }
  radius = get("radius", 0.04f);
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  simpleSlope = mainIni ? mainIni->GetBool("dbg_car.simple_susp_live_rate_slope", true) : true;
  slices = getI("slices", 4);
  length = restLength > maxLength ? maxLength : restLength;

  // Pitch point: where the anti-pitch geometry lets the body pivot.
  const float grav = car ? car->GetGravity() : 9.80665f;
  const float sprung = car ? car->GetMassWithoutWheels() : 0.0f;
  // Four wheels are assumed while the car has none, which keeps the division of the sprung mass
  // below from being by zero.
  const int wheels = car && car->GetWheelCount() > 0 ? car->GetWheelCount() : 4;
  std::snprintf(path, sizeof path, "wheel%d.radius", index);
  const float wheelRadius = info->GetFloat(path, 0);
  const float m = sprung / static_cast<float>(wheels);
  const DVector3 cg = car ? car->GetCG() : DVector3();
  // Estimated height of the road in the body frame with the car at rest. The sag term lifts it
  // towards the body: 250 kg on 25000 N/m sags about 0.098 m.
  const float ground = (k > 0 ? grav * m / k : 0.0f) + (position.y - restLength) - wheelRadius;
  pitchPoint = DVector3(cg.x, cg.y - (ground - cg.y) * (1 - antiPitch), cg.z);

  // This limit is settled first, so that the comparison with restLength below works on a minLength
  // that already fits under maxLength.
  if (minLength > maxLength) {
    qwarn("Car '%s' suspension%d is bad: minLength>maxLength (%.2f>%.2f)", carName, index,
          static_cast<double>(minLength), static_cast<double>(maxLength));
    minLength = maxLength;
  }
  // Skipped with a spring curve, whose force depends on the length itself and not on restLength.
  if (!springCurve) {
    if (minLength > restLength) {
      qwarn("Car '%s' suspension%d is bad: minLength>restLength (%.2f>%.2f)", carName, index,
            static_cast<double>(minLength), static_cast<double>(restLength));
      minLength = restLength;
    }
    const float load = sprung * 0.25f * grav;
    // A quarter of 1000 kg weighs about 2452 N and sinks a 20000 N/m spring by 0.123 m, so minlen
    // must lie further than that below restlen. A k of zero or less gives a huge deflection and
    // with it the warning. Nothing is changed here.
    const float deflection = k > 0 ? load / k : 1e30f;
    const float space = std::fabs(minLength - restLength);
    if (space <= deflection) {
      qwarn("Car '%s' suspension %d will bottom out all the time. k=%.fN/m,", carName, index,
            static_cast<double>(k));
      qwarn("approx. load = %.2fN, so deflection will be %.2fm.", static_cast<double>(load),
            static_cast<double>(deflection));
      qwarn("However, there's only %.2fm of bump space (minLen-restLen)",
            static_cast<double>(space));
    }
  }
  const int count = car ? car->GetWheelCount() : 0;
  const float x = position.x, z = position.z;
  if (count == 4) {
    static const char* const kExpect[4] = {"x>0 and z>0", "x<0 and z>0", "x>0 and z<0",
                                           "x<0 and z<0"};
    const bool ok[4] = {x >= 0 && z >= 0, x <= 0 && z >= 0, x >= 0 && z <= 0, x <= 0 && z <= 0};
    if (index >= 0 && index < 4 && !ok[index])
      qwarn("Car %s susp%d: non-standard position; expected %s", carName, index, kExpect[index]);
  } else if (count == 2) {
    if (index == 0 && !(x == 0 && z >= 0))
      qwarn("Bike %s susp0: non-standard position; expected x=0 and z>0", carName);
    if (index == 1 && !(x == 0 && z <= 0))
      qwarn("Bike %s susp1: non-standard position; expected x=0 and z<0", carName);
  }
  return true;
}

void RSuspension::Reset() {
  // The suspension restarts at the warp length, not at restLength, so a spring force may be
  // present from the first step.
  length = warpLength;
  velocity = 0;
  ClearForces();
}

void RSuspension::ClearForces() {
  springForce = damperForce = wheelForce = arbForce = 0;
  bumpStopForce = reboundStopForce = 0;
  forceOnWheel = bodyForce = DVector3();
  pitchForce = rollForce = 0;
}

const char* RSuspension::GetDampingFunctionName(int f) {
  static const char* const kNames[5] = {"linear", "exponential", "digressive", "sqrt", "lut"};
  return f >= 0 && f < 5 ? kNames[f] : "damp_func_?";
}

float RSuspension::GetDampingForceAt(float v) const {
  return damperCurve ? damperCurve->GetValue(v) : CoefficientAt(v) * v;
}

// Returns force divided by speed, so that the caller can multiply by v. The divisions by a rely on
// CoefficientAt turning away speeds under 0.00001 m/s.
float RSuspension::ShapedCoefficientAt(float v) const {
  if (damperSlopeCurve) return std::fabs(damperSlopeCurve->GetValue(v));
  const float a = std::fabs(v);
  const int f = v < 0 ? reboundFunction : bumpFunction;
  const float rate = v < 0 ? reboundRate : bumpRate;
  const float maxF = v < 0 ? reboundMax : bumpMax;
  switch (f) {
    case LINEAR:
      return rate;
    case EXPONENTIAL:
      return rate * a;
    case DIGRESSIVE:
      // The force grows with speed until it reaches the maximum. With rate 2000 and maximum 1000,
      // 0.25 m/s gives 2000 (force 500) and 1 m/s gives 1000 (force 1000).
      return std::fmin(rate * a, maxF) / a;
    case SQRT:
      return std::sqrt(a) * rate / a;
    default:
      return 0;
  }
}

// The derivative of the force by speed, as opposed to the ratio that GetDampingCoefficient
// returns. simpleSlope is tested first and so takes precedence over a damper curve.
float RSuspension::GetDampingSlope() const {
  const float v = velocity;
  if (simpleSlope) return bumpRate;
  if (damperSlopeCurve) return std::fabs(damperSlopeCurve->GetValue(v));
  if (std::fabs(v) < 0.00001f) return v < 0 ? reboundRate : bumpRate;
  const float a = std::fabs(v);
  const int f = v < 0 ? reboundFunction : bumpFunction;
  const float rate = v < 0 ? reboundRate : bumpRate;
  switch (f) {
    case LINEAR:
    case DIGRESSIVE:
      return rate;
    case EXPONENTIAL:
      // The force here is rate * a * a, hence the factor 2: rate 2000 at 0.1 m/s gives a slope of
      // 400.
      return 2 * rate * a;
    case SQRT:
      return rate / (2 * std::sqrt(a));
    default:
      return 0;
  }
}

// Inside this method a positive term pushes the wheel up. With restLength 0.5, length 0.4 and k
// 20000, S is -2000: the wheel is pushed down, springForce is stored as 2000 and the body receives
// +2000.
void RSuspension::CalcForces() {
  const float L = length, v = velocity;
  float S = springCurve ? -springCurve->GetValue(L) : (L - restLength) * k;
  float B = bumpStopForce;
  if (L < minLength + bumpStopLength) {
    if (bumpStopLength > 0.00001f) {
      const float c = minLength + bumpStopLength - L;
      // The stop stiffens with its own compression, so the force is quadratic. With bumpStopLength
      // 0.05 and bumpStopK 100000, 0.025 m into the stop gives 1250 N and the full 0.05 m gives
      // 5000 N. Its damping acts while compressing, not on the way back.
      B = -c * (bumpStopK * c / bumpStopLength);
      if (v > 0) B -= bumpStopDamping * v;
    }
    // At the end of the travel the spring can't take more, so the tyre's load is passed on to the
    // body directly.
    if (L <= minLength && wheel) S -= wheel->GetLoad();
  } else {
    B = 0;
  }
  float R = reboundStopForce;
  if (L > maxLength - reboundStopLength && reboundStopLength > 0.00001f) {
    const float d = L - (maxLength - reboundStopLength);
    // Mirrors the bump stop at the long end: the force pulls the wheel up, and its damping acts
    // while the suspension extends.
    R = d * (reboundStopK * d / reboundStopLength);
    if (v < 0) R -= reboundStopDamping * v;
  } else if (L <= maxLength - reboundStopLength) {
    R = 0;
  }
  const float D = damperCurve ? -damperCurve->GetValue(v) : -GetDampingCoefficient() * v;
  float A = 0;
  // With lengths 0.45 and 0.40 and a rate of 10000, this wheel is pulled up by 500 N and the
  // partner pushed down by 500 N. The two cancel as long as both suspensions compute their forces
  // before either one moves.
  if (arbPartner) A = (L - arbPartner->length) * arbRate;
  const float F = D + S + A + B + R;
  springForce = -S;
  damperForce = -D;
  arbForce = A;
  bumpStopForce = B;
  reboundStopForce = R;
  wheelForce = -F;
  bodyForce = DVector3(0, -F, 0);
  forceOnWheel = DVector3(0, F, 0);
}

void RSuspension::Scale(float s) {
  position *= s;
  restLength *= s;
  minLength *= s;
  maxLength *= s;
  warpLength *= s;
  radius *= s;
  rollCenter *= s;
  instantCenter *= s;
  pitchPoint *= s;
  length *= s;
}
