// RCarPartFactory: builds the parts of a car during its set-up. The default builds the real
// parts; a test hands the car its own doubles to watch the order of the step.
#pragma once

#include <memory>

class RBody;
class RCar;
class RDifferential;
class RDriveLine;
class REngine;
class RGearBox;
class RSteeringWheel;
class RSuspension;
class RWheel;

class RCarPartFactory {
 public:
  virtual ~RCarPartFactory() = default;
  virtual std::unique_ptr<RDriveLine> CreateDriveLine(RCar* car) const;
  virtual std::unique_ptr<REngine> CreateEngine(RCar* car) const;
  virtual std::unique_ptr<RGearBox> CreateGearBox(RCar* car) const;
  virtual std::unique_ptr<RBody> CreateBody(RCar* car) const;
  virtual std::unique_ptr<RSteeringWheel> CreateSteeringWheel(RCar* car) const;
  virtual std::unique_ptr<RSuspension> CreateSuspension(RCar* car, int index) const;
  virtual std::unique_ptr<RWheel> CreateWheel(RCar* car) const;
  virtual std::unique_ptr<RDifferential> CreateDifferential(RCar* car) const;
};
