/*
 * Turns each wheel's slip, contact point and ground surface into skid-mark strips and particle
 * bursts. Emit adds strip points and spawns particles; UpdateGraphics moves the end of an open
 * strip to the wheel and then refreshes the skid intensities that both paths read. The number of
 * the open strip is kept in the wheel itself (skidStrip, negative for none), so the two paths
 * continue the same strip.
 */
#include "sim/race/rcareffects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "world/rparticlemanager.h"
#include "world/worldparticleemitter.h"
#include "world/worldskidmarknode.h"

namespace {

// Indexed by System, so the order must match that enum: index 2 is GRAVEL and "gravel".
const char* const kTypes[RCarEffects::SYSTEMS] = {"smoke", "smoke_heavy", "gravel",
                                                  "gravel_smoke", "spray", "grass"};

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

int SurfaceType(const RWheel* w) {
  // A wheel with no surface counts as type 0, road: it can smoke but throws no stones or grass.
  const RGroundSurface* s = w->GetSurface().surface;
  return s ? s->type : 0;
}

}  // namespace

RCarEffects::RCarEffects(RCar* c, RParticleManager* p, WorldSkidmarkNode* s)
    : car(c), particles(p), skids(s) {}

RCarEffects::~RCarEffects() {
  // The systems are handed back through the manager, so it has to outlive this object.
  if (!particles) return;
  for (WorldParticleEmitter*& e : systems) {
    if (e) particles->RemoveSystem(e);
    e = nullptr;
  }
}

void RCarEffects::CreateParticles() {
  if (!particles) return;
  for (int i = 0; i < SYSTEMS; i++) {
    const std::string name = std::string(car->GetCarName()) + "_" + kTypes[i];
    // A system that can't be added stays null; EmitParticles tests each one before using it.
    if (!particles->AddSystem(kTypes[i], name.c_str(), &systems[i])) systems[i] = nullptr;
  }
}

void RCarEffects::UpdateGraphics() {
  const bool skidValues = !(car->GetFlags() & (RCar::GHOST | RCar::NETWORK_CAR));
  for (int i = 0; i < car->GetWheelCount(); i++) {
    RWheel* w = car->GetWheel(i);
    SkidMarks(w, false);
    // Comes after SkidMarks, so the strip end is drawn with the intensities of the previous
    // calculation.
    if (skidValues) w->CalcSkidIntensity(false);
  }
}

void RCarEffects::Emit() {
  if (car->GetFlags() & RCar::HIDDEN) return;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    RWheel* w = car->GetWheel(i);
    SkidMarks(w, true);
    EmitParticles(w);
  }
}

void RCarEffects::SkidMarks(RWheel* w, bool physicsPass) {
  if (!skids) return;
  const float slip = std::fabs(w->slipRatio);
  // A strip starts above 0.2 but ends only below 0.04, so slip hovering round one limit doesn't
  // chop the mark into short pieces. At 0.1 an open strip stays open and gets no new point.
  if (slip > 0.2f && w->IsInContact()) {
    const float intensity =
        (std::fabs(w->skidIntensityLat) + std::fabs(w->skidIntensityLong)) * 0.25f;
    if (w->skidStrip < 0) {
      w->skidStrip = skids->NewStrip();
      if (w->skidStrip >= 0 && recorder) recorder->RecordSkidStart(w->skidStrip);
    }
    // Without a strip number there is nothing to add to; the next call with enough slip asks
    // again.
    if (w->skidStrip < 0) return;
    const DVector3& p = w->contactWorld;
    if (physicsPass) {
      skids->AddPoint(w->skidStrip, p, intensity, w->width);
      if (recorder) recorder->RecordSkidPoint(w->skidStrip, p, intensity);
    } else {
      skids->UpdateEnd(w->skidStrip, p, intensity, w->width);
    }
  } else if (slip < 0.04f && w->skidStrip >= 0) {
    skids->EndStrip(w->skidStrip);
    // Reported before skidStrip is reset, since the recorder needs the number.
    if (recorder) recorder->RecordSkidEnd(w->skidStrip);
    w->skidStrip = -1;
  }
}

void RCarEffects::EmitParticles(RWheel* w) {
  if (!w->IsInContact()) return;
  const RCarHost* host = car->GetHost();
  const bool rain = host && host->IsRaining();
  const int type = SurfaceType(w);
  const DVector3 at = w->contactWorld;
  const float rotV = w->GetRotationalVelocity();

  // Tyre smoke on the road.
  const float s = std::sqrt(w->skidIntensityLat * w->skidIntensityLat +
                            w->skidIntensityLong * w->skidIntensityLong);
  // Lateral 0.3 and longitudinal 0.4 give s = 0.5: smoke of life factor 0.5, drifting at 0.005
  // against the slip direction.
  if (systems[SMOKE] && s > 0.2f && std::fabs(rotV) > 1 && type == SURFACE_ROAD && !rain) {
    DVector3 dir = w->slipVelocityVector;
    if (dir.SquaredLength() > 0) dir.Normalize();
    const DVector3 v = dir * (-0.01f * s);
    // The car's wheels share one emitter, so its factors are set anew before each Spawn.
    systems[SMOKE]->lifeFactor = Clamp01(s);
    systems[SMOKE]->Spawn(at, nullptr, &v);
    if (recorder) recorder->RecordSmoke(car, at, v, 1.0f);
  }
  // Dust off sand and dirt.
  if (systems[GRAVEL_SMOKE] && (type == SURFACE_GRAVEL || type == SURFACE_DIRT) && !rain &&
      w->combinedSlip > 0.2f && std::fabs(rotV) > 0.5f) {
    const DVector3 v = w->slipVelocityVector * -0.02f;
    systems[GRAVEL_SMOKE]->lifeFactor = Clamp01(w->combinedSlip);
    systems[GRAVEL_SMOKE]->floorHeight = at.y - 1;
    systems[GRAVEL_SMOKE]->Spawn(at, nullptr, &v);
  }
  // Stones and grass thrown back by a spinning wheel.
  if (type == SURFACE_GRASS || type == SURFACE_GRAVEL || type == SURFACE_SAND ||
      type == SURFACE_DIRT) {
    // Tread speed minus the wheel's forward speed: 30 rad/s on a 0.3 m radius at 7 m/s gives u =
    // 2. Grass then flies back at 2 and up at 2.1.
    const float u = rotV * w->GetRadius() - w->velocityTyre.z;
    WorldParticleEmitter* e = systems[type == SURFACE_GRASS ? GRASS : GRAVEL];
    if (e && std::fabs(u) > 0.15f) {
      const float up = type == SURFACE_GRASS ? std::min(u + 0.1f, 3.0f) : std::min(u, 3.0f);
      const DVector3 v = w->forwardAxis * -std::min(u, 3.0f) + DVector3(0, up, 0);
      e->Spawn(at, nullptr, &v);
    }
  }
  // Spray behind the rear wheels in the rain.
  const RSuspension* susp = w->GetSuspension();
  if (systems[SPRAY] && rain && susp && susp->position.z <= 0) {
    // Forward speed 10 gives f = 0.5, so life factor 0.5 and upward speed 1.5; from 20 on both
    // stay at their limits, 1 and 3.
    const float f = std::fabs(0.05f * w->velocityTyre.z);
    if (f > 0.05f) {
      const float up = f < 1 ? 3 * f : 3.0f;
      systems[SPRAY]->lifeFactor = f < 1 ? f : 1.0f;
      const DVector3 v(0, up, 0);
      systems[SPRAY]->Spawn(at + DVector3(0, 0.5f, 0), nullptr, &v);
    }
  }
}
