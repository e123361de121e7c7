// RWing: one wing of a car (group aero.wing<N>): downforce and drag that grow with the square
// of the forward speed, lowered by the draft of the car ahead. The car owns up to 10.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RWing {
 public:
  explicit RWing(RCar* car);

  // The keys of the group; the factors use the air density at load time.
  bool Load(const QInfo* info, const char* group, float airDensity);
  // Every built-in physics step: the force from the body's forward speed.
  void CalcForces();
  // Forward speed v_z in the body frame and draft factor D (0..1) given: the force alone.
  void CalcForces(float forwardSpeed, float draft);
  // The force on the car's body at the wing's centre.
  void ApplyForces();

  const DVector3& GetForce() const { return force; }
  const DVector3& GetCenter() const { return center; }
  float GetDownFactor() const { return downFactor; }
  float GetDragFactor() const { return dragFactor; }
  const qstring& GetName() const { return name; }
  float GetSpan() const { return span; }
  float GetCord() const { return cord; }

 private:
  qstring name;
  float span = 0, cord = 0;
  float coeffDown = 0, coeffDrag = 0;
  DVector3 center;
  float angle = 0, angleOffset = 0;
  float downFactor = 0, dragFactor = 0;
  DVector3 force;
  RCar* car;
};
