#include "sim/vehicle/rwing.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

RWing::RWing(RCar* owner) : car(owner) {}

bool RWing::Load(const QInfo* info, const char* group, float airDensity) {
  char key[128];
  auto k = [&](const char* word) {
    std::snprintf(key, sizeof key, "%s.%s", group, word);
    return key;
  };
  info->GetString(k("name"), &name, "");
  span = info->GetFloat(k("span"), 0);
  cord = info->GetFloat(k("cord"), 0);
  coeffDown = info->GetFloat(k("coeff_down"), 0);
  coeffDrag = info->GetFloat(k("coeff_drag"), 0);
  float c[3] = {0, 0, 0};
  info->GetFloats(k("center"), 3, c, 0);
  center = DVector3(c[0], c[1], c[2]);
  angleOffset = info->GetFloat(k("angle_offset"), 0) / 57.29578f;
  angle = info->GetFloat(k("angle"), 0) / 57.29578f + angleOffset;
  const float area = -0.5f * span * cord;
  downFactor = angle * (area * coeffDown) * airDensity;
  dragFactor = angle * (area * coeffDrag) * airDensity;
  return true;
}

void RWing::CalcForces(float forwardSpeed, float draft) {
  const float c = (1 - draft) * forwardSpeed * forwardSpeed;
  force = DVector3(force.x, downFactor * c, dragFactor * c);
}

void RWing::CalcForces() {
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!body) return;
  // Only the forward component drives the force: the others are left for the compiler to drop.
  const float forwardSpeed = body->WorldDirToBody(body->velocity).z;
  // Alone on the road (no car recorded ahead) there is no draft, and no point to find.
  const float draft =
      body->HasDraftAhead() ? body->GetDraftAheadAt(body->BodyToWorld(center)) : 0.0f;
  CalcForces(forwardSpeed, draft);
}

void RWing::ApplyForces() {
  if (car && car->GetBody()) car->GetBody()->AddBodyForceAtBodyPos(force, center);
}
