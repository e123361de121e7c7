/*
 * Looks through the plug-in's record group by group and stops at the first NaN; gear, motion,
 * reserved and the other wheel values are not looked at.
 */
#include "sim/vehicle/rcarphysicsoutput.h"

#include <cmath>

bool RCarPhysicsOutput::HasNaN() const {
  const float* groups[] = {pos, vel, acc, rotAcc};
  for (const float* g : groups)
    for (int i = 0; i < 3; i++)
      if (std::isnan(g[i])) return true;
  for (float v : m)
    if (std::isnan(v)) return true;
  const float singles[] = {engineRotVel, ffValue, value92, steerPos, value100};
  for (float v : singles)
    if (std::isnan(v)) return true;
  for (const auto& w : wheel)
    if (std::isnan(w[1]) || std::isnan(w[13])) return true;
  return false;
}
