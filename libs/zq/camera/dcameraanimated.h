// DCameraAnimated: the base of every camera that moves by itself (car-mounted,
// track, helicopter and keyframed cameras). It adds a camera-shake source and
// a little state whose meaning belongs to the subclasses; the library itself
// never reads it.
#pragma once

#include "physics/prandomshaker.h"
#include "zq/camera/dcamera.h"

class DCameraAnimated : public DCamera {
 public:
  DCameraAnimated() { shaker.maxAmplitude = 0; }
  ~DCameraAnimated() override {}

  dfloat animValue = 0;
  PRandomShaker shaker;
  DVector3 animVector0;
  DVector3 animVector1;
};
