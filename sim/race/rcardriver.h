// RCarDriver: what drives the AI cars of the race, once per simulation step on the stepping
// thread: it sets each AI car's controls. The manager holds one (not owned); without it AI
// cars keep the controls they have.
#pragma once

class RCar;

class RCarDriver {
 public:
  virtual ~RCarDriver() = default;
  virtual void Drive(RCar* car) = 0;
};
