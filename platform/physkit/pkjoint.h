// A ball joint of the physics kit between a child body and a parent body (or
// the static world), with optional cone and twist limits about a pin. Joints
// belong to the world (PkWorld::CreateBallJoint / DestroyJoint). When one of
// its bodies is destroyed the joint stops acting but the handle stays valid
// until DestroyJoint.
#pragma once

class PkWorld;
class PkBody;
class btTypedConstraint;

class PkJoint {
 public:
  PkBody* GetChild() const { return child; }
  PkBody* GetParent() const { return parent; }
  bool IsBroken() const { return constraint == nullptr; }
  // Limits about the world pin through the pivot: the largest angle between
  // the pin and the child's pin, and the largest twist about it (radians).
  // A value of 0 leaves that motion free.
  void SetConeLimits(const float pin[3], float maxConeAngle, float maxTwistAngle);
  void GetPivot(float p[3]) const;

 private:
  friend class PkWorld;
  PkJoint(PkWorld* w, const float pivot[3], PkBody* c, PkBody* p);
  ~PkJoint();
  PkJoint(const PkJoint&) = delete;
  PkJoint& operator=(const PkJoint&) = delete;
  void Build();
  void Remove();

  PkWorld* world;
  PkBody* child;
  PkBody* parent;
  float pivot[3];
  float pin[3] = {0, 1, 0};
  float cone = 0, twist = 0;
  btTypedConstraint* constraint = nullptr;
};
