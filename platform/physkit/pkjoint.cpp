/*
 * Builds one of two Bullet constraints from the stored world pivot, pin and limits: a plain
 * point-to-point joint without limits, or a six-axis one with locked translation. Changing limits
 * removes the old constraint and builds a new one against the bodies' present poses.
 */
#include "platform/physkit/pkjoint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkworld.h"

PkJoint::PkJoint(PkWorld* w, const float p[3], PkBody* c, PkBody* par)
    : world(w), child(c), parent(par) {
  for (int i = 0; i < 3; i++)
    pivot[i] = p[i];
}

PkJoint::~PkJoint() {
  Remove();
}

void PkJoint::GetPivot(float p[3]) const {
  for (int i = 0; i < 3; i++)
    p[i] = pivot[i];
}

// The world must let go of the constraint before it is deleted. Nulling the pointer makes a second
// call harmless and is what IsBroken reports.
void PkJoint::Remove() {
  if (!constraint) return;
  world->GetDynamicsWorld()->removeConstraint(constraint);
  delete constraint;
  constraint = nullptr;
}

void PkJoint::SetConeLimits(const float p[3], float maxConeAngle, float maxTwistAngle) {
  if (!child) return;
  btVector3 axis(p[0], p[1], p[2]);
  // A zero or non-finite pin cannot be normalized, so world up stands in.
  if (!std::isfinite(axis.length2()) || axis.length2() < 1e-12f) axis = btVector3(0, 1, 0);
  axis.normalize();
  for (int i = 0; i < 3; i++)
    pin[i] = axis[i];
  // Negative and non-finite angles become 0, which means free.
  cone = std::isfinite(maxConeAngle) && maxConeAngle > 0 ? maxConeAngle : 0;
  twist = std::isfinite(maxTwistAngle) && maxTwistAngle > 0 ? maxTwistAngle : 0;
  Remove();
  Build();
}

void PkJoint::Build() {
  if (!child) return;
  btRigidBody* c = child->GetKitBody();
  btRigidBody* p = parent ? parent->GetKitBody() : nullptr;
  const btVector3 at(pivot[0], pivot[1], pivot[2]);
  if (cone == 0 && twist == 0) {
    const btVector3 inChild = c->getCenterOfMassTransform().inverse() * at;
    if (p) {
      constraint = new btPoint2PointConstraint(*c, *p, inChild,
                                               p->getCenterOfMassTransform().inverse() * at);
    } else {
      constraint = new btPoint2PointConstraint(*c, inChild);
    }
  } else {
    // Frame axis x is the pin; twist about it sits in the middle of the
    // angle order, away from the order's singular angle.
    const btVector3 x(pin[0], pin[1], pin[2]);
    btVector3 y, z;
    btPlaneSpace1(x, y, z);
    // The constructor takes rows, so x, y and z end up as columns and the frame's x axis maps to
    // the pin.
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    const btTransform frame(basis, at);
    const btTransform inChild = c->getCenterOfMassTransform().inverse() * frame;
    btGeneric6DofSpring2Constraint* g;
    if (p) {
      g = new btGeneric6DofSpring2Constraint(
          *p, *c, p->getCenterOfMassTransform().inverse() * frame, inChild, RO_YXZ);
    } else {
      // The child is the constraint's second body here too, as in the form with a parent, so the
      // angle signs agree.
      g = new btGeneric6DofSpring2Constraint(*c, inChild, RO_YXZ);
    }
    g->setLinearLowerLimit(btVector3(0, 0, 0));
    g->setLinearUpperLimit(btVector3(0, 0, 0));
    // A lower limit above the upper one leaves the axis free.
    const btScalar tw = twist > 0 ? twist : -1;
    const btScalar cn = cone > 0 ? cone : -1;
    // With cone 0.5 and twist 0 the limits run from (1, -0.5, -0.5) to (-1, 0.5, 0.5): twist is
    // free, the other two axes stop at 0.5 either way.
    g->setAngularLowerLimit(btVector3(tw > 0 ? -tw : 1, cn > 0 ? -cn : 1, cn > 0 ? -cn : 1));
    g->setAngularUpperLimit(btVector3(tw > 0 ? tw : -1, cn > 0 ? cn : -1, cn > 0 ? cn : -1));
    constraint = g;
  }
  // The true argument turns off collisions between the two linked bodies.
  world->GetDynamicsWorld()->addConstraint(constraint, true);
}
