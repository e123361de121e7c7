// PRigidBody: the system's rigid body. A kit body plus the state the vehicle
// model and the animated track objects read every step, force and torque
// accumulators that the kit pulls through a callback during the world update
// (the owner adds gravity itself), and an optional ball joint to a parent.
// One step: ClearForces, Add..., world Update, Sync.
#pragma once

#include <memory>

#include "naxo/core/qobject.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class PNewtonWorld;
class PNewtonBody;
class PNewtonGeom;
class PkBody;
class PkJoint;

class PRigidBody {
 public:
  enum Shape { SHAPE_BOX = 0, SHAPE_SPHERE = 1, SHAPE_HULL = 2, SHAPE_NONE = 3 };
  enum { JOINT_PARENT_NONE = -1, JOINT_PARENT_WORLD = 1000 };

  explicit PRigidBody(PNewtonWorld* world);
  virtual ~PRigidBody();
  PRigidBody(const PRigidBody&) = delete;
  PRigidBody& operator=(const PRigidBody&) = delete;

  void SetMass(float m, float ix, float iy, float iz);
  void StoreMass(float m);
  void SetInertiaTensor(float ix, float iy, float iz);
  void SetCentreOfMass(const DVector3& c);
  bool CreateBox(const DVector3& boxSize, const float* offsetMatrix);
  bool CreateSphere(const DVector3& radii, const float* offsetMatrix);
  // Hull of the first geob of a model: its vertex array (three floats a
  // vertex); the model's name and geob count are for the message.
  bool CreateConvexHull(const char* modelName, int geobCount, int vertexCount,
                        const float* vertices, const float* offsetMatrix);
  void SetFreeze(int state);
  void SetMaterialGroup(int id);

  void SetPosition(const DVector3& p);
  void SetRotation(const DQuat& q);
  void UpdateRotationMatrix();
  void SetVelocity(const DVector3& v);
  void SetRotVelocity(const DVector3& w);
  const float* GetKitMatrix();
  void Sync(float dt);

  // The accumulators take several forces from every car each step: inline.
  void ClearForces() {
    force = DVector3(0, 0, 0);
    torque = DVector3(0, 0, 0);
  }
  void AddForce(const DVector3& F) { force += F; }
  void AddForceAtBodyPos(const DVector3& F, const DVector3& p) {
    force += F;
    DVector3 t;
    t.Cross(Rotate(p - centreOfMass), F);
    torque += t;
  }
  void AddBodyForceAtBodyPos(const DVector3& F, const DVector3& p) {
    const DVector3 fw = Rotate(F);
    force += fw;
    DVector3 t;
    t.Cross(Rotate(p - centreOfMass), fw);
    torque += t;
  }
  void AddBodyForce(const DVector3& F) { force += Rotate(F); }
  void AddBodyTorque(const DVector3& T) { torque += Rotate(T); }

  void BodyToWorldPos(const DVector3& p, DVector3& out) const;
  void BodyToWorldDir(const DVector3& v, DVector3& out) const;
  void WorldToBodyDir(const DVector3& v, DVector3& out) const;
  // Velocity of the body point r (body frame), in the body frame.
  void GetPointVelocity(const DVector3& r, DVector3& out) const;

  bool CreateBallJoint();
  bool DestroyJoint();

  PNewtonBody* GetNewtonBody() const { return kitBody.get(); }
  PkBody* GetKitBody() const;

  float mass = 0;
  float invMass = 0;
  float inertia[3] = {0, 0, 0};
  DVector3 restPosition;
  DQuat restRotation;
  DVector3 size;
  DVector3 shapeOffset;
  DQuat shapeRotation;
  int freeze = 1;
  DVector3 centreOfMass;
  DVector3 position;
  DVector3 velocity;
  DVector3 bodyVelocity;
  DQuat rotation;
  DMatrix3 R;
  DVector3 angularVelocity;
  DVector3 angularAcceleration;
  DMatrix3 inertiaTensor;
  std::unique_ptr<PNewtonBody> kitBody;
  PNewtonGeom* geom = nullptr;
  PNewtonWorld* world;
  PkJoint* joint = nullptr;
  float jointLimits[4] = {90, 90, 90, 90};
  PRigidBody* jointParent = nullptr;
  int jointParentId = JOINT_PARENT_NONE;
  DVector3 jointPivot;
  int shape = SHAPE_NONE;
  int uniqueId = -1;
  float kitMatrix[16];
  DVector3 force;
  DVector3 torque;
  std::unique_ptr<QObject> attachment;

 private:
  static void ForceAndTorque(PkBody* body, float dt);
  void BeginShape(int kind, const float* offsetMatrix, float* matrixOut);
  void EndShape();
  DVector3 Rotate(const DVector3& v) const {
    return DVector3(R.Get(0, 0) * v.x + R.Get(0, 1) * v.y + R.Get(0, 2) * v.z,
                    R.Get(1, 0) * v.x + R.Get(1, 1) * v.y + R.Get(1, 2) * v.z,
                    R.Get(2, 0) * v.x + R.Get(2, 1) * v.y + R.Get(2, 2) * v.z);
  }
  DVector3 RotateBack(const DVector3& v) const {
    return DVector3(R.Get(0, 0) * v.x + R.Get(1, 0) * v.y + R.Get(2, 0) * v.z,
                    R.Get(0, 1) * v.x + R.Get(1, 1) * v.y + R.Get(2, 1) * v.z,
                    R.Get(0, 2) * v.x + R.Get(1, 2) * v.y + R.Get(2, 2) * v.z);
  }
};
