#include "sim/vehicle/rbody.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"

RBody::RBody(RCar* owner) : car(owner) {}

bool RBody::Load(const QInfo* info, const char* section) {
  const char* s = section ? section : "body";
  char path[256];
  std::snprintf(path, sizeof path, "%s.mass", s);
  mass = info->GetFloat(path, 750);
  if (mass < 0.1f) mass = 0.1f;
  std::snprintf(path, sizeof path, "%s.inertia.x", s);
  inertia.x = info->GetFloat(path, 0);
  std::snprintf(path, sizeof path, "%s.inertia.y", s);
  inertia.y = info->GetFloat(path, 0);
  std::snprintf(path, sizeof path, "%s.inertia.z", s);
  inertia.z = info->GetFloat(path, 0);
  return true;
}

DVector3 RBody::BodyDirToWorld(const DVector3& d) const {
  const float* m = orientation.m;
  return DVector3(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[3] * d.x + m[4] * d.y + m[5] * d.z,
                  m[6] * d.x + m[7] * d.y + m[8] * d.z);
}

DVector3 RBody::WorldDirToBody(const DVector3& d) const {
  const float* m = orientation.m;
  return DVector3(m[0] * d.x + m[3] * d.y + m[6] * d.z, m[1] * d.x + m[4] * d.y + m[7] * d.z,
                  m[2] * d.x + m[5] * d.y + m[8] * d.z);
}

DVector3 RBody::BodyToWorld(const DVector3& p) const {
  return position + BodyDirToWorld(p);
}

DVector3 RBody::GetPointVelocity(const DVector3& bodyPoint) const {
  DVector3 r = BodyDirToWorld(bodyPoint - centreOfMass);
  DVector3 w;
  w.Cross(angularVelocity, r);
  return velocity + w;
}

void RBody::AddForceAtBodyPoint(const DVector3& f, const DVector3& bodyPoint) {
  force += f;
  DVector3 r = BodyDirToWorld(bodyPoint - centreOfMass);
  DVector3 t;
  t.Cross(r, f);
  torque += t;
}

void RBody::PreStep() {
  force = DVector3();
  torque = DVector3();
}

void RBody::CalcForces() {
  const float g = car ? car->GetGravity() : 9.80665f;
  const float m = car ? car->GetMassWithoutWheels() : mass;
  force += DVector3(0, -m * g, 0);
}

void RBody::ApplyForces() {
  // The wheels' forces reach the body here; the rigid body takes the totals at the world update.
  if (!car) return;
  for (int i = 0; i < car->GetWheelCount(); i++)
    car->ApplyWheelForceToBody(i);
}
