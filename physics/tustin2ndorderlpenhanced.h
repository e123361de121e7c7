// Tustin2ndOrderLpEnhanced: the second-order low pass together with the first
// and second derivatives of the filtered signal (channels with the same
// denominator), and a first- and a second-order differentiator of the input.
#pragma once

#include <initializer_list>

#include "physics/tustin2ndorderlp.h"
#include "physics/tustindifferentiator.h"
#include "physics/vectortemplate3.h"

class Tustin2ndOrderLpEnhanced : public Tustin2ndOrderLp {
 public:
  Tustin2ndOrderLpEnhanced() { SetEnhanced(1, 1, 1); }
  void SetEnhanced(double sampleTime, double omega, double damping) {
    Set(sampleTime, omega, damping);
    const double d = GetTerms().d;
    for (TustinChannel<2>* ch :
         {static_cast<TustinChannel<2>*>(&first), static_cast<TustinChannel<2>*>(&second)}) {
      ch->SetA(1, GetA(1));
      ch->SetA(2, GetA(2));
    }
    first.SetB(0, 2 * T * w * w / d);
    first.SetB(1, 0);
    first.SetB(2, -2 * T * w * w / d);
    second.SetB(0, 4 * w * w / d);
    second.SetB(1, -8 * w * w / d);
    second.SetB(2, 4 * w * w / d);
    diff1.Set(T);
    diff2.Set(T);
  }
  void Init(double x0, double y0) override {
    Tustin2ndOrderLp::Init(x0, y0);
    first.Init(x0, 0);
    second.Init(x0, 0);
    diff1.Init(x0, 0);
    diff2.Init(x0, 0);
  }
  // (value, first derivative, second derivative) of the filtered input.
  VectorTemplate3<double> FilterVector(double in) {
    const double value = Filter(in);
    if (!enabled) {
      first.PassThrough(0);
      second.PassThrough(0);
    }
    const double d1 = enabled ? first.Filter(in) : 0;
    const double d2 = enabled ? second.Filter(in) : 0;
    diff1.Filter(in);
    diff2.Filter(in);
    return VectorTemplate3<double>(value, d1, d2);
  }

  TustinChannel<2> first, second;
  TustinDifferentiator<1> diff1;
  TustinDifferentiator<2> diff2;
};
