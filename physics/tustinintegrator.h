// TustinIntegrator: the trapezoidal integral 1/s at sample time T.
#pragma once

#include "physics/tustinchannel.h"

class TustinIntegrator : public TustinChannel<1> {
 public:
  TustinIntegrator() { Set(1); }
  void Set(double sampleTime) {
    T = sampleTime;
    SetA(1, 1);
    SetB(0, T / 2);
    SetB(1, T / 2);
  }
  double T = 1;
};
