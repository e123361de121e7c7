/*
 * Default car stepping for a host: forwards to the car, skipping null.
 */
#include "sim/race/rscenehost.h"

#include "sim/vehicle/rcar.h"

void RSceneHost::StepCar(RCar* car) {
  if (car) car->Step();
}

void RSceneHost::PostStepCar(RCar* car) {
  if (car) car->PostStep();
}
