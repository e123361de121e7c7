// RStatsResult: one car's race result as the statistics server takes it. The car fills it at
// the end of a race and hands it to the race around it.
#pragma once

#include "naxo/core/qstring.h"

struct RStatsResult {
  qstring cid;
  qstring car;  // the car's folder name without a trailing "_<digits>"
  qstring track;
  qstring competitionId;
  int distance = 0;  // m
  int bestLap = 0;   // ms
  int time = 0;      // ms
  int laps = 0;
  int penalty = 0;
  qstring reserved1, reserved2;  // not sent
  int heat = 0;
  int level = 0;

  void Clear() {
    cid = car = track = competitionId = reserved1 = reserved2 = "";
    distance = bestLap = time = laps = penalty = heat = level = 0;
  }
};
