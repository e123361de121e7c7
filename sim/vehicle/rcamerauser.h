// RCameraUser: what the driver moves on a car camera with the keypad: angles and offsets added to
// the camera's own, and their rates, which the camera integrates every simulation millisecond.
// Plain record, held by RCamera.
#pragma once

struct RCameraUser {
  float angle[3] = {};       // x, y, z, degrees
  float offset[3] = {};      // x, y, z, metres
  float angleRate[3] = {};   // degrees per second
  float offsetRate[3] = {};  // metres per second
};
