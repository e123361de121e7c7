/*
 * Makes the default parts, each a new object bound to the given car and owned by the caller
 * through the returned unique_ptr. The methods share no state and do not call one another, so a
 * subclass can replace one and inherit the rest. The part headers are needed here because
 * make_unique wants complete types, while the factory's header just declares them.
 */
#include "sim/vehicle/rcarpartfactory.h"

#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

std::unique_ptr<RDriveLine> RCarPartFactory::CreateDriveLine(RCar* car) const {
  return std::make_unique<RDriveLine>(car);
}
std::unique_ptr<REngine> RCarPartFactory::CreateEngine(RCar* car) const {
  return std::make_unique<REngine>(car);
}
std::unique_ptr<RGearBox> RCarPartFactory::CreateGearBox(RCar* car) const {
  return std::make_unique<RGearBox>(car);
}
std::unique_ptr<RBody> RCarPartFactory::CreateBody(RCar* car) const {
  return std::make_unique<RBody>(car);
}
std::unique_ptr<RSteeringWheel> RCarPartFactory::CreateSteeringWheel(RCar* car) const {
  return std::make_unique<RSteeringWheel>(car);
}
// The index is handed on to tell the suspensions of one car apart.
std::unique_ptr<RSuspension> RCarPartFactory::CreateSuspension(RCar* car, int index) const {
  return std::make_unique<RSuspension>(car, index);
}
std::unique_ptr<RWheel> RCarPartFactory::CreateWheel(RCar* car) const {
  return std::make_unique<RWheel>(car);
}
std::unique_ptr<RDifferential> RCarPartFactory::CreateDifferential(RCar* car) const {
  return std::make_unique<RDifferential>(car);
}
