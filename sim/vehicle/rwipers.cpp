/*
 * Loads the arms' placement from the ini and derives each sweep angle from simulation time alone,
 * so nothing advances between steps.
 */
#include "sim/vehicle/rwipers.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

bool RWipers::Load(const QInfo* info, const char* group) {
  const char* g = group ? group : "wipers";
  char key[128];
  std::snprintf(key, sizeof key, "%s.count", g);
  count = info->GetInt(key, 0);
  if (count < 0 || count > kMaxWipers) {
    qwarn("RWipers:Load(); %s=%d, only %d supported", key, count, kMaxWipers);
    count = count < 0 ? 0 : kMaxWipers;
  }
  for (int i = 0; i < count; i++) {
    Wiper& w = wipers[i];
    auto f = [&](const char* word, float def) {
      std::snprintf(key, sizeof key, "%s.wiper%d.%s", g, i, word);
      return info->GetFloat(key, def);
    };
    w.position = DVector3(f("x", 0), f("y", 0), f("z", 0));
    w.xa = f("xa", 0);
    // A missing key gives 0, not the struct's initial value, so an arm without angles stays at 0.
    w.minAngle = f("min_angle", 0);
    w.maxAngle = f("max_angle", 0);
  }
  return true;
}

float RWipers::GetAngle(int i, int timeMs) const {
  if (i < 0 || i >= count) return 0;
  const Wiper& w = wipers[i];
  // The absolute sine sweeps out and back in about 1571 ms (pi / 0.002); from 0 to 90 degrees, 785
  // ms gives about 90.
  return w.minAngle +
         static_cast<float>(std::fabs(std::sin(0.002 * timeMs))) * (w.maxAngle - w.minAngle);
}
