// DDirectorSimple: cuts to a random camera at a fixed interval, never to the
// camera already on the air when its rail offers another one.
#pragma once

#include "zq/camera/ddirector.h"

class DDirectorSimple : public DDirector {
 public:
  // Sets both the countdown and the period, in the unit of Step's dt.
  void SetPeriod(dfloat t) {
    countdown = t;
    period = t;
  }
  dfloat GetPeriod() const { return period; }
  dfloat GetCountdown() const { return countdown; }

  void Step(dfloat dt) override;

 private:
  dfloat countdown = 1;
  dfloat period = 1;
};
