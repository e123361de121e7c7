// RChairState: the first local car as the motion-seat and dash outputs see it, filled by the
// race through RControlHost::GetChairCar. World axes: x, y up, z.
#pragma once

struct RChairState {
  int timeMs = 0;
  float acceleration[3] = {};      // this step, m/s2
  float prevAcceleration[3] = {};  // the previous step's
  float orientation[9] = {};       // the body's 3x3 matrix as it stores it
  float aligningTorqueSum = 0;     // of the wheels on the ground, Nm
  float position[3] = {};
  float velocity[3] = {};
  float speed = 0;
  int wheelCount = 0;
  float wheelSpeed[4] = {};  // rad/s
  float engineRadS = 0, engineTorque = 0;
  int gear = 0;
  float steerAngle = 0;
  float odometer = 0;
  int suspensionCount = 0;
  float springTravel[4] = {};
  float throttle = 0, brakes = 0, handbrake = 0;
  float pitch = 0, roll = 0;
  float gravity = 9.80665f;
  int racePosition = 1;  // 1-based
  int lastSplitMs = 0;
  int paceNote = -1;  // the pace note the car is at, -1 none
  int lapTimeMs = 0, bestLapMs = 0;
  bool indicatorLeft = false, indicatorRight = false, lights = false, highBeam = false;
  int trackPreview = 0;
};
