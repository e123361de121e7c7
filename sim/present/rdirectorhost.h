// RDirectorHost: what the director camera asks of the race: the car to film, the track's centre
// spline, the race state and the switch to the track cameras. The scene implements it; a test
// may stand in. Not owned by the camera.
#pragma once

#include "zq/math/dvector3.h"

class RCar;

class RDirectorHost {
 public:
  virtual ~RDirectorHost() = default;
  // The scene's focus car, else its first car; null without cars.
  virtual RCar* GetDirectedCar() const = 0;
  // The car's distance along the track (m) and its place across the road (0 left edge, 1 right).
  virtual float GetCarTrackDistance(const RCar* car) const = 0;
  virtual float GetCarLateral(const RCar* car) const = 0;
  // The point of the centre spline at distance d (m) and lateral fraction l; false without one.
  virtual bool GetTrackPoint(float d, float l, DVector3* out) const = 0;
  // 3 and above while the race runs; the race time in ms.
  virtual int GetRaceState() const = 0;
  virtual int GetRaceTime() const = 0;
  // The car counts as driving (not parked, frozen or hidden).
  virtual bool IsCarDriving(const RCar* car) const = 0;
  // camera.auto_switch_director_track_cam.
  virtual bool IsDirectorTrackMode() const = 0;
  // Hands the picture to the track cameras (camera mode 1).
  virtual void SwitchToTrackCameras() = 0;
};
