// Tustin2ndOrderHp: second-order high pass s^2/(s^2 + 2 zeta w s + w^2); a
// disabled filter passes its input through.
#pragma once

#include "physics/tustinchannel.h"

class Tustin2ndOrderHp : public TustinChannel<2> {
 public:
  Tustin2ndOrderHp() { Set(1, 1, 1); }
  void Set(double sampleTime, double omega, double damping) {
    T = sampleTime;
    w = omega;
    zeta = damping;
    const double c = w * w * T * T, s = 4 * zeta * w * T, d = c + s + 4;
    SetA(1, (8 - 2 * c) / d);
    SetA(2, (s - 4 - c) / d);
    SetB(0, 4 / d);
    SetB(1, -8 / d);
    SetB(2, 4 / d);
  }
  double Filter(double in) override {
    if (!enabled) {
      PassThrough(in);
      return in;
    }
    return TustinChannel<2>::Filter(in);
  }
  double T = 1, w = 1, zeta = 1;
  int enabled = 1;
};
