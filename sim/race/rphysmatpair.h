// RPhysMatPair: the contact behaviour of two physical materials (collision, elasticity,
// softness, friction) and the sounds and particles of their impacts and scratches. Owned by
// the materials manager, which frees its samples.
#pragma once

#include "platform/physkit/pkcallbacks.h"

struct RPhysMatPair {
  int id0 = -1, id1 = -1;
  bool collide = true;
  float elasticity = 0.4f;
  float kineticFriction = 0.5f;
  float staticFriction = 0.9f;
  float softness = 0.1f;
  float scratchAngleThreshold = 0.1f;
  float scratchSmoothness = 1.0f;
  int impactSound = 0;             // sample handle, owned
  float impactFactor = 1.0f;       // volume per m/s of normal speed
  float impactSpeedThreshold = 0;  // m/s
  int impactParticles = 0;
  int scratchSound = 0;             // sample handle, owned, looping
  float scratchFactor = 1.0f;       // volume per newton of contact force
  float scratchForceThreshold = 0;  // N
  int scratchParticles = 0;
  // Null: a callback that always returns 1, and the manager's contact processing. Both get the
  // manager as their user pointer.
  PkOverlapCallback overlapCallback = nullptr;
  PkContactProcessCallback processCallback = nullptr;
};
