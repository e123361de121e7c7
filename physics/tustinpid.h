// TustinPID: Kp + Ki/s + Kd s by the bilinear transform, times scale (a
// scale of 1/(2T) gives the plain controller).
#pragma once

#include "physics/tustinchannel.h"

class TustinPID : public TustinChannel<2> {
 public:
  TustinPID() { Set(1, 0, 0, 0, 0); }
  void Set(double sampleTime, double gainScale, double kp, double ki, double kd) {
    T = sampleTime;
    scale = gainScale;
    Kp = kp;
    Ki = ki;
    Kd = kd;
    SetB(0, (2 * T * Kp + 4 * Kd + T * T * Ki) * scale);
    SetB(1, (2 * T * T * Ki - 8 * Kd) * scale);
    SetB(2, (4 * Kd - 2 * T * Kp + T * T * Ki) * scale);
    SetA(1, 0);
    SetA(2, 1);
  }
  double T = 1, scale = 0, Kp = 0, Ki = 0, Kd = 0;
};
