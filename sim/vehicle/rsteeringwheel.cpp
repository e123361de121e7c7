#include "sim/vehicle/rsteeringwheel.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rwheel.h"

RSteeringWheel::RSteeringWheel(RCar* owner) : car(owner) {}

bool RSteeringWheel::Load(const QInfo* info, const char* group) {
  const char* g = group ? group : "steer";
  char path[256];
  std::snprintf(path, sizeof path, "%s.lock", g);
  lock = info->GetFloat(path, 2) / 57.29578f;
  ratio = 1;
  if (car) {
    bool anySteering = false;
    for (int i = 0; i < car->GetWheelCount(); i++)
      if (car->GetWheel(i)->IsSteering()) anySteering = true;
    if (anySteering && car->GetWheelCount() > 0) {
      const float wheelLock = car->GetWheel(0)->GetLock();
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
  angle = 0.5f * static_cast<float>(steer) * 0.001f * lock;
}
