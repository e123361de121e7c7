// RPartialPhysics: a plug-in that replaces only the engine torque and/or the aerodynamic
// forces of the built-in car step, and is told the car's and the race's state every step.
// Like the full physics plug-ins it is code: it loads only from the program's own plug-in
// folder (data/plugins/physics), by a plain name, when the main ini sets pambex.enable.
#pragma once

#include <memory>

class QDynamicLibrary;
class QInfo;
class RCar;

struct RPartialAero {
  int count = 0;
  float forces[10][6] = {};  // point (3), force (3) in the plug-in's axes
};
static_assert(sizeof(RPartialAero) == 244, "aero record");

class RPartialPhysics {
 public:
  enum { ENGINE = 1, AERO = 2, DEBUG_INPUT = 0x100, DEBUG_OUTPUT = 0x200 };
  static constexpr int kMaxOpponents = 10;
  static constexpr int kCarStateSize = 152 + kMaxOpponents * 56;

  explicit RPartialPhysics(RCar* owner);
  ~RPartialPhysics();
  RPartialPhysics(const RPartialPhysics&) = delete;
  RPartialPhysics& operator=(const RPartialPhysics&) = delete;

  // From the car's ini; the main ini comes from the car's host.
  void Load(const QInfo* carIni);
  bool IsLoaded() const { return library != nullptr; }
  int GetFlags() const { return flags; }
  // The step and car states; only while engine or aero come from the plug-in.
  void SetStates();
  // The plug-in's engine torque for this step; false when it gives none.
  bool EngineStep(float rpm, float* torque);
  // The plug-in's aerodynamic forces, applied to the body (at most 10); false without them.
  bool AeroStep();
  // The plug-in's debug texts to the console.
  void PollDebug();

 private:
  using StateFn = void (*)(void*);
  using StepFn = int (*)(void*, void*);
  using DebugFn = int (*)(char*, int);
  using InfoFn = void (*)(void*);

  void FillCarState(unsigned char* state) const;
  // The car state as console lines (pambex.debug_input).
  void PrintCarState(const unsigned char* state) const;

  RCar* car;
  int flags = 0;
  std::unique_ptr<QDynamicLibrary> library;
  StateFn carSetState = nullptr;
  StepFn engineStep = nullptr;
  StepFn aeroStep = nullptr;
  DebugFn debugGetString = nullptr;
  StateFn stepSetState = nullptr;
  StateFn globalSetState = nullptr;
  InfoFn getPluginInfo = nullptr;
  RPartialAero aero;
};
