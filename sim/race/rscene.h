// RScene: the cars of a race and the per-step and per-frame work over them
// (car steps, the physics world update, effects, AI, replay frames). The
// manager owns it.
#pragma once

class PNewtonWorld;
class RCar;
class RTime;

class RScene {
 public:
  static constexpr int kMaxCars = 50;

  // Neither pointer is owned; either may be null.
  RScene(PNewtonWorld* world, RTime* time);
  ~RScene() = default;
  RScene(const RScene&) = delete;
  RScene& operator=(const RScene&) = delete;

  // One 1 ms step of every car around the physics world update of 0.001 s.
  void StepCars(int flags);
  // Effects, and the AI when its decision tick is due.
  void UpdateEffectsAndAI();
  void RecordReplayFrame();
  // The cars' per-frame updates (frame synchronisation).
  void UpdateCars();
  // Once per frame after the steps.
  void Update();

  int GetCarCount() const { return carCount; }
  RCar* GetCar(int i) const { return (i >= 0 && i < carCount) ? cars[i] : nullptr; }
  RCar* GetFirstLocalCar() const { return nullptr; }
  RCar* GetFocusCar() const { return nullptr; }
  int GetStepCount() const { return steps; }
  int GetAITickCount() const { return aiTicks; }

 private:
  PNewtonWorld* world;
  RTime* time;
  RCar* cars[kMaxCars] = {};
  int carCount = 0;
  int steps = 0;
  int aiTicks = 0;
};
