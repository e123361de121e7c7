// Tustin2ndOrder: what the second-order filters with the denominator
// s^2 + 2 zeta w s + w^2 share: their parameters, the denominator's
// coefficients and the pass-through when disabled.
#pragma once

#include "physics/tustinchannel.h"

class Tustin2ndOrder : public TustinSwitchedChannel<2> {
 public:
  // The bilinear terms the coefficients are written in: c = (w T)^2,
  // s = 4 zeta w T and the divisor d = c + s + 4.
  struct Terms {
    double c, s, d;
  };
  Terms GetTerms() const {
    const double c = w * w * T * T, s = 4 * zeta * w * T;
    return {c, s, c + s + 4};
  }

  double T = 1, w = 1, zeta = 1;

 protected:
  // Takes the parameters and sets a1, a2; the caller sets the numerator.
  Terms SetDenominator(double sampleTime, double omega, double damping) {
    T = sampleTime;
    w = omega;
    zeta = damping;
    const Terms t = GetTerms();
    SetA(1, (8 - 2 * t.c) / t.d);
    SetA(2, (t.s - 4 - t.c) / t.d);
    return t;
  }
};
