// RCarPhysicsOutput: the record a full physics plug-in fills each step (556 bytes, little-endian
// ints and IEEE single floats, in the plug-in's axes until converted). Every field is 4 bytes,
// so the layout has no padding.
#pragma once

struct RCarPhysicsOutput {
  float pos[3];
  float vel[3];
  float acc[3];
  float rotAcc[3];
  float m[9];  // orientation rows x, y, z
  float engineRotVel;
  float ffValue;
  float value92;
  float steerPos;
  float value100;
  int gear;
  float wheel[4][16];  // per wheel: [1] is checked, [13] is the suspension length
  float motion[18];
  float reserved[30];

  // True when a value the car would apply is not a number.
  bool HasNaN() const;
};

static_assert(sizeof(RCarPhysicsOutput) == 556, "plug-in output layout");
