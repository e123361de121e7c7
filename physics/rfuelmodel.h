// RFuelModel: the car's fuel load and consumption from engine torque and
// speed (group "fuel" of car.ini).
#pragma once

#include "naxo/core/qaverage.h"

class QInfo;

class RFuelModel {
 public:
  explicit RFuelModel(float capacityKg);
  void Load(QInfo* ini, const char* prefix);
  void Refill() { fuel = capacity; }
  void Calc(float torque, float fullLoadTorque, float rpm, float maxRpm, float speed);
  void Consume(float dt);

  float capacity;  // kg
  int type = 0;
  float bsfc = 0;
  float rof = 1000;  // fuel density, g/l
  float a1 = 0, a2 = 0, b1 = 0, b2 = 0, c1 = 0, c2 = 0;
  float fuel;  // kg left
  float spare0 = 0;
  float rate = 0;  // g/s
  float spare1 = 0;
  float consumption = 0;  // l/100 km
  float averageConsumption = 0;
  QAverage average{1000};
};
