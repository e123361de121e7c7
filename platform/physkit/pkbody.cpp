/*
 * Ties a Bullet rigid body to the kit's view of a pose. Bullet simulates about the centre of mass
 * while callers place the body's own origin, so com is added when a matrix goes in, taken off when
 * it comes out, and built into the child shape. A change of mass or collision runs through
 * RebuildShape, with Reinsert around it when the body must also enter Bullet's world anew. Setters
 * drop non-finite input whole and keep the old value.
 */
#include "platform/physkit/pkbody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pklanes.h"
#include "platform/physkit/pkworld.h"

namespace {

bool Finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Sign 1 leads from the body's origin to its centre of mass, -1 leads back.
btTransform Translation(const float* c, float sign) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(btVector3(sign * c[0], sign * c[1], sign * c[2]));
  return t;
}

btTransform FromMatrix(const float* m) {
  btTransform t;
  t.setFromOpenGLMatrix(m);
  return t;
}

// The kit's own sleeping thresholds suit slow bodies of the size of a car.
constexpr float SLEEP_LINEAR = 0.05f;
constexpr float SLEEP_ANGULAR = 0.05f;

}  // namespace

PkBody::PkBody(PkWorld* w, PkCollision* c) : world(w) {
  // Either way the body ends up with one reference: CreateNull returns a shape that already counts
  // one, a given shape gets an AddRef. The destructor can thus release once without asking which
  // it was.
  collision = c ? c : PkCollision::CreateNull();
  if (c) c->AddRef();
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr, btVector3(0, 0, 0));
  body = new btRigidBody(info);
  body->setUserPointer(this);
  body->setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
  body->setDamping(linearDamping, angularDamping[0]);
  // Must come before addRigidBody, which skips a body that has no shape and sorts it as static or
  // dynamic by its mass.
  RebuildShape();
  world->GetDynamicsWorld()->addRigidBody(body);
}

PkBody::~PkBody() {
  // The rigid body goes first because it points at the shapes. It must already be out of the
  // dynamics world, since nothing here removes it.
  delete body;
  delete compound;
  collision->Release();
}

bool PkBody::IsStatic() const {
  // A tree overrides the mass but does not erase it: a body of mass 5 given a tree turns static,
  // and is dynamic again with mass 5 once it gets a box.
  return mass <= 0 || collision->GetKind() == PkCollision::KIND_TREE;
}

void PkBody::RebuildShape() {
  btCompoundShape* old = compound;
  compound = nullptr;
  if (collision->GetKind() == PkCollision::KIND_TREE) {
    body->setCollisionShape(collision->GetKitShape());
  } else {
    compound = new btCompoundShape(false, 1);
    // The compound's origin is the centre of mass, so the shape moves the other way: with com (0,
    // 1, 0) and no offset the child sits at (0, -1, 0).
    compound->addChildShape(Translation(com, -1) * FromMatrix(collision->GetOffsetMatrix()),
                            collision->GetKitShape());
    body->setCollisionShape(compound);
  }
  // Deleted only now, when the rigid body no longer points at it.
  delete old;
  if (IsStatic()) {
    body->setMassProps(0, btVector3(0, 0, 0));
  } else {
    // Bullet turns an inertia of 0 into an inverse of 0, so the body does not spin about that
    // axis.
    body->setMassProps(mass, btVector3(inertia[0], inertia[1], inertia[2]));
  }
  // setMassProps changes just the local inertia; this carries it over to the world frame at the
  // present orientation.
  body->updateInertiaTensor();
}

void PkBody::Reinsert() {
  btDiscreteDynamicsWorld* dw = world->GetDynamicsWorld();
  // The kit puts static bodies to sleep when they are added; a body that
  // turns dynamic starts awake.
  const bool wake = body->isStaticObject() && !IsStatic();
  // Bullet sorts a body as static or dynamic when it is added, hence the removal. The wake flag
  // had to be read before RebuildShape: Bullet's flag still shows the old state there, IsStatic
  // already the new one.
  dw->removeRigidBody(body);
  RebuildShape();
  dw->addRigidBody(body);
  if (IsStatic()) {
    // SetVelocity and SetOmega refuse static bodies, so a leftover speed could not be cleared
    // later.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  body->setDamping(linearDamping, (angularDamping[0] + angularDamping[1] + angularDamping[2]) / 3);
  if (wake) body->forceActivationState(ACTIVE_TAG);
  UpdateActivation();
}

void PkBody::UpdateActivation() {
  if (IsStatic()) return;
  const int state = body->getActivationState();
  if (state == ISLAND_SLEEPING) return;
  // Forced, because setActivationState does not leave DISABLE_DEACTIVATION. A sleeping body
  // returned above and takes up the autoSleep choice when SetFreezeState(0) wakes it.
  body->forceActivationState(autoSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  body->setDeactivationTime(0);
}

void PkBody::SetMatrix(const float m[16]) {
  for (int i = 0; i < 16; i++) {
    if (!std::isfinite(m[i])) return;
  }
  // With no rotation, a pose at (5, 0, 0) and com (0, 1, 0), Bullet's transform lies at (5, 1, 0).
  const btTransform t = FromMatrix(m) * Translation(com, 1);
  body->setWorldTransform(t);
  body->setInterpolationWorldTransform(t);
  // Refreshes the broad-phase bounds at once, so a query made before the next step finds the body
  // at its new place.
  world->GetDynamicsWorld()->updateSingleAabb(body);
}

// The pose times Translation(-com) as the kit multiplies transforms (basis * identity, the
// basis's rows . -com + origin), written in OpenGL order. With SSE the columns are taken four
// lanes at a time: each lane does the kit's scalar operations with the same grouping (the
// products by the identity's ones and zeros included, so signed zeros come out as the kit's);
// only operands of a sum or product may be swapped, the same bits unless both are NaNs, so a NaN
// in the result (which every value flows into) sends the matrix to the kit's own product.
void PkBody::GetMatrix(float m[16]) const {
  const btTransform& t = body->getWorldTransform();
#if defined(__SSE2__)
  using namespace pklanes;
  V col[3];
  Columns(t.getBasis(), col);
  const V x = RowsDot(col, _mm_setr_ps(1, 0, 0, 0)), y = RowsDot(col, _mm_setr_ps(0, 1, 0, 0)),
          z = RowsDot(col, _mm_setr_ps(0, 0, 1, 0));
  const V o = _mm_add_ps(RowsDot(col, _mm_setr_ps(-1 * com[0], -1 * com[1], -1 * com[2], 0)),
                         _mm_loadu_ps(&t.getOrigin()[0]));
  // Mask 7 looks at the x, y and z lanes; the fourth is padding and may hold anything.
  if (!(_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(x, y), _mm_cmpunord_ps(z, o))) & 7)) {
    _mm_storeu_ps(m, x);
    _mm_storeu_ps(m + 4, y);
    _mm_storeu_ps(m + 8, z);
    _mm_storeu_ps(m + 12, o);
    // The store above also wrote o's padding lane here.
    m[15] = 1;
    return;
  }
#endif
  (t * Translation(com, -1)).getOpenGLMatrix(m);
}

void PkBody::SetVelocity(const float v[3]) {
  if (IsStatic() || !Finite3(v)) return;
  body->setLinearVelocity(btVector3(v[0], v[1], v[2]));
  body->setInterpolationLinearVelocity(body->getLinearVelocity());
}

void PkBody::GetVelocity(float v[3]) const {
  const btVector3& l = body->getLinearVelocity();
  v[0] = l.x();
  v[1] = l.y();
  v[2] = l.z();
}

void PkBody::SetOmega(const float w[3]) {
  if (IsStatic() || !Finite3(w)) return;
  body->setAngularVelocity(btVector3(w[0], w[1], w[2]));
  body->setInterpolationAngularVelocity(body->getAngularVelocity());
}

void PkBody::GetOmega(float w[3]) const {
  const btVector3& a = body->getAngularVelocity();
  w[0] = a.x();
  w[1] = a.y();
  w[2] = a.z();
}

void PkBody::SetMassMatrix(float m, float ixx, float iyy, float izz) {
  if (!std::isfinite(m) || !std::isfinite(ixx) || !std::isfinite(iyy) || !std::isfinite(izz))
    return;
  const bool wasStatic = IsStatic();
  mass = m > 0 ? m : 0;
  inertia[0] = std::fabs(ixx);
  inertia[1] = std::fabs(iyy);
  inertia[2] = std::fabs(izz);
  // Going from 1000 to 1200 needs just new mass properties; going from 0 to 1000 changes the kind
  // of body and needs Reinsert. With a tree the kind stays static.
  if (wasStatic != IsStatic()) {
    Reinsert();
  } else {
    RebuildShape();
  }
}

void PkBody::GetMassMatrix(float& m, float& ixx, float& iyy, float& izz) const {
  m = mass;
  ixx = inertia[0];
  iyy = inertia[1];
  izz = inertia[2];
}

void PkBody::SetCentreOfMass(const float c[3]) {
  if (!Finite3(c)) return;
  float m[16];
  // Read with the old com and written back below with the new one, so the origin stays put while
  // Bullet's transform moves. For a body at (5, 0, 0), a com going from zero to (0, 1, 0) moves it
  // to (5, 1, 0).
  GetMatrix(m);
  for (int i = 0; i < 3; i++)
    com[i] = c[i];
  if (compound) {
    compound->updateChildTransform(0,
                                   Translation(com, -1) * FromMatrix(collision->GetOffsetMatrix()));
  }
  SetMatrix(m);
}

void PkBody::GetCentreOfMass(float c[3]) const {
  for (int i = 0; i < 3; i++)
    c[i] = com[i];
}

void PkBody::SetCollision(PkCollision* c) {
  PkCollision* next = c ? c : PkCollision::CreateNull();
  // Taken before the old reference is dropped, so setting the present collision again does not
  // delete it.
  if (c) c->AddRef();
  float m[16];
  GetMatrix(m);
  PkCollision* old = collision;
  collision = next;
  Reinsert();
  SetMatrix(m);
  // Last, because the rigid body and the old compound use the old shape until Reinsert has
  // replaced them.
  old->Release();
}

void PkBody::AddForce(const float f[3]) {
  if (!Finite3(f)) return;
  for (int i = 0; i < 3; i++)
    force[i] += f[i];
}

void PkBody::AddTorque(const float t[3]) {
  if (!Finite3(t)) return;
  for (int i = 0; i < 3; i++)
    torque[i] += t[i];
}

void PkBody::GetForce(float f[3]) const {
  for (int i = 0; i < 3; i++)
    f[i] = force[i];
}

void PkBody::GetTorque(float t[3]) const {
  for (int i = 0; i < 3; i++)
    t[i] = torque[i];
}

void PkBody::SetFreezeState(int state) {
  if (IsStatic()) return;
  if (state) {
    body->forceActivationState(ISLAND_SLEEPING);
    // The rest force and torque count as not recorded after a forced sleep.
    restValid = false;
  } else {
    body->forceActivationState(autoSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    // Without this, time at rest gathered earlier could send the body back to sleep early.
    body->setDeactivationTime(0);
    outOfWorld = false;
  }
}

int PkBody::GetFreezeState() const {
  // A static body can report 1 as well, since Bullet puts it to sleep when it is added.
  return body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
}

void PkBody::SetAutoSleep(bool on) {
  autoSleep = on;
  UpdateActivation();
}

void PkBody::SetLinearDamping(float d) {
  if (!std::isfinite(d)) return;
  linearDamping = d < 0 ? 0 : (d > 1 ? 1 : d);
  // Bullet has a single angular factor, so the axes are averaged: 0.1, 0.2 and 0.6 give 0.3.
  body->setDamping(linearDamping, (angularDamping[0] + angularDamping[1] + angularDamping[2]) / 3);
}

void PkBody::SetAngularDamping(const float d[3]) {
  if (!Finite3(d)) return;
  for (int i = 0; i < 3; i++)
    angularDamping[i] = d[i] < 0 ? 0 : (d[i] > 1 ? 1 : d[i]);
  body->setDamping(linearDamping, (angularDamping[0] + angularDamping[1] + angularDamping[2]) / 3);
}

void PkBody::GetAngularDamping(float d[3]) const {
  for (int i = 0; i < 3; i++)
    d[i] = angularDamping[i];
}

void PkBody::ForEachPolygon(PkPolygonCallback callback, void* user) const {
  float m[16];
  GetMatrix(m);
  collision->ForEachPolygon(m, callback, user);
}
