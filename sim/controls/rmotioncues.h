// The motion cues of the first local car for a motion-platform controller, and when the motion
// must come down.
#pragma once

struct QMotionCommand;
class RControlHost;

struct RMotionCueResult {
  bool hasCar = false;
  // The device safety bits or the car's race flags asked for a stop.
  bool safetyStop = false;
  // 0..1: what the cues are scaled by (0 without a car, on a stop or outside a running race;
  // t / buildupTime while building up).
  float intensity = 0;
};

// Fills the cues (platform axes: x = car z, y = -car x, z = -car y), the steering torque and
// the engine values into cues; the torque also into steerTorque.
RMotionCueResult rMotionCues(RControlHost* host, bool measuredRotAcc, int buildupTime, QMotionCommand* cues,
                             float* steerTorque);
