// WorldWind: the wind of the scene's atmosphere: a direction and a power that swings linearly
// between power - variance and power + variance. The environment makes it from the track's
// settings; the particles read the program-wide one.
#pragma once

#include "zq/math/dvector3.h"

class WorldWind {
 public:
  WorldWind(const DVector3& direction, int directionVariance, float directionChangeRate, float power,
            float powerVariance, float powerChangeRate);

  // Moves the phase by step; a step of 0 keeps the power where the phase holds it.
  void Update(float step);

  const DVector3& GetDirection() const { return currentDirection; }
  float GetPower() const { return currentPower; }
  float GetConfiguredPower() const { return power; }
  float GetPowerVariance() const { return powerVariance; }
  int GetDirectionVariance() const { return directionVariance; }
  float GetDirectionChangeRate() const { return directionChangeRate; }
  float GetPowerChangeRate() const { return powerChangeRate; }

  // The wind particles use; null for none. Not owned.
  static WorldWind* GetGlobal();
  static void SetGlobal(WorldWind* wind);

 private:
  DVector3 direction;
  int directionVariance;
  float directionChangeRate;
  float power, powerVariance, powerChangeRate;
  DVector3 currentDirection;
  float currentPower;
  float phase = 0;
  float phaseSign = 1;
};
