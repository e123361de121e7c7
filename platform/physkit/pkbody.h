// A rigid body of the physics kit. Its matrix (16 floats, translation in
// 12..14) places the body's own origin; the centre of mass is an offset from
// that origin. Velocities are world-frame, of the centre of mass. A body with
// mass 0, or with a tree collision, is static. Bodies belong to the world
// (PkWorld::CreateBody / DestroyBody); the body holds a reference to its
// collision.
#pragma once

#include "platform/physkit/pkcallbacks.h"

class PkWorld;
class PkCollision;
class btRigidBody;
class btCompoundShape;

class PkBody {
 public:
  PkWorld* GetWorld() const { return world; }

  void SetMatrix(const float m[16]);
  void GetMatrix(float m[16]) const;
  void SetVelocity(const float v[3]);
  void GetVelocity(float v[3]) const;
  void SetOmega(const float w[3]);
  void GetOmega(float w[3]) const;

  // Mass and the diagonal of the inertia tensor (about the centre of mass).
  void SetMassMatrix(float mass, float ixx, float iyy, float izz);
  void GetMassMatrix(float& mass, float& ixx, float& iyy, float& izz) const;
  // Centre of mass in the body frame; the body's matrix stays where it is.
  void SetCentreOfMass(const float c[3]);
  void GetCentreOfMass(float c[3]) const;
  bool IsStatic() const;

  // Replaces the collision (null: a null collision); takes a reference.
  void SetCollision(PkCollision* collision);
  PkCollision* GetCollision() const { return collision; }

  void SetUserData(void* data) { userData = data; }
  void* GetUserData() const { return userData; }

  // Called for the body in every Update; the body's force and torque start
  // each step at zero. A sleeping body's callback still runs, and the body
  // wakes when the force or torque it gives differs from what it had when it
  // fell asleep.
  void SetForceAndTorqueCallback(PkForceCallback callback) { forceCallback = callback; }
  PkForceCallback GetForceAndTorqueCallback() const { return forceCallback; }
  // World-frame force at the centre of mass, torque about it; for the
  // coming step (use them inside the callback).
  void AddForce(const float f[3]);
  void AddTorque(const float t[3]);
  void GetForce(float f[3]) const;
  void GetTorque(float t[3]) const;

  // 1 puts the body to sleep (frozen) until a contact, a changed force or
  // SetFreezeState(0) wakes it; 0 wakes it.
  void SetFreezeState(int state);
  int GetFreezeState() const;
  // Whether the body falls asleep by itself once at rest (default on).
  void SetAutoSleep(bool on);
  bool GetAutoSleep() const { return autoSleep; }

  void SetMaterialGroup(int id) { materialGroup = id; }
  int GetMaterialGroup() const { return materialGroup; }

  // Linear damping 0..1 and angular damping per axis 0..1 (the kit applies
  // the mean of the three); the fraction of velocity lost per second.
  void SetLinearDamping(float d);
  void SetAngularDamping(const float d[3]);
  float GetLinearDamping() const { return linearDamping; }
  void GetAngularDamping(float d[3]) const;

  // Every polygon of the collision, placed by the body's matrix.
  void ForEachPolygon(PkPolygonCallback callback, void* user) const;

  btRigidBody* GetKitBody() const { return body; }

 private:
  friend class PkWorld;
  friend class PkContact;
  PkBody(PkWorld* w, PkCollision* c);
  ~PkBody();
  PkBody(const PkBody&) = delete;
  PkBody& operator=(const PkBody&) = delete;

  void RebuildShape();
  void Reinsert();
  void UpdateActivation();

  PkWorld* world;
  PkCollision* collision = nullptr;
  btRigidBody* body = nullptr;
  btCompoundShape* compound = nullptr;
  void* userData = nullptr;
  PkForceCallback forceCallback = nullptr;
  float mass = 0, inertia[3] = {0, 0, 0};
  float com[3] = {0, 0, 0};
  float force[3] = {0, 0, 0}, torque[3] = {0, 0, 0};
  // Force and torque when the body fell asleep; restValid once recorded.
  float restForce[3] = {0, 0, 0}, restTorque[3] = {0, 0, 0};
  bool restValid = false;
  bool autoSleep = true;
  bool outOfWorld = false;
  int materialGroup = 0;
  float linearDamping = 0.1f, angularDamping[3] = {0.1f, 0.1f, 0.1f};
};
