// Tustin1stOrderLp: first-order low pass w/(s + w) at sample time T.
#pragma once

#include "physics/tustinchannel.h"

class Tustin1stOrderLp : public TustinChannel<1> {
 public:
  Tustin1stOrderLp() { Set(1, 1); }
  void Set(double sampleTime, double omega) {
    T = sampleTime;
    w = omega;
    const double wt = w * T;
    SetA(1, (2 - wt) / (wt + 2));
    SetB(0, wt / (wt + 2));
    SetB(1, wt / (wt + 2));
  }
  double T = 1, w = 1;
};
