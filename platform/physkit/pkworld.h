// The one world of the physics kit: bodies, joints, material groups with
// their pair defaults and callbacks, and the step. The kit adds no gravity;
// forces come from the bodies' callbacks. Only one world exists at a time:
// Create refuses a second. Not thread-safe; one thread steps the world.
// Contacts keep a small penetration: a resting convex body sits within 5 mm
// of its geometric height. Contact points against a tree collision are kept
// within 2 cm of it (see pkmeshcontact.h).
#pragma once

#include <memory>
#include <vector>

#include "platform/physkit/pkcallbacks.h"

class PkBody;
class PkCollision;
class PkJoint;
class btDiscreteDynamicsWorld;

class PkWorld {
 public:
  // Pair values that a new material group gets with every other group.
  struct PairDefaults {
    float softness = 0.1f;
    float elasticity = 0.4f;
    int collidable = 1;
    float staticFriction = 0.9f;
    float kineticFriction = 0.5f;
    void* user = nullptr;
    PkOverlapCallback overlap = nullptr;
    PkContactProcessCallback process = nullptr;
  };

  static constexpr int MAX_MATERIAL_GROUPS = 256;

  // Null when a world already exists.
  static PkWorld* Create();
  static PkWorld* GetInstance();
  ~PkWorld();
  PkWorld(const PkWorld&) = delete;
  PkWorld& operator=(const PkWorld&) = delete;

  // Advances by dt seconds: forces from the callbacks, collision, contact
  // processing, solve and integration. dt 0 runs collision and contact
  // processing only. Negative or non-finite dt does nothing.
  void Update(float dt);

  // Bodies whose centre of mass leaves the box are frozen in place (zero
  // velocity) until moved back or unfrozen. Default: +-100 m on every axis.
  void SetWorldSize(const float min[3], const float max[3]);
  void GetWorldSize(float min[3], float max[3]) const;

  int GetDefaultMaterialGroup() const { return 0; }
  // A new group id, or -1 when MAX_MATERIAL_GROUPS exist.
  int CreateMaterialGroup();
  int GetMaterialGroupCount() const { return groupCount; }
  // The pair setters return false for an unknown group.
  bool SetMaterialDefaultSoftness(int g0, int g1, float softness);
  bool SetMaterialDefaultElasticity(int g0, int g1, float elasticity);
  bool SetMaterialDefaultCollidable(int g0, int g1, int collidable);
  bool SetMaterialDefaultFriction(int g0, int g1, float staticCoef, float kineticCoef);
  bool SetMaterialCallbacks(int g0, int g1, void* user, PkOverlapCallback overlap,
                            PkContactProcessCallback process);
  // Null for an unknown group.
  const PairDefaults* GetMaterialPair(int g0, int g1) const;

  // A body with the collision (null: a null collision), mass 0 (static),
  // awake, auto-sleep on.
  PkBody* CreateBody(PkCollision* collision);
  // Destroys the body; joints on it stop acting (see PkJoint).
  void DestroyBody(PkBody* body);
  int GetBodyCount() const { return int(bodies.size()); }
  PkBody* GetBody(int i) const;

  // A ball joint at the world point pivot between child and parent (null:
  // the static world). Null when child is null or static, or parent == child.
  PkJoint* CreateBallJoint(const float pivot[3], PkBody* child, PkBody* parent);
  void DestroyJoint(PkJoint* joint);
  int GetJointCount() const { return int(joints.size()); }

  // The world steps with our own copies of some of the kit's steps, bit for bit the same:
  // islands without a contact point or a joint (a body alone in the air, a car on its wheel
  // rays) skip the kit's solver, their velocities getting the solver's own update without it;
  // the motion prediction, the integration, the bounds update, the pair dispatch and the
  // handing out of the islands run in line, without the work our bodies never need. On, each
  // of these steps is the kit's own code again (off by default; kept to compare the two).
  void SetKitSolve(bool on);
  bool GetKitSolve() const;

  btDiscreteDynamicsWorld* GetDynamicsWorld() const;

  struct Impl;

 private:
  friend class PkBody;
  friend class PkJoint;
  PkWorld();
  PairDefaults* Pair(int g0, int g1);
  void ProcessContacts(float dt);
  void ApplyForces(float dt);
  void AfterStep();

  std::unique_ptr<Impl> impl;
  std::vector<PkBody*> bodies;
  std::vector<PkJoint*> joints;
  std::vector<PairDefaults> pairs;  // groupCount x groupCount
  int groupCount = 1;
  float worldMin[3] = {-100, -100, -100}, worldMax[3] = {100, 100, 100};
  unsigned long long nextContactId = 1;
};
