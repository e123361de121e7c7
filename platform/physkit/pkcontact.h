// One contact point of a contact joint, handed to a material pair's
// contact-process callback. Its id stays the same for as long as the kit
// keeps the point from step to step. Changes apply to this step's solve.
#pragma once

#include <cstdint>

class PkBody;
class btManifoldPoint;

class PkContact {
 public:
  PkContact(btManifoldPoint* p, const PkBody* b0, const PkBody* b1, float dtSeconds);

  uint64_t GetId() const;
  // Attribute of the tree face touched, 0 when neither body is a tree.
  int GetFaceAttribute() const;
  // Speed of approach along the normal, m/s (positive when closing).
  float GetNormalSpeed() const;
  // Speed of sliding across the normal, m/s.
  float GetTangentSpeed() const;
  // Force of the last solve on body 0, N.
  void GetForce(float f[3]) const;
  // Point on body 1 and the unit normal pointing from body 1 to body 0.
  void GetPositionAndNormal(float p[3], float n[3]) const;
  float GetPenetration() const;

  void SetElasticity(float e);
  float GetElasticity() const;
  // The kit keeps one friction coefficient per contact: the static one while
  // the contact does not slide (below STATIC_SPEED), the kinetic one when it
  // does. The index (0 or 1: the two friction directions) is accepted for
  // both directions alike.
  void SetFriction(float staticCoef, float kineticCoef, int index);
  float GetFriction() const;
  // 0 (hard) .. 1 (soft): how quickly penetration is pushed out.
  void SetSoftness(float s);

  static constexpr float STATIC_SPEED = 0.05f;

  // Applies a pair's defaults; the world does this before the callback.
  void ApplyDefaults(float softness, float elasticity, float staticCoef, float kineticCoef);

 private:
  btManifoldPoint* point;
  const PkBody* body0;
  const PkBody* body1;
  float dt;
};
