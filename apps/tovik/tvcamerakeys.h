// The numeric keypad's camera control, worked on the numbers a camera keeps: a car camera's
// user angles and offsets with their rates, the free edit camera's three view parameters, and
// the field of view. Keys are read from the program's key-down table.
#pragma once

#include "sim/vehicle/rcamerauser.h"

// What the keypad moves on a car camera; the camera adds rate x 0.001 to each value every
// simulation millisecond.
using TvCameraUser = RCameraUser;

// One frame of the keypad on a car camera; Ctrl held moves the offsets in place of the angles.
void tvCarCameraKeys(TvCameraUser* camera);
// One frame of dt seconds on the free edit camera's three view parameters.
void tvEditCameraParams(float params[3], float dt);
// The field of view (degrees) after one press of keypad + (direction 1) or - (-1); it stays
// below 180 degrees, where a perspective stops being one.
float tvStepFov(float fovDeg, int direction);
