// RLevel: one driving level, a named factor set for tyre grip and engine torque.
#pragma once

#include "naxo/core/qstring.h"

class RLevel {
 public:
  int index = 0;
  qstring name;
  float grip = 1.0f;
  float torque = 1.0f;
  int systemModelSwitch = 1;
};
