#include "sim/vehicle/rdifferential.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rwheel.h"

RDifferential::RDifferential(RCar* owner) : car(owner) {
  name = "differential";
  Init();
}

void RDifferential::Init() {
  torqueIn = 0;
  inputAcceleration = 0;
  outputAcceleration[0] = outputAcceleration[1] = 0;
  RDriveLineComp::Reset();
}

bool RDifferential::Load(const QInfo* info, const char* section) {
  char path[256];
  std::snprintf(path, sizeof path, "%s.type", section);
  type = info->GetInt(path, 0);
  std::snprintf(path, sizeof path, "%s.ratio", section);
  if (info->PathExists(path)) {
    SetRatio(info->GetFloat(path, 0));
  } else {
    qwarn("No differential ratio in car.ini; using gearbox.end_ratio instead");
    qwarn("(this is obsolete; use differential.diff<x>.ratio from now on)");
    SetRatio(info->GetFloat("gearbox.end_ratio", 0));
  }
  std::snprintf(path, sizeof path, "%s.inertia", section);
  inertia = info->GetFloat(path, 0);
  std::snprintf(path, sizeof path, "%s.friction", section);
  friction = info->GetFloat(path, 0);
  std::snprintf(path, sizeof path, "%s.output0", section);
  output0 = info->GetInt(path, 2);
  std::snprintf(path, sizeof path, "%s.output1", section);
  output1 = info->GetInt(path, 3);
  return true;
}

void RDifferential::Solve(float in, float inertiaDL) {
  // The solver of the differential types builds on this; until then the inputs are kept and the
  // outputs stay still.
  torqueIn = in;
  driveLineInertia = inertiaDL;
}

void RDifferential::Integrate() {
  if (wheel[0] && wheel[1])
    meanOutputVelocity =
        (wheel[1]->GetRotationalVelocity() + wheel[0]->GetRotationalVelocity()) * 0.5f;
}
