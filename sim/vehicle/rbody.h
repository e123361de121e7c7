// RBody: the sprung body of a car, the car's rigid body in the physics world: it carries the
// car's mass and inertia, takes gravity, the aerodynamic and hover forces and the forces of the
// wheels and suspensions every 1 ms step, and collides through its box. The car owns one, builds
// it in its set-up and loads it from car.ini; its wheels read the body's transforms and point
// velocities.
#pragma once

#include "physics/pdraft.h"
#include "physics/prigidbody.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RBody : public PRigidBody {
 public:
  static constexpr int kHoverForces = 5;
  static constexpr float kAirDensity = 1.225f;  // kg/m^3, sea level at 15 degrees C

  // Built on the program's physics world (PNewtonWorld::GetInstance); without a world the body
  // keeps its state but is never moved by the kit.
  explicit RBody(RCar* car);
  ~RBody() override = default;

  // Reads the section (default "body") and the aero keys. Always true.
  virtual bool Load(const QInfo* info, const char* section = nullptr);
  virtual void PreStep();
  virtual void CalcForces();
  virtual void ApplyForces();
  virtual void ProfileMarks() {}
  virtual void UpdateGenericModels() {}
  // The car's end-of-load check and the hook after the forces; nothing to do.
  bool Check(const char* label) const {
    (void)label;
    return true;
  }
  void PostForces() {}
  void ApplyDebugVelocity();
  void Scale(float factor) { (void)factor; }
  // The cars that the scene records around this one (each may be null); their draft cones
  // lower this body's aerodynamic drag.
  void SetDraftNeighbours(const RBody* ahead, const RBody* behind) {
    draftAhead = ahead;
    draftBehind = behind;
  }
  // The draft sum of the neighbours at this body's position, kept within 0..1.
  float GetDraftFactor() const;
  // The draft of the car ahead alone at a world point (0 without one).
  float GetDraftAheadAt(const DVector3& p) const;
  bool HasDraftAhead() const { return draftAhead != nullptr; }

  // The wheels call these several times each step; inline, with the rigid body's own
  // arithmetic (world = R * body).
  DVector3 BodyToWorld(const DVector3& p) const { return BodyDirToWorld(p) + position; }
  DVector3 BodyDirToWorld(const DVector3& d) const {
    const float* m = R.m;
    return DVector3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
                    m[6] * d.x + m[7] * d.y + m[8] * d.z);
  }
  DVector3 WorldDirToBody(const DVector3& d) const {
    const float* m = R.m;
    return DVector3(m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
                    m[2] * d.x + m[5] * d.y + m[8] * d.z);
  }
  // World velocity of a point given in body coordinates.
  DVector3 GetPointVelocity(const DVector3& bodyPoint) const {
    DVector3 w;
    w.Cross(angularVelocity, BodyDirToWorld(bodyPoint - centreOfMass));
    return velocity + w;
  }
  // Accumulates a force (world frame) acting at a body point.
  void AddForceAtBodyPoint(const DVector3& forceWorld, const DVector3& bodyPoint) {
    AddForceAtBodyPos(forceWorld, bodyPoint);
  }
  // Orientation matrix (world = R * body); rotation, R and the kit body all follow at once.
  void SetOrientation(const DMatrix3& m);

  float GetMass() const { return bodyMass; }
  const PDraft& GetDraft() const { return draft; }

  RCar* car;
  float bodyMass = 750;
  // The loaded diagonal of the inertia tensor (the rigid body keeps its own copy).
  DVector3 inertia;
  float width = 1, height = 0.4f, length = 3;
  float restitution = 1.0f;
  DVector3 aeroCenter;
  float cy = 0, cz = 0, cx = 0;
  float area = 0;
  PDraft draft;
  DVector3 gravityForce, gravityBody, aeroForce;
  DVector3 hoverForce[kHoverForces];
  DVector3 boxOffset;
  // Total mass as handed to the rigid body (body, engine, wheels).
  float totalMass = 750;
  bool gravityBodySwitch = true;  // dbg_car.gravity_body
  DMatrix3& orientation = R;

 private:
  const RBody* draftAhead = nullptr;
  const RBody* draftBehind = nullptr;
};
