// RDirectorCamera: a television-style camera that films one car in short shots. Each shot has a
// type (variation 0..7): roadside, close low side, tracking alongside, rising ahead, low across
// the road and three orbits. Every simulation millisecond it computes an eye and a look-at point
// from the car and the track's centre spline, eased by a soft limiter, and the springs follow
// them. The zq director asks for the next shot when IsGoodShot turns false. The scene owns eight
// of them (one per variation).
#pragma once

#include "physics/psoftlimiter.h"
#include "sim/vehicle/rcamera.h"

class RDirectorHost;

class RDirectorCamera : public RCamera {
 public:
  RDirectorCamera(int variation, RDirectorHost* host);

  // Only variation 5 is supported; others warn and only restart the shot.
  void SetVariation(int v);
  int GetVariation() const { return variation; }
  void Switch() override;
  void Integrate() override;
  bool IsGoodShot() override;

  bool IsVariation7() const { return variation == 7; }
  bool IsVariation0To4() const { return variation >= 0 && variation <= 4; }
  bool IsRaceNotStarted() const;
  // |v|^2 x 0.005 below |v|^2 = 200, else 1.
  float GetSpeedFactor() const;

  int shotBits = 0;
  PSoftLimiter curve;
  float startDistance = 0;
  DVector3 carPosition, lookAt, eye;
  bool firstStep = true;

 private:
  void RandomSprings();
  // Finds the car; false without one.
  bool RefreshCar();
  DVector3 TrackPoint(float d, float l) const;

  int variation;
  int secondCounter = 0;
  RDirectorHost* host;
};
