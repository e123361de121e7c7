// RControlCar: the first local car as the controllers' outputs see it (force feedback and the
// rpm lights), filled by the race through RControlHost::GetLocalCar.
#pragma once

struct RControlCar {
  bool computerDriven = false;
  // The engine's 0..1 position between its warning rpms.
  float rpmWarning = 0.0f;
  // Length of the body's velocity, m/s.
  float speed = 0.0f;
};
