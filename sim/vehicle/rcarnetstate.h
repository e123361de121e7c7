// RCarNetState: places a car that another machine simulates from the last car state received
// for it. By default it blends from the shown pose towards where the received state predicts
// the car will be, over a correction time T (a cubic curve for the position, a spherical blend
// for the orientation), then extrapolates with the received velocity; the linear mode
// extrapolates at once. Every car owns one; for a local car it only holds its next send time.
#pragma once

#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RCarNetState {
 public:
  enum Flags { BLENDING = 0x1 };

  // The orientation and pose of the car become the shown and received state; flags and times
  // stay. Called on every warp.
  void Reset(RCar* car);
  // A state received for the car at message time tMs (already in this machine's time).
  void Store(RCar* car, int tMs, const DVector3& position, const DVector3& velocity,
             const DQuat& orientation);
  // Places the car for this step instead of the physics.
  void Apply(RCar* car);

  // The correction time T in seconds, from multiplayer.time_per_update and
  // multiplayer.lag.correct_factor; computed once per process.
  static void SetupCorrectionTime(const QInfo* mainIni);
  static float GetCorrectionTime();
  static float GetCorrectFactor();
  // Forgets T, so that the next Apply reads the settings again (a settings reload, tests).
  static void ResetCorrectionTime();

  int flags = 0;
  int nextSendTime = 0;
  int lastTime = 0;
  int delay = 0;
  DVector3 position, velocity, acceleration;
  DQuat startRotation, rotation, targetRotation;
  // position(s) = a3 s^3 + a2 s^2 + a1 s + a0, s in 0..1.
  DVector3 curve[4];

  DVector3 CurveAt(float s) const;

 private:
  static bool IsLinear(const RCar* car);
};
