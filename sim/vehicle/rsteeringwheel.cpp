/*
 * Turns an input of -1000 to 1000 into two angles, one for the road wheels and one for the visible
 * wheel, both spanning half the lock to each side. Load ends by applying the current input again,
 * because both angles depend on the lock and linearity it has just read.
 */
#include "sim/vehicle/rsteeringwheel.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrol.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"

RSteeringWheel::RSteeringWheel(RCar* owner) : car(owner) {}

bool RSteeringWheel::Load(const QInfo* info, const char* group) {
  const char* g = group ? group : "steer";
  char path[256];
  auto f = [&](const char* word, float def) {
    std::snprintf(path, sizeof path, "%s.%s", g, word);
    return info->GetFloat(path, def);
  };
  lock = f("lock", 2) / 57.29578f;
  position = DVector3(f("x", 0), f("y", 0), f("z", 0));
  radius = f("radius", 0.2f);
  xa = f("xa", 20);
  linearity = f("linearity", 0);
  ratio = 1;
  if (car) {
    bool anySteering = false;
    for (int i = 0; i < car->GetWheelCount(); i++)
      if (car->GetWheel(i)->IsSteering()) anySteering = true;
    if (anySteering && car->GetWheelCount() > 0) {
      const float wheelLock = car->GetWheel(0)->GetLock();
      // The wheels need their own locks before this runs. A steering lock of 9 rad over a wheel
      // lock of 0.6 rad gives a ratio of 15.
      if (wheelLock > 0.00001f) ratio = lock / wheelLock;
    }
  }
  SetInput(input);
  return true;
}

void RSteeringWheel::SetInput(int steer) {
  if (steer < -1000) steer = -1000;
  if (steer > 1000) steer = 1000;
  input = steer;
  const float x = static_cast<float>(steer) * 0.001f;
  angle = 0.5f * x * lock;
  const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
  modelAngle = 0.5f * (ai ? x : RControl::ApplyLinearity(x, linearity)) * lock;
}
