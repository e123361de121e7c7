// RSpringTyre: the optional spring-contact tyre of a wheel (wheel<i>.tramond): a vertical
// spring and a longitudinal spring-damper contact with a relaxation term, stepped every 1 ms,
// whose forces replace the wheel's load and longitudinal tyre force. Owned by its wheel.
#pragma once

class QInfo;

class RSpringTyre {
 public:
  // Reads the eight rates under the prefix, each defaulting to its current value.
  void Load(const QInfo* info, const char* prefix);
  void SetInputs(float penetration, float slipLong, float slipLat, float rotV, float radius);
  void Step(float dt);
  void Reset();

  float kn = 0, kt = 0, ks = 0;
  float cn = 0, ct = 0, cs = 0;
  float relaxationT = 0, relaxationS = 0;
  float penetration = 0, slipLong = 0, slipLat = 0, rotV = 0, radius = 0;
  float deflection = 0, latDeflection = 0;
  float normalForce = 0, longForce = 0, latForce = 0;
};
