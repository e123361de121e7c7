/*
 * Presents only the manifold points within TOUCH_DISTANCE, since a manifold also keeps points that
 * are still apart.
 */
#include "platform/physkit/pkcontactjoint.h"

#include <btBulletCollisionCommon.h>

namespace {
constexpr float TOUCH_DISTANCE = 0.01f;
}

PkContactJoint::PkContactJoint(btPersistentManifold* m, PkBody* b0, PkBody* b1, float dtSeconds)
    : manifold(m), body0(b0), body1(b1), dt(dtSeconds) {}

int PkContactJoint::GetContactCount() const {
  int n = 0;
  for (int i = 0; i < manifold->getNumContacts(); i++) {
    if (manifold->getContactPoint(i).getDistance() <= TOUCH_DISTANCE) n++;
  }
  return n;
}

// Must filter as GetContactCount does, or indices shift: with distances 0.02, -0.001 and 0.005,
// index 1 is manifold point 2. An index past the end gives the last touching point.
PkContact PkContactJoint::GetContact(int index) const {
  int n = 0;
  int last = 0;
  for (int i = 0; i < manifold->getNumContacts(); i++) {
    if (manifold->getContactPoint(i).getDistance() > TOUCH_DISTANCE) continue;
    last = i;
    if (n++ == index) break;
  }
  return PkContact(&manifold->getContactPoint(last), body0, body1, dt);
}
