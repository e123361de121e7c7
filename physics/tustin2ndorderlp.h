// Tustin2ndOrderLp: second-order low pass w^2/(s^2 + 2 zeta w s + w^2); a
// disabled filter passes its input through.
#pragma once

#include "physics/tustin2ndorder.h"

class Tustin2ndOrderLp : public Tustin2ndOrder {
 public:
  Tustin2ndOrderLp() { Set(1, 1, 1); }
  void Set(double sampleTime, double omega, double damping) {
    const Terms t = SetDenominator(sampleTime, omega, damping);
    SetB(0, t.c / t.d);
    SetB(1, 2 * t.c / t.d);
    SetB(2, t.c / t.d);
  }
};
