/*
 * Ties a kit body to the copies of its state that the vehicle code reads. Position, rotation and
 * velocity setters write through to the kit, the kit pulls the summed force and torque through a
 * callback, and Sync then copies matrix and velocities back and derives the body-frame velocity
 * and angular acceleration. The conversions between body and world use R, so R must be current
 * before they are called. Kit matrices hold the rotation column by column, with the translation in
 * elements 12 to 14.
 */
#include "physics/prigidbody.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "physics/pnewtonbody.h"
#include "physics/pnewtongeom.h"
#include "physics/pnewtonworld.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkjoint.h"
#include "platform/physkit/pkworld.h"
#include "zq/math/dmatrix4.h"

namespace {

// The NaN repair is reported once per run, however many bodies it repairs.
bool g_nanReported = false;

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Finite(const DVector3& v) {
  return !v.HasInvalid();
}

}  // namespace

// The kit body is built on an empty collision because no shape is known yet; CreateBox,
// CreateSphere or CreateConvexHull replaces it later. The kit starts with mass 2 and unit inertia,
// while the mass field stays 0 until SetMass or StoreMass.
PRigidBody::PRigidBody(PNewtonWorld* w) : world(w) {
  std::memcpy(kitMatrix, IDENTITY, sizeof kitMatrix);
  PNewtonGeom scratch(world);
  scratch.CreateNull();
  kitBody.reset(new PNewtonBody(world, &scratch));
  scratch.Destroy();
  if (PkBody* b = GetKitBody()) {
    b->SetLinearDamping(0.01f);
    const float ang[3] = {0.01f, 0.01f, 0.01f};
    b->SetAngularDamping(ang);
  }
  kitBody->SetMassMatrix(2, 1, 1, 1);
  // The callback is static and finds its way back to this object through the user data.
  kitBody->SetUserData(this);
  kitBody->SetForceAndTorqueCallback(ForceAndTorque);
  ClearForces();
}

PRigidBody::~PRigidBody() {
  // The joint is attached to the kit body, so it goes first. With a joint present, world must
  // still exist here, because DestroyJoint asks it for the kit world.
  DestroyJoint();
  if (geom) {
    geom->Destroy();
    delete geom;
    geom = nullptr;
  }
  if (kitBody) kitBody->Destroy();
  kitBody.reset();
}

PkBody* PRigidBody::GetKitBody() const {
  return kitBody ? kitBody->GetKitBody() : nullptr;
}

// Hands over the totals without clearing them, so they act again on every further callback until
// ClearForces runs.
void PRigidBody::ForceAndTorque(PkBody* body, float) {
  PRigidBody* rb = static_cast<PRigidBody*>(body->GetUserData());
  if (!rb) return;
  const float f[3] = {rb->force.x, rb->force.y, rb->force.z};
  const float t[3] = {rb->torque.x, rb->torque.y, rb->torque.z};
  body->AddForce(f);
  body->AddTorque(t);
}

void PRigidBody::SetMass(float m, float ix, float iy, float iz) {
  kitBody->SetMassMatrix(m, ix, iy, iz);
  mass = m;
  inertia[0] = ix;
  inertia[1] = iy;
  inertia[2] = iz;
  invMass = m != 0 ? 1 / m : 0;
}

// Records the mass without touching the kit's mass matrix, unlike SetMass. Mass 0 gives invMass 0
// instead of a division by zero.
void PRigidBody::StoreMass(float m) {
  mass = m;
  invMass = m != 0 ? 1 / m : 0;
}

void PRigidBody::SetInertiaTensor(float ix, float iy, float iz) {
  inertiaTensor.SetIdentity();
  inertiaTensor.Set(0, 0, ix);
  inertiaTensor.Set(1, 1, iy);
  inertiaTensor.Set(2, 2, iz);
}

void PRigidBody::SetCentreOfMass(const DVector3& c) {
  // The stored copy is needed too: AddForceAtBodyPos and AddBodyForceAtBodyPos measure their lever
  // arms from it.
  centreOfMass = c;
  const float a[3] = {c.x, c.y, c.z};
  if (PkBody* b = GetKitBody()) b->SetCentreOfMass(a);
}

// Drops a leftover geometry, opens a new one and writes the offset (identity for null) into the
// caller's 16 floats at m. EndShape must follow, after the caller has filled geom.
void PRigidBody::BeginShape(int kind, const float* offsetMatrix, float* m) {
  if (geom) {
    geom->Destroy();
    delete geom;
  }
  geom = new PNewtonGeom(world);
  shape = kind;
  std::memcpy(m, offsetMatrix ? offsetMatrix : IDENTITY, 16 * sizeof(float));
  DMatrix4 om;
  std::memcpy(om.m, m, sizeof om.m);
  shapeOffset = DVector3(m[12], m[13], m[14]);
  om.ToQuat(shapeRotation);
}

// Passes the collision on if both it and the kit body exist, then frees the wrapper, so geom is
// null between shape calls.
void PRigidBody::EndShape() {
  PkBody* b = GetKitBody();
  if (b && geom->GetCollision()) b->SetCollision(geom->GetCollision());
  geom->Destroy();
  delete geom;
  geom = nullptr;
}

bool PRigidBody::CreateBox(const DVector3& boxSize, const float* offsetMatrix) {
  float m[16];
  BeginShape(SHAPE_BOX, offsetMatrix, m);
  size = boxSize;
  geom->CreateBox(size.x, size.y, size.z, m);
  EndShape();
  // Auto sleep is switched off for boxes only; spheres and hulls leave the setting alone.
  if (PkBody* b = GetKitBody()) b->SetAutoSleep(false);
  return true;
}

bool PRigidBody::CreateSphere(const DVector3& radii, const float* offsetMatrix) {
  float m[16];
  BeginShape(SHAPE_SPHERE, offsetMatrix, m);
  size = radii;
  geom->CreateSphere(size.x, size.y, size.z, m);
  EndShape();
  return true;
}

bool PRigidBody::CreateConvexHull(const char* modelName, int geobCount, int vertexCount,
                                  const float* vertices, const float* offsetMatrix) {
  float m[16];
  BeginShape(SHAPE_HULL, offsetMatrix, m);
  if (geobCount > 1) {
    qwarn(
        "PRigidBody:CreateConvexHull(); model (%s) has more than 1 geob - only the first used for "
        "convex hull",
        modelName ? modelName : "");
  }
  size = DVector3(0, 0, 0);
  // Without a geob the hull is built from 0 vertices.
  geom->CreateConvexHull(geobCount > 0 ? vertexCount : 0, vertices, 12, m);
  EndShape();
  return true;
}

void PRigidBody::SetFreeze(int state) {
  if (PkBody* b = GetKitBody()) b->SetFreezeState(state);
}

void PRigidBody::SetMaterialGroup(int id) {
  if (PkBody* b = GetKitBody()) b->SetMaterialGroup(id);
}

// Reads the kit matrix first so that the rotation part survives; the position field changes at
// once, without waiting for Sync.
void PRigidBody::SetPosition(const DVector3& p) {
  float m[16];
  kitBody->GetMatrix(m);
  m[12] = p.x;
  m[13] = p.y;
  m[14] = p.z;
  position = p;
  kitBody->SetMatrix(m);
}

// Replaces the rotation part and keeps the translation. R is not refreshed here: call
// UpdateRotationMatrix or Sync before using body-frame forces or conversions.
void PRigidBody::SetRotation(const DQuat& q) {
  float m[16];
  kitBody->GetMatrix(m);
  DMatrix3 r;
  r.FromQuat(q);
  for (int row = 0; row < 3; row++) {
    for (int c = 0; c < 3; c++)
      m[4 * c + row] = r.Get(row, c);
  }
  rotation = q;
  kitBody->SetMatrix(m);
}

void PRigidBody::UpdateRotationMatrix() {
  R.FromQuatScaled(rotation, rotation.Dot(rotation));
}

// Reaches the kit only; velocity and bodyVelocity follow at the next Sync.
void PRigidBody::SetVelocity(const DVector3& v) {
  kitBody->SetVelocity(v);
}

void PRigidBody::SetRotVelocity(const DVector3& w) {
  kitBody->SetRotVelocity(w);
}

// The pointer refers to the kitMatrix member, which the next call overwrites.
const float* PRigidBody::GetKitMatrix() {
  kitBody->GetMatrix(kitMatrix);
  return kitMatrix;
}

// The order matters: R must be refreshed before the velocity is turned into the body frame, and
// angularVelocity must keep its old value until the acceleration has been formed from it.
void PRigidBody::Sync(float dt) {
  // The kit body directly (the wrapper's calls cost as much as the copies): every car body
  // syncs every step.
  PkBody* kb = GetKitBody();
  float m[16];
  if (kb)
    kb->GetMatrix(m);
  else
    kitBody->GetMatrix(m);
  if (!Finite(position)) {
    if (!g_nanReported) {
      qwarn("PRigidBody:Sync NaN in position - repairing (this error only reported once)");
      g_nanReported = true;
    }
    position = DVector3(0, 0, 0);
    kitBody->SetMatrix(IDENTITY);
    // A kit body whose velocities went bad would break again at once.
    DVector3 v, w;
    kitBody->GetVelocity(v);
    kitBody->GetRotVelocity(w);
    if (!Finite(v)) kitBody->SetVelocity(DVector3(0, 0, 0));
    if (!Finite(w)) kitBody->SetRotVelocity(DVector3(0, 0, 0));
  } else {
    position = DVector3(m[12], m[13], m[14]);
  }
  for (int row = 0; row < 3; row++) {
    for (int c = 0; c < 3; c++)
      R.Set(row, c, m[4 * c + row]);
  }
  DMatrix4 full;
  std::memcpy(full.m, m, sizeof full.m);
  full.ToQuat(rotation);
  DVector3 w;
  if (kb) {
    float v[3], o[3];
    kb->GetVelocity(v);
    kb->GetOmega(o);
    velocity = DVector3(v[0], v[1], v[2]);
    w = DVector3(o[0], o[1], o[2]);
  } else {
    kitBody->GetVelocity(velocity);
    kitBody->GetRotVelocity(w);
  }
  // RotateBack multiplies by the transpose of R, which for a rotation is its inverse.
  bodyVelocity = RotateBack(velocity);
  const float n = w.SquaredLength();
  // Fades the acceleration out at slow spin: at 0.2 rad/s n is 0.04 and the scale 0.4. At n = 0.1
  // the factor 10 * n reaches 1, so the two branches meet without a jump.
  const float scale = n < 0.1f ? 10 * n : 1;
  // A zero step has no difference quotient; the last acceleration stays.
  if (dt > 0.000001f) angularAcceleration = (w - angularVelocity) * (scale / dt);
  angularVelocity = w;
}

void PRigidBody::BodyToWorldPos(const DVector3& p, DVector3& out) const {
  out = Rotate(p) + position;
}

void PRigidBody::BodyToWorldDir(const DVector3& v, DVector3& out) const {
  out = Rotate(v);
}

void PRigidBody::WorldToBodyDir(const DVector3& v, DVector3& out) const {
  out = RotateBack(v);
}

void PRigidBody::GetPointVelocity(const DVector3& r, DVector3& out) const {
  // Both terms in the body frame: the angular velocity is kept in world
  // coordinates, so it is turned into the body frame first.
  DVector3 v;
  v.Cross(RotateBack(angularVelocity), r);
  out = v + bodyVelocity;
}

// Replaces an earlier joint. Returns false, with joint null, when the kit body, the kit world or
// the new joint is not there.
bool PRigidBody::CreateBallJoint() {
  DestroyJoint();
  PkBody* b = GetKitBody();
  PkWorld* kit = world ? world->GetKitWorld() : nullptr;
  if (!b || !kit) return false;
  DMatrix3 rr;
  rr.FromQuat(restRotation);
  // The pivot is placed from the rest pose, not the current one: rest position (5, 0, 0), no
  // rotation and jointPivot (0, 0, 1) give (5, 0, 1).
  const DVector3 p =
      restPosition +
      DVector3(
          rr.Get(0, 0) * jointPivot.x + rr.Get(0, 1) * jointPivot.y + rr.Get(0, 2) * jointPivot.z,
          rr.Get(1, 0) * jointPivot.x + rr.Get(1, 1) * jointPivot.y + rr.Get(1, 2) * jointPivot.z,
          rr.Get(2, 0) * jointPivot.x + rr.Get(2, 1) * jointPivot.y + rr.Get(2, 2) * jointPivot.z);
  const float pivot[3] = {p.x, p.y, p.z};
  joint = kit->CreateBallJoint(pivot, b, jointParent ? jointParent->GetKitBody() : nullptr);
  if (!joint) return false;
  const float pin[3] = {0, 1, 0};
  joint->SetConeLimits(pin, 0, 0.1f);
  return true;
}

// Can be called repeatedly: joint is null afterwards whether or not there was one.
bool PRigidBody::DestroyJoint() {
  if (joint && world && world->GetKitWorld()) world->GetKitWorld()->DestroyJoint(joint);
  joint = nullptr;
  return true;
}
