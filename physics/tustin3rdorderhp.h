// Tustin3rdOrderHp: a third-order high pass with corner w, damping zeta and
// the extra pole factor k; a disabled filter passes its input through.
#pragma once

#include "physics/tustinchannel.h"

class Tustin3rdOrderHp : public TustinSwitchedChannel<3> {
 public:
  Tustin3rdOrderHp() { Set(1, 1, 1, 0); }
  void Set(double sampleTime, double omega, double damping, double pole) {
    T = sampleTime;
    w = omega;
    zeta = damping;
    k = pole;
    const double c = 8 * zeta * T * w, ww = w * w, d = 2 * ww * T * T, f = 3 * ww * T * T * T * k;
    const double e = ww * T * T * T * k, g = e + d + c + 8;
    SetA(1, (c + 24 - d - f) / g);
    SetA(2, (d + c - 24 - f) / g);
    SetA(3, (d + 8 - c - e) / g);
    SetB(0, 8 * ww / g);
    SetB(1, -24 * ww / g);
    SetB(2, 24 * ww / g);
    SetB(3, -8 * ww / g);
  }
  double T = 1, w = 1, zeta = 1, k = 0;
};
