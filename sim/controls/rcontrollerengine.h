// RControllerEngine: the race's controllers (wheels, pedals, keyboard) and the
// controls they drive. The manager builds it unless controllers are switched
// off; the program loads, connects and engages the controllers later.
#pragma once

class RControllerEngine {
 public:
  static constexpr int kMaxControllers = 8;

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
  bool IsEngaged() const { return engaged; }
  int GetControllerCount() const { return controllers; }

  int GetPollCount() const { return polls; }
  int GetOutputsSentCount() const { return outputsSent; }
  int GetOutputStepCount() const { return outputSteps; }

 private:
  int controllers = 0;
  bool engaged = false;
  bool safetyFault = false;
  int polls = 0;
  int outputsSent = 0;
  int outputSteps = 0;
};
