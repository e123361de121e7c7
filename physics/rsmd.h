// RSMD: a spring-mass-damper that follows a moving target; it smooths
// cameras and AI outputs. With k or maxDist 0 it sticks to the target.
#pragma once

#include <memory>

#include "zq/math/dvector3.h"

class QInfo;

class RSMD {
 public:
  struct Target {
    DVector3 position, velocity, spare;
  };

  RSMD(float mass, float k, float damping);
  void Load(QInfo* ini, const char* prefix);
  void Save(QInfo* ini, const char* prefix) const;
  void Reset(const DVector3& position, const DVector3* velocity);
  void SetTarget(const DVector3& position, const DVector3* velocity);
  void Update(float dt);

  float mass, k, damping;
  float maxDist = 10;
  DVector3 position;
  std::unique_ptr<Target> target;
  DVector3 velocity;
  float spare[3] = {0, 0, 0};
  DVector3 force;
};
