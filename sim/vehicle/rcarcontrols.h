// RCarControls: the controls of one car for one 1 ms step, filled by the controller engine or
// the AI driver and handed to RCar::SetControls. A plain record of floats.
#pragma once

struct RCarControls {
  float steer = 0;  // -1..1, positive steers left
  float throttle = 0;
  float brakes = 0;
  float spare0[2] = {0, 0};
  float clutch = 0;  // 1 = pedal fully pressed
  float handbrake = 0;
  float spare1 = 0;
  float horn = 0;
  float spare2[24] = {};
  float indicatorLeft = 0, indicatorRight = 0, hazardLights = 0;

  void Clear() { *this = RCarControls(); }
};
