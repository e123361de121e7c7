// RTrackSpecial: the values of special.ini that belong to the scene, the environment and the sun
// (fog, atmosphere, weather, sun, pace car). The track keeps them for those owners to take.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/math/dvector3.h"

struct RTrackSpecial {
  enum { FOG_EXP = 0x0800, FOG_EXP2 = 0x0801, FOG_LINEAR = 0x2601 };

  float rayleigh = 0.0025f, mie = 0.001f, atmosphereSunIntensity = 1, exposure = 1,
        extinctionFactor = 1;
  qstring rainCurve;  // folder-relative path, empty for none
  float rain = 0, snow = 0, thunder = 0, clouds = 1, cloudHeight = 20000;
  float cloudSpeed[2] = {0, 0};
  float fogDensity = 0.001f, fogStart = 10, fogEnd = 100;
  float fogColor[4] = {0, 0, 0, 1};
  int fogMode = FOG_EXP;
  bool sunEnabled = true;
  DVector3 sunPosition{1000, 450, 400};
  float sunIntensity = 1;
  bool sunColorsRead = false;
  float sunAmbient[4] = {}, sunDiffuse[4] = {}, sunSpecular[4] = {};
  qstring timeOfDay;  // "HHMM", empty when not set
  int trackCamCount = 0;
  float paceCarTurnOffDistance = 0;
};
