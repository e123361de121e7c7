// RMotionCar: the first local car as the motion-platform controllers see it, filled by the race
// through RControlHost::GetMotionCar. Car axes: x right, y up, z forward.
#pragma once

#include <cstdint>

struct RMotionCar {
  // The body's acceleration with its gravity term, m/s2.
  float acceleration[3] = {};
  // Rotational acceleration measured on the body, and the car's own stored values, rad/s2.
  float measuredRotAcc[3] = {};
  float storedRotAcc[3] = {};
  float angularVelocity[3] = {};
  float pitch = 0, roll = 0;
  // The steering torque from the car's physics plug-in, when it runs one.
  bool pluginTorque = false;
  float steerTorque = 0;
  int gear = 0;  // 0-based
  float rpm = 0;
  float clutch = 0;
  int raceFlags = 0;    // 1 disqualified, 2 car problem
  bool raceRunning = false;
};
