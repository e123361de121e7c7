// RSceneAudio: the part of the sound system that the scene drives once per frame: the 3D
// listener and the system's update. The manager hands the scene its sound system through
// this interface; without one the scene skips the listener.
#pragma once

#include "zq/math/dvector3.h"

class RSceneAudio {
 public:
  virtual ~RSceneAudio() = default;

  virtual void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffFactor) = 0;
  virtual void SetListener(const DVector3& position, const DVector3& velocity,
                           const DVector3& forward, const DVector3& up) = 0;
  virtual void Update() = 0;
};
