// RDriveLineComp: one rotating node of a car's drive line (engine, gearbox, differential,
// wheel): an inertia with a transmission ratio, a parent and at most two children. The tree is
// linked by the car's loader; the nodes are owned by the car, never by the tree.
#pragma once

#include "naxo/core/qstring.h"

class QFile;
class RDriveLine;

class RDriveLineComp {
 public:
  RDriveLineComp();
  virtual ~RDriveLineComp();
  RDriveLineComp(const RDriveLineComp&) = delete;
  RDriveLineComp& operator=(const RDriveLineComp&) = delete;

  virtual void Reset();
  virtual bool LoadState(QFile* f);
  virtual bool SaveState(QFile* f);
  virtual void CalcReactionTorque();
  virtual void CalcForces() {}
  virtual void CalcAccelerations() {}
  // In the header: the engine's and the gearbox's steps call it every step.
  virtual void Integrate() {
    const float old = rotV;
    rotV = old + rotA * 0.001f;
    if ((rotV > 0 && old < 0) || (rotV < 0 && old > 0)) flags |= 1;
    if (child[0]) child[0]->Integrate();
    if (child[1]) child[1]->Integrate();
  }

  RDriveLineComp* GetChild(int n) const;
  // Links `c` below this node; a third child is refused with a warning but still gets this
  // node as its parent.
  RDriveLineComp* AddChild(RDriveLineComp* c);
  void SetRatio(float r);
  float GetLeafVelocity() const;
  void CalcCumulativeRatio();
  void CalcEffectiveInertia();

  const char* GetName() const { return name.cstr(); }
  void SetName(const char* n) { name = n; }
  float GetInertia() const { return inertia; }
  void SetInertia(float i) { inertia = i; }
  float GetRatio() const { return ratio; }
  float GetInvRatio() const { return invRatio; }
  float GetEffectiveInertia() const { return effectiveInertia; }
  float GetCumulativeRatio() const { return cumulativeRatio; }
  RDriveLineComp* GetParent() const { return parent; }
  float GetReactionTorque(int i) const { return reactionTorque[i & 1]; }
  float GetTorque() const { return torque; }
  void SetTorque(float t) { torque = t; }
  float GetRotationalVelocity() const { return rotV; }
  void SetRotationalVelocity(float v) { rotV = v; }
  float GetRotationalAcceleration() const { return rotA; }
  void SetRotationalAcceleration(float a) { rotA = a; }
  void SetDriveLine(RDriveLine* dl) { driveLine = dl; }
  RDriveLine* GetDriveLine() const { return driveLine; }
  int GetFlags() const { return flags; }

 protected:
  qstring name;
  RDriveLineComp* parent = nullptr;
  RDriveLineComp* child[2] = {nullptr, nullptr};
  RDriveLine* driveLine = nullptr;
  float inertia = 0.01f;
  float ratio = 1.0f;
  float invRatio = 1.0f;
  float friction = 0;
  float effectiveInertia = 0;
  float cumulativeRatio = 0;
  float reactionTorque[2] = {0, 0};
  float frictionTorque = 0;
  float torque = 0;
  float rotV = 0;
  float rotA = 0;
  int flags = 0;
};
