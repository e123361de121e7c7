// Tustin1stOrderHp: first-order high pass s/(s + w) at sample time T.
#pragma once

#include "physics/tustinchannel.h"

class Tustin1stOrderHp : public TustinChannel<1> {
 public:
  Tustin1stOrderHp() { Set(1, 1); }
  void Set(double sampleTime, double omega) {
    T = sampleTime;
    w = omega;
    const double wt = w * T;
    SetA(1, (2 - wt) / (wt + 2));
    SetB(0, 2 / (wt + 2));
    SetB(1, -2 / (wt + 2));
  }
  double T = 1, w = 1;
};
