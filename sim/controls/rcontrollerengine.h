// RControllerEngine: the race's controllers (wheels, pedals, keyboard) and the
// controls they drive. The manager builds it unless controllers are switched
// off; the program loads, connects and engages the controllers later.
#pragma once

#include "sim/vehicle/rcarcontrols.h"

class RControllerEngine {
 public:
  static constexpr int kMaxControllers = 8;
  static constexpr int kControls = 39;
  // Control numbers that the race reads.
  enum {
    CONTROL_STEER_LEFT = 0,
    CONTROL_STEER_RIGHT = 1,
    CONTROL_THROTTLE = 2,
    CONTROL_BRAKES = 3,
    CONTROL_CLUTCH = 6,
    CONTROL_HANDBRAKE = 7,
    CONTROL_HORN = 9,
    CONTROL_INDICATOR_LEFT = 34,
    CONTROL_INDICATOR_RIGHT = 35,
    CONTROL_HAZARD_LIGHTS = 36
  };

  RControllerEngine() = default;
  ~RControllerEngine() = default;
  RControllerEngine(const RControllerEngine&) = delete;
  RControllerEngine& operator=(const RControllerEngine&) = delete;

  // Reads every enabled controller.
  void Poll() { polls++; }
  // Sends the outputs (force feedback, lamps) to every controller.
  void SendOutputs() { outputsSent++; }
  // The timed output step of every enabled controller.
  void StepOutputs() { outputSteps++; }
  bool IsSafetyFault() const { return safetyFault; }
  // The control's current value (0..1); 0 for a number outside the table or a control that is
  // not bound to an input.
  float GetControlValue(int control) const {
    return control >= 0 && control < kControls ? controlValues[control] : 0.0f;
  }
  // Written by the controls' update from their inputs.
  void SetControlValue(int control, float value) {
    if (control >= 0 && control < kControls) controlValues[control] = value;
  }
  void SetSafetyFault(bool on) { safetyFault = on; }
  // Clears the record and fills the pedals, horn and lights; steer stays 0 for the caller.
  void FillControls(RCarControls* c) const {
    c->Clear();
    c->throttle = GetControlValue(CONTROL_THROTTLE);
    c->brakes = GetControlValue(CONTROL_BRAKES);
    c->clutch = GetControlValue(CONTROL_CLUTCH);
    c->handbrake = GetControlValue(CONTROL_HANDBRAKE);
    c->horn = GetControlValue(CONTROL_HORN);
    c->indicatorLeft = GetControlValue(CONTROL_INDICATOR_LEFT);
    c->indicatorRight = GetControlValue(CONTROL_INDICATOR_RIGHT);
    c->hazardLights = GetControlValue(CONTROL_HAZARD_LIGHTS);
  }
  bool IsEngaged() const { return engaged; }
  int GetControllerCount() const { return controllers; }

  int GetPollCount() const { return polls; }
  int GetOutputsSentCount() const { return outputsSent; }
  int GetOutputStepCount() const { return outputSteps; }

 private:
  int controllers = 0;
  bool engaged = false;
  bool safetyFault = false;
  float controlValues[kControls] = {};
  int polls = 0;
  int outputsSent = 0;
  int outputSteps = 0;
};
