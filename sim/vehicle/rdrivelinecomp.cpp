/*
 * Keeps the speed, ratio and inertia of one node and combines them over the tree by recursion.
 * Ratios, inertias and reaction torques are gathered from the children up to the root, so calling
 * a method on the root updates the whole tree.
 */
#include "sim/vehicle/rdrivelinecomp.h"

#include <cmath>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"

RDriveLineComp::RDriveLineComp() : name("<component>") {}

RDriveLineComp::~RDriveLineComp() = default;

void RDriveLineComp::Reset() {
  rotV = 0;
  rotA = 0;
  frictionTorque = 0;
}

bool RDriveLineComp::LoadState(QFile* f) {
  f->ReadFloat(&rotV);
  f->ReadFloat(&rotA);
  return true;
}

bool RDriveLineComp::SaveState(QFile* f) {
  f->WriteFloat(rotV);
  f->WriteFloat(rotA);
  return true;
}

RDriveLineComp* RDriveLineComp::GetChild(int n) const {
  if (n < 0 || n > 1) {
    qwarn("RDriveLineComp:GetChild(%d) out of range", n);
    return nullptr;
  }
  return child[n];
}

RDriveLineComp* RDriveLineComp::AddChild(RDriveLineComp* c) {
  if (!child[0])
    child[0] = c;
  else if (!child[1])
    child[1] = c;
  else
    qwarn("RDriveLineComp:AddChild() failed; already has 2 children");
  if (c) c->parent = this;
  return c;
}

void RDriveLineComp::SetRatio(float r) {
  // Guards the division below. Negative ratios pass unchanged.
  if (std::fabs(r) < 0.00001f) {
    qwarn("RDriveLineComp:SetRatio(%.2f); must be >0; adjusted to 1", static_cast<double>(r));
    r = 1;
  }
  ratio = r;
  invRatio = 1.0f / r;
}

float RDriveLineComp::GetLeafVelocity() const {
  // Two children count with the mean of their speeds, as across a differential.
  if (child[0] && child[1])
    return ratio * (child[0]->GetLeafVelocity() + child[1]->GetLeafVelocity()) * 0.5f;
  if (child[0]) return ratio * child[0]->GetLeafVelocity();
  if (child[1]) return ratio * child[1]->GetLeafVelocity();
  return ratio * rotV;
}

void RDriveLineComp::CalcCumulativeRatio() {
  cumulativeRatio = ratio;
  if (child[0]) child[0]->CalcCumulativeRatio();
  if (child[1]) child[1]->CalcCumulativeRatio();
  // Only the first branch enters the product: ratios 1, 3 and 4 in a chain give 12 at the top.
  if (child[0]) cumulativeRatio *= child[0]->cumulativeRatio;
}

void RDriveLineComp::CalcEffectiveInertia() {
  // Inertia scales with the square of the ratio: 0.1 at a cumulative ratio of 12 counts as 14.4.
  effectiveInertia = inertia * cumulativeRatio * cumulativeRatio;
  for (RDriveLineComp* c : child) {
    if (!c) continue;
    c->CalcEffectiveInertia();
    effectiveInertia += c->effectiveInertia;
  }
}

// A childless node gets 0 here, so torque enters the tree only through overrides.
void RDriveLineComp::CalcReactionTorque() {
  reactionTorque[0] = reactionTorque[1] = 0;
  for (RDriveLineComp* c : child) {
    if (!c) continue;
    c->CalcReactionTorque();
    reactionTorque[0] += c->reactionTorque[0];
    reactionTorque[1] += c->reactionTorque[1];
  }
  reactionTorque[0] *= invRatio;
  reactionTorque[1] *= invRatio;
}
