// Tustin2ndOrderHp: second-order high pass s^2/(s^2 + 2 zeta w s + w^2); a
// disabled filter passes its input through.
#pragma once

#include "physics/tustin2ndorder.h"

class Tustin2ndOrderHp : public Tustin2ndOrder {
 public:
  Tustin2ndOrderHp() { Set(1, 1, 1); }
  void Set(double sampleTime, double omega, double damping) {
    const double d = SetDenominator(sampleTime, omega, damping).d;
    SetB(0, 4 / d);
    SetB(1, -8 / d);
    SetB(2, 4 / d);
  }
};
