/*
 * Load reads the coefficients, Calc turns torque and speeds into rate and consumption, and Consume
 * takes that rate off the load, so Calc comes before Consume.
 */
#include "physics/rfuelmodel.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

RFuelModel::RFuelModel(float capacityKg) : capacity(capacityKg), fuel(capacityKg) {}

void RFuelModel::Load(QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[256];
  auto get = [&](const char* name, float def) {
    snprintf(key, sizeof key, "%s.%s", prefix, name);
    return ini->GetFloat(key, def);
  };
  snprintf(key, sizeof key, "%s.type", prefix);
  type = ini->GetInt(key, 0) != 0 ? 1 : 0;
  rof = 700;
  a1 = 2.04f;
  b1 = -2.81f;
  c1 = 1.82f;
  a2 = 0.76f;
  b2 = 0.58f;
  c2 = 0;
  bsfc = get("bsfc", 0);
  // Uses the density 700 set above, as rof is read only later: max 60 gives 42 kg.
  capacity = rof * get("max", 40) * 0.001f;
  a1 = get("a1", a1);
  b1 = get("b1", b1);
  c1 = get("c1", c1);
  a2 = get("a2", a2);
  b2 = get("b2", b2);
  c2 = get("c2", c2);
  rof = get("rof", 700);
  fuel = capacity;
}

void RFuelModel::Calc(float torque, float fullLoadTorque, float rpm, float maxRpm, float speed) {
  const float f = torque > 0 ? torque : 0;
  const float g = fullLoadTorque != 0 ? f / fullLoadTorque : 0;
  const float h = maxRpm != 0 ? rpm / maxRpm : 0;
  // Two quadratics, in load g and relative engine speed h, scale bsfc times shaft power, torque *
  // 2 pi * rpm / 60.
  rate = (c1 * g * g + b1 * g + a1) * bsfc * (c2 * h * h + b2 * h + a2) *
         (f * rpm / 60 * 2 * 3.1415927f);
  if (speed < 0.1f || rof == 0) {
    consumption = 99.9f;
  } else {
    // g/s over g/l over m/s is litres per metre; 100000 m make the 100 km.
    consumption = rate / rof / speed * 100000;
  }
}

void RFuelModel::Consume(float dt) {
  fuel -= dt * rate * 0.001f;
  if (fuel < 0) fuel = 0;
  averageConsumption = average.Add(consumption);
}
