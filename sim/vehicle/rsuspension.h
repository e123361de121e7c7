// RSuspension: the suspension of one wheel: attachment point and geometry values that the wheel
// reads (rest length, toe and camber change, caster, kingpin, anti-pitch, roll centre), and the
// spring and damper whose force it gives the wheel and the body. Owned by the car, one per
// wheel slot.
#pragma once

#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RWheel;

class RSuspension {
 public:
  RSuspension(RCar* car, int index);
  virtual ~RSuspension() = default;

  // Reads the group (susp<i>). Always true.
  virtual bool Load(const QInfo* info, const char* group);
  void Reset();
  virtual void ClearForces();
  virtual void CalcForces();
  // Applies a travel from the wheel (positive shortens); false when a stop was hit.
  bool Move(float delta, float velocity);
  void Scale(float factor);

  float GetSpringRate() const { return k; }
  float GetDampingCoefficient() const { return velocity > 0 ? bumpRate : reboundRate; }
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
  float bumpRate = 2000, reboundRate = 2200;
  float antiPitch = 0;
  DVector3 rollCenter;
  float toeChangePerM = 0, camberChangePerM = 0, camberChangeSteering = 0;
  float casterAngle = 0, casterOffset = 0, kingpinAngle = 0, kingpinOffset = 0;
  float length = 0.5f;
  float velocity = 0;  // length velocity, positive while compressing
  RSuspension* arbPartner = nullptr;
  float arbRate = 0;
  // Forces of the step: spring and damper magnitudes (positive pushes wheel and body apart),
  // the force on the wheel (N, car frame) and the jacking forces the wheel computes.
  float springForce = 0, damperForce = 0, wheelForce = 0, arbForce = 0;
  DVector3 forceOnWheel;
  float pitchForce = 0, rollForce = 0;
};
