// RCarPhysicsInput: the record handed to a full physics plug-in before its step (372 bytes).
// The simulator's interface object fills it; the car only owns and passes it.
#pragma once

struct RCarPhysicsInput {
  float dt;
  int time;
  unsigned char rest[364];
};

static_assert(sizeof(RCarPhysicsInput) == 372, "plug-in input layout");
