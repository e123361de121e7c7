// TustinDifferentiator<Order>: the first (s) or second (s^2) derivative at
// sample time T by the bilinear transform.
#pragma once

#include "physics/tustinchannel.h"

template <int Order>
class TustinDifferentiator : public TustinChannel<Order> {
  static_assert(Order == 1 || Order == 2, "first or second derivative");

 public:
  TustinDifferentiator() { Set(1); }
  void Set(double sampleTime) {
    T = sampleTime;
    if (T == 0) T = 1;  // no derivative without a sample time
    if (Order == 1) {
      this->SetA(1, -1);
      this->SetB(0, 2 / T);
      this->SetB(1, -2 / T);
    } else {
      this->SetA(1, -2);
      this->SetA(2, -1);
      this->SetB(0, 4 / (T * T));
      this->SetB(1, -8 / (T * T));
      this->SetB(2, 4 / (T * T));
    }
  }
  double T = 1;
};
