// RSuspension: the suspension of one wheel: a spring (linear or from a curve file) with bump and
// rebound stops, a damper with selectable damping functions or a measured curve, an anti-roll
// bar link to a partner, and the geometry values that the wheel reads (rest length, toe and
// camber change, caster, kingpin, anti-pitch, roll centre). Owned by the car, one per wheel slot.
#pragma once

#include <cmath>
#include <memory>

#include "physics/plut.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RWheel;

class RSuspension {
 public:
  enum DampingFunction { LINEAR = 0, EXPONENTIAL = 1, DIGRESSIVE = 2, SQRT = 3, LUT = 4 };
  static constexpr int kRods = 5;

  struct Rod {
    DVector3 from, to, currentTo;
  };

  RSuspension(RCar* car, int index);
  virtual ~RSuspension();

  // Reads the group (susp<i>). Always true.
  virtual bool Load(const QInfo* info, const char* group);
  void Destroy();
  void Reset();
  virtual void ClearForces();
  virtual void CalcForces();
  // Applies a travel from the wheel (positive shortens); false when a stop was hit.
  bool Move(float delta, float v) {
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
  void Scale(float factor);

  // Both are read by the car's step for every wheel: inline for the plain spring and damper.
  float GetSpringRate() const { return springRateCurve ? springRateCurve->GetValue(length) : k; }
  float GetDampingCoefficient() const { return CoefficientAt(velocity); }
  float GetDampingSlope() const;
  // The damper's force at compression speed v (m/s, positive in bump), as the step computes it.
  float GetDampingForceAt(float v) const;
  static const char* GetDampingFunctionName(int function);
  bool HasSpringCurve() const { return springCurve != nullptr; }
  bool HasDamperCurve() const { return damperCurve != nullptr; }

  void SetWheel(RWheel* w) { wheel = w; }
  void SetAntiRollPartner(RSuspension* s, float rate) {
    arbPartner = s;
    arbRate = rate;
  }
  RSuspension* GetAntiRollPartner() const { return arbPartner; }

  RCar* car;
  int index;
  RWheel* wheel = nullptr;
  DVector3 position;
  float restLength = 0.5f, minLength = 0.1f, maxLength = 1.0f, warpLength = 0;
  float k = 7500;
  std::unique_ptr<PLut> springCurve, springRateCurve;
  float bumpStopLength = 0, bumpStopK = 0, bumpStopDamping = 0;
  float reboundStopLength = 0, reboundStopK = 0, reboundStopDamping = 0;
  float bumpRate = 2000, reboundRate = 2200;
  int bumpFunction = LINEAR, reboundFunction = LINEAR;
  float bumpMax = 2000, reboundMax = 2200;
  float radius = 0.04f;
  std::unique_ptr<PLut> damperCurve, damperSlopeCurve;
  float antiPitch = 0;
  Rod rods[kRods];
  DVector3 rollCenter;
  DVector3 instantCenter;
  DVector3 pitchPoint;
  float toeChangePerM = 0, camberChangePerM = 0, camberChangeSteering = 0;
  float casterAngle = 0, casterOffset = 0, kingpinAngle = 0, kingpinOffset = 0;
  int slices = 4;
  // dbg_car.simple_susp_live_rate_slope: the damper is linear with bumpRate both ways.
  bool simpleSlope = true;
  float length = 0.5f;
  float velocity = 0;  // length velocity, positive while compressing
  RSuspension* arbPartner = nullptr;
  float arbRate = 0;
  // Forces of the step. springForce and damperForce are magnitudes that push wheel and body
  // apart (the wheel's integration reads them); wheelForce is the total on the body (up
  // positive), forceOnWheel the same total on the wheel.
  float springForce = 0, damperForce = 0, wheelForce = 0, arbForce = 0;
  float bumpStopForce = 0, reboundStopForce = 0;
  DVector3 forceOnWheel;
  DVector3 bodyForce;
  // Jacking forces the wheel computes; the body applies them at the suspension point.
  float pitchForce = 0, rollForce = 0;

 private:
  float CoefficientAt(float v) const {
    if (std::fabs(v) < 0.00001f) return 0;
    if (simpleSlope) return bumpRate;
    return ShapedCoefficientAt(v);
  }
  // The coefficient of a curve or a shaped damper function.
  float ShapedCoefficientAt(float v) const;
};
