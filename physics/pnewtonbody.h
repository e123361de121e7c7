// PNewtonBody: a kit body together with its world, with the body operations
// that PRigidBody and the track's static body need. Created awake from a
// geom's collision; Destroy (or the destructor) removes it from the world.
#pragma once

#include "platform/physkit/pkcallbacks.h"
#include "zq/math/dvector3.h"

class PNewtonWorld;
class PNewtonGeom;
class PRigidBody;
class PkBody;

class PNewtonBody {
 public:
  PNewtonBody(PNewtonWorld* world, PNewtonGeom* geom);
  ~PNewtonBody();
  PNewtonBody(const PNewtonBody&) = delete;
  PNewtonBody& operator=(const PNewtonBody&) = delete;

  void Destroy();
  void SetMatrix(const float m[16]);
  // Identity when there is no kit body.
  void GetMatrix(float m[16]) const;
  void SetVelocity(const DVector3& v);
  void GetVelocity(DVector3& v) const;
  void SetRotVelocity(const DVector3& w);
  void GetRotVelocity(DVector3& w) const;
  void SetMassMatrix(float mass, float ixx, float iyy, float izz);
  void SetUserData(PRigidBody* owner);
  PRigidBody* GetUserData() const;
  void SetForceAndTorqueCallback(PkForceCallback callback);

  // Null after Destroy or on a refused world; the owners' direct kit calls.
  PkBody* GetKitBody() const { return body; }

  PNewtonWorld* world;
  PkBody* body = nullptr;
};
