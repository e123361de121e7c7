#include "sim/vehicle/rgearbox.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"

RGearBox::RGearBox(RCar* owner) : car(owner) {
  name = "gearbox";
  for (int i = 0; i < kMaxGears; i++) {
    gearRatio[i] = 1;
    gearInertia[i] = 0;
  }
  Reset();
}

void RGearBox::Reset() {
  RDriveLineComp::Reset();
  gear = 0;
}

bool RGearBox::Load(const QInfo* info) {
  gearCount = info->GetInt("gearbox.gears", 4);
  if (gearCount > kMaxGears - 1) {
    qwarn("Too many gears defined (%d, max=%d)", gearCount, kMaxGears - 1);
    gearCount = kMaxGears - 1;
  }
  if (gearCount < 0) gearCount = 0;
  char path[64];
  for (int i = 0; i < gearCount; i++) {
    std::snprintf(path, sizeof path, "gearbox.gear%d.ratio", i);
    gearRatio[i + 1] = info->GetFloat(path, 1);
    std::snprintf(path, sizeof path, "gearbox.gear%d.inertia", i);
    gearInertia[i + 1] = info->GetFloat(path, 0);
  }
  return true;
}

void RGearBox::SetGear(int index) {
  if (index < 0 || index >= kMaxGears) return;
  gear = index;
  SetRatio(gearRatio[index]);
  inertia = gearInertia[index];
  if (car) car->UpdateDriveLineInertias();
}
