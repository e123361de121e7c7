/*
 * Wraps one Bullet manifold point in place, so the setters change the solver's own restitution,
 * friction and ERP fields. Speeds come from the bodies' present velocities, while the force comes
 * from impulses stored on the point. SetFriction picks its coefficient from the sliding speed at
 * the moment of the call.
 */
#include "platform/physkit/pkcontact.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"

namespace {

btVector3 PointVelocity(const PkBody* b, const btVector3& p) {
  if (!b || b->IsStatic()) return btVector3(0, 0, 0);
  const btRigidBody* rb = b->GetKitBody();
  return rb->getLinearVelocity() +
         rb->getAngularVelocity().cross(p - rb->getCenterOfMassPosition());
}

// NaN and both infinities give lo, so an infinite friction becomes 0, not 1000.
float Clamp(float v, float lo, float hi) {
  if (!std::isfinite(v)) return lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

PkContact::PkContact(btManifoldPoint* p, const PkBody* b0, const PkBody* b1, float dtSeconds)
    : point(p), body0(b0), body1(b1), dt(dtSeconds) {}

uint64_t PkContact::GetId() const {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(point->m_userPersistentData));
}

// Body 0 is asked first, so its face wins when both are trees.
int PkContact::GetFaceAttribute() const {
  const PkCollision* c0 = body0 ? body0->GetCollision() : nullptr;
  const PkCollision* c1 = body1 ? body1->GetCollision() : nullptr;
  if (c0 && c0->GetKind() == PkCollision::KIND_TREE)
    return c0->GetTreeFaceAttribute(point->m_index0);
  if (c1 && c1->GetKind() == PkCollision::KIND_TREE)
    return c1->GetTreeFaceAttribute(point->m_index1);
  return 0;
}

float PkContact::GetNormalSpeed() const {
  const btVector3 rel = PointVelocity(body0, point->m_positionWorldOnA) -
                        PointVelocity(body1, point->m_positionWorldOnB);
  // The normal points towards body 0, so closing motion has a negative dot product: body 0 falling
  // at 2 m/s onto a still floor with normal (0, 1, 0) gives 2.
  return -rel.dot(point->m_normalWorldOnB);
}

float PkContact::GetTangentSpeed() const {
  const btVector3 rel = PointVelocity(body0, point->m_positionWorldOnA) -
                        PointVelocity(body1, point->m_positionWorldOnB);
  const btVector3& n = point->m_normalWorldOnB;
  return (rel - n * rel.dot(n)).length();
}

void PkContact::GetForce(float f[3]) const {
  btVector3 v(0, 0, 0);
  // Impulse over step time is force: 0.5 N s in 0.01 s is 50 N. A zero step reports no force
  // instead of dividing by zero.
  if (dt > 0) {
    v = (point->m_normalWorldOnB * point->m_appliedImpulse +
         point->m_lateralFrictionDir1 * point->m_appliedImpulseLateral1 +
         point->m_lateralFrictionDir2 * point->m_appliedImpulseLateral2) /
        dt;
  }
  f[0] = v.x();
  f[1] = v.y();
  f[2] = v.z();
}

void PkContact::GetPositionAndNormal(float p[3], float n[3]) const {
  for (int i = 0; i < 3; i++) {
    p[i] = point->m_positionWorldOnB[i];
    n[i] = point->m_normalWorldOnB[i];
  }
}

float PkContact::GetPenetration() const {
  return -point->getDistance();
}

void PkContact::SetElasticity(float e) {
  point->m_combinedRestitution = Clamp(e, 0, 1);
}

float PkContact::GetElasticity() const {
  return point->m_combinedRestitution;
}

void PkContact::SetFriction(float staticCoef, float kineticCoef, int) {
  const float c = GetTangentSpeed() < STATIC_SPEED ? staticCoef : kineticCoef;
  point->m_combinedFriction = Clamp(c, 0, 1000);
}

float PkContact::GetFriction() const {
  return point->m_combinedFriction;
}

// Softness 0 gives 0.8, 0.5 gives 0.4, and 1 stops at the floor of 0.05, so the softest contact
// still recovers.
void PkContact::SetSoftness(float s) {
  // Harder contacts push penetration out faster; 0.8 is the kit's own rate.
  point->m_contactERP = std::fmax(0.05f, 0.8f * (1 - Clamp(s, 0, 1)));
  // Without this flag the solver ignores m_contactERP.
  point->m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
}

void PkContact::ApplyDefaults(float softness, float elasticity, float staticCoef,
                              float kineticCoef) {
  SetSoftness(softness);
  SetElasticity(elasticity);
  SetFriction(staticCoef, kineticCoef, 0);
}
