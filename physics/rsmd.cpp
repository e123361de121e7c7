/*
 * Pulls a position after a target with a spring and a damper. Reset or SetTarget places the
 * target, then Update moves target and follower on and limits the gap between them.
 */
#include "physics/rsmd.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"

RSMD::RSMD(float m, float springK, float d) : mass(m), k(springK), damping(d), target(new Target) {}

void RSMD::Load(QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[256];
  snprintf(key, sizeof key, "%s.k", prefix);
  k = ini->GetFloat(key, 0);
  snprintf(key, sizeof key, "%s.mass", prefix);
  mass = ini->GetFloat(key, 1);
  if (!(mass >= 0.00001f)) {
    // key still holds the mass key, so the message names the entry at fault.
    qwarn("RSMD: mass can't be close to 0; boosted to 1 kg (%s)", key);
    mass = 1;
  }
  snprintf(key, sizeof key, "%s.damping", prefix);
  damping = ini->GetFloat(key, 10);
  snprintf(key, sizeof key, "%s.maxdist", prefix);
  maxDist = ini->GetFloat(key, 10);
}

void RSMD::Save(QInfo* ini, const char* prefix) const {
  if (!ini || !prefix) return;
  char key[256];
  snprintf(key, sizeof key, "%s.k", prefix);
  ini->SetFloat(key, k);
  snprintf(key, sizeof key, "%s.mass", prefix);
  ini->SetFloat(key, mass);
  snprintf(key, sizeof key, "%s.damping", prefix);
  ini->SetFloat(key, damping);
  snprintf(key, sizeof key, "%s.maxdist", prefix);
  ini->SetFloat(key, maxDist);
}

void RSMD::Reset(const DVector3& p, const DVector3* v) {
  const DVector3 vel = v ? *v : DVector3(0, 0, 0);
  target->position = p;
  target->velocity = vel;
  position = p;
  velocity = vel;
  force = DVector3(0, 0, 0);
}

void RSMD::SetTarget(const DVector3& p, const DVector3* v) {
  target->position = p;
  target->velocity = v ? *v : DVector3(0, 0, 0);
  if (k == 0 || maxDist == 0) {
    position = p;
    force = DVector3(0, 0, 0);
  }
}

void RSMD::Update(float dt) {
  if (k == 0 || maxDist == 0) return;
  // Keeps the target moving between SetTarget calls.
  target->position += target->velocity * dt;
  // Damping acts on the relative velocity, so keeping pace with a moving target costs no force.
  force = (target->position - position) * k - (velocity - target->velocity) * damping;
  const DVector3 a = force / mass;
  // Needs the velocity from before this step, so it comes ahead of the velocity update.
  position += velocity * dt + a * (0.5f * dt * dt);
  velocity += a * dt;
  const float d2 = (target->position - position).SquaredLength();
  const float max2 = maxDist * maxDist;
  // Snaps beyond about 3.24 times maxDist, the root of 10.5.
  if (d2 > 10.5f * max2) {
    position = target->position;
  } else if (d2 > max2) {
    const float d = std::sqrt(d2);
    // Takes off only the excess: with maxDist 10 a gap of 12 shrinks by 2/12 to 10. An excess up
    // to 0.01 is left.
    if (d - maxDist > 0.01f) position += (target->position - position) * ((d - maxDist) / d);
  }
}
