// JsEffect: one force-feedback effect as the callers describe it, in the device-input units
// (forces and coefficients -10000..10000, gain 0..10000, times in us), whatever the haptic
// back end below speaks. One axis (x); the sign of the force gives its direction.
#pragma once

struct JsEffect {
  enum Type { CONSTANT, FRICTION, INERTIA, TRIANGLE };
  Type type = CONSTANT;
  int gain = 10000;
  int magnitude = 0;    // constant and periodic forces
  int coefficient = 0;  // conditions, both directions
  int saturation = 0;   // conditions; 0 leaves the device's full range
  int deadBand = 0;
  int offset = 0;
  int phase = 0;     // periodic, hundredths of a degree
  int periodUs = 0;  // periodic
  int samplePeriodUs = 0;
  int direction = 0;
};
