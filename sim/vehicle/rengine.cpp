#include "sim/vehicle/rengine.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdriveline.h"

REngine::REngine(RCar* owner) : car(owner) {
  name = "engine";
  if (car) driveLine = car->GetDriveLine();
}

bool REngine::Load(const QInfo* info, const char* section) {
  const char* s = section ? section : "engine";
  char path[256];
  std::snprintf(path, sizeof path, "%s.mass", s);
  mass = info->GetFloat(path, 0);
  std::snprintf(path, sizeof path, "%s.max_torque", s);
  maxTorque = info->GetFloat(path, 340);
  std::snprintf(path, sizeof path, "%s.inertia.engine", s);
  inertia = info->GetFloat(path, 0);
  return true;
}

void REngine::CalcAccelerations() {
  if (!driveLine || driveLine->IsLocked()) return;
  if (inertia > 0) rotA = (torque - driveLine->GetClutchTorqueApplied()) / inertia;
}

void REngine::SetInput(int t) {
  if (t < 0) t = 0;
  if (t > 1000) t = 1000;
  throttle = static_cast<float>(t) * 0.001f;
}
