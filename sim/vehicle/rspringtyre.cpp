/*
 * Integrates a tyre contact as a spring whose stretch is the state carried from step to step. The
 * owner calls SetInputs before each Step and then reads the forces; Reset drops the stretch but
 * leaves the last forces standing. Penetration is negative while the tyre is pressed into the
 * ground, so normalForce comes out negative too.
 */
#include "sim/vehicle/rspringtyre.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

void RSpringTyre::Load(const QInfo* info, const char* prefix) {
  struct Key {
    const char* name;
    float* value;
  };
  const Key keys[] = {{"kn", &kn},
                      {"kt", &kt},
                      {"ks", &ks},
                      {"cn", &cn},
                      {"ct", &ct},
                      {"cs", &cs},
                      {"relaxation_t", &relaxationT},
                      {"relaxation_s", &relaxationS}};
  char path[256];
  for (const Key& k : keys) {
    std::snprintf(path, sizeof path, "%s.%s", prefix, k.name);
    *k.value = info->GetFloat(path, *k.value);
  }
}

void RSpringTyre::SetInputs(float pen, float sLong, float sLat, float rv, float r) {
  penetration = pen;
  slipLong = sLong;
  slipLat = sLat;
  rotV = rv;
  radius = r;
}

void RSpringTyre::Step(float dt) {
  if (penetration > 0) {
    longForce = latForce = normalForce = 0;
    deflection = latDeflection = 0;
    return;
  }
  normalForce = penetration * kn;
  // The last term bleeds the stretch off as the tyre rolls. With rotV 10, radius 0.3, slipLong 2
  // and relaxationT 5 it settles at (3 - 2) / (10 * 5) = 0.02.
  const float s = rotV * radius - slipLong - std::fabs(rotV) * relaxationT * deflection;
  deflection += s * dt;
  longForce = deflection * kt + s * ct;
  latDeflection += dt * slipLat;
  latForce = 0;
  qdbg("Dt %f\n", static_cast<double>(deflection));
}

void RSpringTyre::Reset() {
  deflection = latDeflection = 0;
}
