/*
 * Couples the engine at the root of the component tree to the gearbox through a clutch that is
 * either locked or slipping. In a step, CalcForces picks the torque that reaches the differential
 * and has it solved, CalcAccelerations carries the result back up the tree, and Integrate advances
 * the speeds and decides whether the clutch locks or lets go. That order matters, because each
 * stage reads what the one before stored. The inertia and ratio methods prepare the values these
 * stages use.
 */
#include "sim/vehicle/rdriveline.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"

RDriveLine::RDriveLine(RCar* owner) {
  Init(owner);
}

void RDriveLine::Init(RCar* owner) {
  root = nullptr;
  car = owner;
  differentialCount = 0;
  preClutchInertia = postClutchInertia = totalInertia = 0;
  clutchLinearity = 0.3f;
  clutchMaxTorque = 100;
  autoClutch = 0;
  handbrake = 0;
  locked = 1;
  clutchTorqueApplied = 0;
  // Needs clutchLinearity and clutchMaxTorque set above. An application of 1 is a fully released
  // clutch, which carries no torque.
  SetClutchApplication(1);
  clutchTorque = 0;
}

bool RDriveLine::Load(const QInfo* info) {
  const int count = info->GetInt("differentials.count", 0);
  if (count != 0 && count != 1)
    qwarn("RDriveLine:Load(); unsupported number of differentials (%d); forcing to 1 diff", count);
  auto diff = car ? car->CreateDifferential() : std::make_unique<RDifferential>(nullptr);
  char section[64];
  if (count != 0)
    std::snprintf(section, sizeof section, "differentials.diff%d", 0);
  else
    std::snprintf(section, sizeof section, "differential");
  diff->Load(info, section);
  if (car) car->AddDifferential(std::move(diff));
  // The clutch torque itself follows only at the next SetClutchApplication call.
  clutchMaxTorque = info->GetFloat("clutch.max_torque", 0);
  qstring wheels;
  info->GetString("handbrakes.wheels", &wheels, "");
  if (car) {
    // Each character is one wheel index, so "2,3" flags wheels 2 and 3: the comma sorts below '0'
    // and is skipped, and an index past the wheel count is ignored.
    for (int i = 0; i < wheels.GetLength(); i++) {
      const int c = static_cast<unsigned char>(wheels.cstr()[i]);
      if (c < '0') continue;
      const int w = c - '0';
      if (w < car->GetWheelCount()) car->GetWheel(w)->SetFlag(RWheel::HANDBRAKE);
    }
  }
  return true;
}

void RDriveLine::SetControls(int clutch, int hb) {
  // While the automatic clutch is on, the pedal must not overwrite the application the engine has
  // set. A pedal of 500 with linearity 0.3 gives a curve of 0.125 * 0.7 + 0.5 * 0.3 = 0.2375,
  // leaving about 76% of the maximum torque.
  if (!autoClutch) SetClutchApplication(static_cast<float>(clutch) * 0.001f);
  float h = static_cast<float>(hb) * 0.001f;
  handbrake = h < 0 ? 0 : h > 1 ? 1 : h;
}

void RDriveLine::CalcCumulativeRatios() {
  if (root) root->CalcCumulativeRatio();
}

// Uses the cumulative ratios, so CalcCumulativeRatios has to run first whenever a ratio has
// changed.
void RDriveLine::CalcEffectiveInertias() {
  if (root) root->CalcEffectiveInertia();
}

void RDriveLine::CalcPreClutchInertia() {
  if (!root) {
    qwarn("RDriveLine:CalcPreClutchInertia(); no root component");
    return;
  }
  preClutchInertia = root->GetInertia();
}

void RDriveLine::CalcPostClutchInertia() {
  if (!root) {
    qwarn("RDriveLine:CalcPreClutchInertia(); no root component");
    return;
  }
  // The first child's effective inertia already includes everything below it. The total also needs
  // preClutchInertia, so CalcPreClutchInertia comes before this.
  RDriveLineComp* first = root->GetChild(0);
  postClutchInertia = first ? first->GetEffectiveInertia() : 0.0f;
  totalInertia = postClutchInertia + preClutchInertia;
}

void RDriveLine::CalcForces() {
  if (!root || !gearbox) {
    qwarn("RDriveLine:CalcForces(); driveline not built yet");
    return;
  }
  if (gearbox->IsNeutral()) {
    locked = 0;
    clutchTorque = 0;
    clutchTorqueApplied = 0;
  } else if (!locked) {
    // A slipping clutch passes its full torque, signed to pull the two sides together: positive
    // when the engine turns faster than the gearbox's speed brought to the engine side.
    clutchTorqueApplied =
        gearbox->GetRotationalVelocity() * gearbox->GetRatio() < root->GetRotationalVelocity()
            ? clutchTorque
            : -clutchTorque;
  }
  root->CalcReactionTorque();
  if (differentialCount == 1 && car && car->GetDifferential(0)) {
    const float input =
        (locked ? root->GetTorque() : clutchTorqueApplied) * root->GetCumulativeRatio();
    car->GetDifferential(0)->Solve(input, root->GetEffectiveInertia());
  }
}

void RDriveLine::CalcAccelerations() {
  if (differentialCount != 1 || !car || !car->GetDifferential(0) || !root) return;
  RDriveLineComp* diff = car->GetDifferential(0);
  float a = car->GetDifferential(0)->GetInputAcceleration();
  if (!locked) root->CalcAccelerations();
  // Climbs from the differential, multiplying by each ratio on the way: 10 rad/s^2 at a
  // differential of ratio 4 gives its parent 40. With a slipping clutch the engine keeps the
  // acceleration it computed for itself, so the walk stops before it.
  for (RDriveLineComp* c = diff; c; c = c->GetParent()) {
    if (c == root && !locked) break;
    c->SetRotationalAcceleration(a);
    a *= c->GetRatio();
  }
}

void RDriveLine::Integrate() {
  if (!root || !gearbox) return;
  const float r = gearbox->GetRatio();
  // The slip before the step; its sign is compared with the slip after it to find the moment both
  // sides meet.
  const float before = root->GetRotationalVelocity() - gearbox->GetRotationalVelocity() * r;
  root->Integrate();
  // Read after root->Integrate, which may have moved the automatic clutch and so changed
  // clutchTorque.
  const bool canHold =
      clutchTorque >=
      std::fabs(root->GetTorque() - (root->GetReactionTorque(1) + root->GetReactionTorque(0)));
  if (locked) {
    if (!canHold || std::fabs(before) > 5.0f) locked = 0;
  } else if (canHold && gearbox->GetRatio() == r) {
    const float after = root->GetRotationalVelocity() - gearbox->GetRotationalVelocity() * r;
    if ((before > 0 && after < 0) || (before < 0 && after > 0)) {
      locked = 1;
      // Removes the small slip left over from the crossing, so the locked sides start at the same
      // speed.
      root->SetRotationalVelocity(r * gearbox->GetRotationalVelocity());
    }
  }
}

void RDriveLine::SyncGearboxVelocity() {
  if (!gearbox) return;
  // GetLeafVelocity includes the gearbox's own ratio; the inverse takes it out again, leaving the
  // speed on the wheel side.
  gearbox->SetRotationalVelocity(gearbox->GetLeafVelocity() * gearbox->GetInvRatio());
}

void RDriveLine::DbgPrint(const char* title) const {
  qdbg("Driveline (%s); clutch: app=%.2f, maxT=%.2f, T=%.2f\n", title,
       static_cast<double>(clutchCurve), static_cast<double>(clutchMaxTorque),
       static_cast<double>(clutchTorque));
  if (root) DbgPrintComp(root, 0);
}

void RDriveLine::DbgPrintComp(const RDriveLineComp* c, int depth) const {
  qdbg("%*scomp. '%s', ratio %.2f (cum. %.2f, 1/%.2f), inertia %.2f (effective %.2f)\n", depth * 2,
       "", c->GetName(), static_cast<double>(c->GetRatio()),
       static_cast<double>(c->GetCumulativeRatio()), static_cast<double>(c->GetInvRatio()),
       static_cast<double>(c->GetInertia()), static_cast<double>(c->GetEffectiveInertia()));
  for (int i = 0; i < 2; i++) {
    const RDriveLineComp* ch = c->GetChild(i);
    if (ch) DbgPrintComp(ch, depth + 1);
  }
}
