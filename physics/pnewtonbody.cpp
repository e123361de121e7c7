/*
 * Wraps one kit body and converts between DVector3 and the kit's float arrays. The constructor
 * creates the body through the world's kit; if there is none, body stays null, setters do nothing
 * and getters return defaults.
 */
#include "physics/pnewtonbody.h"

#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkworld.h"

PNewtonBody::PNewtonBody(PNewtonWorld* w, PNewtonGeom* geom) : world(w) {
  PkWorld* kit = w ? w->GetKitWorld() : nullptr;
  if (!kit) return;
  // A null geom is allowed and passes a null collision to the kit.
  body = kit->CreateBody(geom ? geom->GetCollision() : nullptr);
  body->SetFreezeState(0);
}

PNewtonBody::~PNewtonBody() {
  Destroy();
}

void PNewtonBody::Destroy() {
  // This reads through the world pointer, so the PNewtonWorld object must outlive the body or
  // Destroy must be called first. Clearing the pointer afterwards makes a second call, such as the
  // destructor's, do nothing.
  if (body && world && world->GetKitWorld()) world->GetKitWorld()->DestroyBody(body);
  body = nullptr;
}

void PNewtonBody::SetMatrix(const float m[16]) {
  if (body) body->SetMatrix(m);
}

void PNewtonBody::GetMatrix(float m[16]) const {
  if (body) {
    body->GetMatrix(m);
    return;
  }
  // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
  for (int i = 0; i < 16; i++)
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void PNewtonBody::SetVelocity(const DVector3& v) {
  const float a[3] = {v.x, v.y, v.z};
  if (body) body->SetVelocity(a);
}

void PNewtonBody::GetVelocity(DVector3& v) const {
  float a[3] = {0, 0, 0};
  if (body) body->GetVelocity(a);
  v = DVector3(a[0], a[1], a[2]);
}

void PNewtonBody::SetRotVelocity(const DVector3& w) {
  const float a[3] = {w.x, w.y, w.z};
  if (body) body->SetOmega(a);
}

void PNewtonBody::GetRotVelocity(DVector3& w) const {
  float a[3] = {0, 0, 0};
  if (body) body->GetOmega(a);
  w = DVector3(a[0], a[1], a[2]);
}

void PNewtonBody::SetMassMatrix(float mass, float ixx, float iyy, float izz) {
  if (body) body->SetMassMatrix(mass, ixx, iyy, izz);
}

void PNewtonBody::SetUserData(PRigidBody* owner) {
  if (body) body->SetUserData(owner);
}

PRigidBody* PNewtonBody::GetUserData() const {
  // The cast relies on the kit body's user data having been stored as a PRigidBody pointer, as
  // SetUserData does.
  return body ? static_cast<PRigidBody*>(body->GetUserData()) : nullptr;
}

void PNewtonBody::SetForceAndTorqueCallback(PkForceCallback callback) {
  if (body) body->SetForceAndTorqueCallback(callback);
}
