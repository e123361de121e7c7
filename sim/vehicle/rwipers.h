// RWipers: the windscreen wipers of a car (group "wipers"): up to three arms that sweep
// between their angles all the time. The presentation moves their models.
#pragma once

#include "zq/math/dvector3.h"

class QInfo;

class RWipers {
 public:
  static constexpr int kMaxWipers = 3;
  struct Wiper {
    float minAngle = 0, maxAngle = 180, xa = 20;  // degrees
    DVector3 position;                            // body frame
  };

  // Reads the count and each arm's placement ("wipers" when group is null).
  bool Load(const QInfo* info, const char* group = nullptr);
  int GetCount() const { return count; }
  const Wiper& GetWiper(int i) const { return wipers[i]; }
  // The arm's sweep about its axis at simulation time t (ms), in degrees.
  float GetAngle(int i, int timeMs) const;

 private:
  int count = 0;
  Wiper wipers[kMaxWipers];
};
