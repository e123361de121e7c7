// RBody: the sprung body of a car: mass and inertia, pose and velocities in the world, and the
// force and torque accumulators of the step. The car owns one; its wheels read the body's
// transforms and point velocities.
#pragma once

#include "zq/math/dmatrix3.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RBody {
 public:
  explicit RBody(RCar* car);
  virtual ~RBody() = default;

  // Reads the section (default "body"). Always true.
  virtual bool Load(const QInfo* info, const char* section = nullptr);
  virtual void PreStep();
  virtual void CalcForces();
  virtual void ApplyForces();
  virtual void ProfileMarks() {}
  virtual void UpdateGenericModels() {}
  void Scale(float factor) { (void)factor; }

  DVector3 BodyToWorld(const DVector3& p) const;
  DVector3 BodyDirToWorld(const DVector3& d) const;
  DVector3 WorldDirToBody(const DVector3& d) const;
  // World velocity of a point given in body coordinates.
  DVector3 GetPointVelocity(const DVector3& bodyPoint) const;
  // Accumulates a force (world frame) acting at a body point.
  void AddForceAtBodyPoint(const DVector3& forceWorld, const DVector3& bodyPoint);
  void AddForce(const DVector3& forceWorld) { force += forceWorld; }

  void SetOrientation(const DMatrix3& m) { orientation = m; }
  void SetRotation(const DQuat& q) { orientation.FromQuat(q); }

  float GetMass() const { return mass; }
  void SetMass(float m) { mass = m; }

  RCar* car;
  float mass = 750;
  DVector3 inertia;
  DVector3 centreOfMass;
  DVector3 position;
  DVector3 velocity;
  DVector3 angularVelocity;
  DVector3 angularAcceleration;
  DMatrix3 orientation;  // row-major; world = orientation * body
  DVector3 force;
  DVector3 torque;
  // Total mass and inertia as handed to the rigid body.
  float totalMass = 750;
};
