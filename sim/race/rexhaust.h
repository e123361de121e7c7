// RExhaust: one exhaust of a car (group particles.backfire.exhaust<N>) and its backfire
// flames: while the car asks for them they come for `time` ms, then pause for `timeout` ms.
#pragma once

#include "zq/math/dvector3.h"

class RCar;
class RParticleManager;
class WorldParticleEmitter;

class RExhaust {
 public:
  RExhaust(int number, const DVector3& position, const DVector3& direction, const char* type,
           RCar* car, RParticleManager* particles);
  ~RExhaust();
  RExhaust(const RExhaust&) = delete;
  RExhaust& operator=(const RExhaust&) = delete;

  // At simulation time t (ms), with the car's flame and pause times: spawns or waits. True
  // when flames came out.
  bool UpdateBackfire(int t, int time, int timeout);

  WorldParticleEmitter* GetBackfireSystem() const { return backfire; }
  bool IsPausing() const { return pause; }

 private:
  int number;
  DVector3 position, direction;
  RCar* car;
  RParticleManager* particles;
  WorldParticleEmitter* backfire = nullptr;
  WorldParticleEmitter* smoke = nullptr;
  DVector3 startDirection{0, 0, 1};
  bool started = false;
  int last = 0;
  int accumulated = 0;
  bool pause = false;
};
