// PNewtonWorld: the one physics world of a program run, over the physics kit.
// The race manager creates it; the scene steps it every 1 ms. A second world
// is refused (reported, and it stays without a kit world).
#pragma once

#include "zq/math/dvector3.h"

class PkWorld;

class PNewtonWorld {
 public:
  PNewtonWorld();
  ~PNewtonWorld();
  PNewtonWorld(const PNewtonWorld&) = delete;
  PNewtonWorld& operator=(const PNewtonWorld&) = delete;

  // Resets contactCount, then advances the kit world by dt seconds (0: a
  // collision and contact pass without integration).
  void Update(float dt);
  // The kit world's box; then every body moves up at 1 m/s and is unfrozen.
  void SetWorldSize(const DVector3& min, const DVector3& max);

  // Null for a refused second world.
  PkWorld* GetKitWorld() const { return world; }
  int GetContactCount() const { return contactCount; }
  // The world that exists, or null.
  static PNewtonWorld* GetInstance();

  // Times the default contact callback ran since the last Update began.
  int contactCount = 0;

 private:
  static void DefaultContact(class PkContactJoint& joint, float dt, void* user);
  PkWorld* world = nullptr;
};
