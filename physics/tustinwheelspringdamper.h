// TustinWheelSpringDamper: the wheel's vertical motion on its suspension
// spring and damper over the tyre's spring and damper, driven by the road:
// (ct s + kt)/(m s^2 + (cs + ct) s + ks + kt), followed by a first-order
// differentiator that gives the velocity.
#pragma once

#include "physics/tustinchannel.h"
#include "physics/tustindifferentiator.h"

class TustinWheelSpringDamper : public TustinSwitchedChannel<2> {
 public:
  enum { MODE_OFF = 0, MODE_INIT = 1, MODE_RUN = 2 };

  TustinWheelSpringDamper() {
    diff.Set(1);
    Compute();
  }
  void SetSampleTime(double sampleTime) {
    T = sampleTime;
    Compute();
  }
  // Takes the values only when ct differs from the last ct taken.
  void SetParameters(double mass, double spring, double tyreRate, double damper,
                     double tyreDamping) {
    if (tyreDamping == ctSet) return;
    ctSet = tyreDamping;
    m = mass;
    ks = spring;
    kt = tyreRate;
    cs = damper;
    ct = tyreDamping;
    Compute();
  }
  void Compute() {
    const double h = 2 * T * cs + 4 * m + 2 * ct * T + T * T * (kt + ks);
    if (h == 0) return;
    SetB(0, T * (2 * ct + kt * T) / h);
    SetB(1, 2 * kt * T * T / h);
    SetB(2, T * (kt * T - 2 * ct) / h);
    SetA(1, (8 * m - 2 * T * T * (kt + ks)) / h);
    SetA(2, (2 * T * cs - 4 * m + 2 * ct * T - T * T * (kt + ks)) / h);
    if (mode != MODE_RUN && a[1] != 0)
      y[1] = (y[0] - b[0] * x[0] - b[1] * x[1] - b[2] * x[2]) / a[1];
  }
  void Init(double x0, double y0) override {
    mode = MODE_INIT;
    TustinChannel<2>::Init(x0, y0);
  }
  double Filter(double in) override {
    mode = enabled ? MODE_RUN : MODE_OFF;
    return TustinSwitchedChannel<2>::Filter(in);
  }
  // One wheel step: filter u, then differentiate the filtered position.
  void StepWheel(double u) {
    input = u;
    position = Filter(u);
    prevVelocity = velocity;
    velocity = diff.Filter(position);
  }

  double T = 1, m = 10, ks = 10000, cs = 5000, kt = 250000, ct = 3000;
  int mode = MODE_OFF;
  double ctSet = 0;
  double input = 0, position = 0, velocity = 0, prevVelocity = 0;
  TustinDifferentiator<1> diff;
};
