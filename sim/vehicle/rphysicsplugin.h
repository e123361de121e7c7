// RPhysicsPlugin: a full car-physics plug-in, a shared library from the program's own plug-in
// folder (data/plugins/physics) that replaces the built-in step. It exports Version (at least
// 200) and Step (or _Step), and optionally Init, GetError, Stop and Restart. Owned by the car.
#pragma once

#include "sim/vehicle/rplugin.h"

struct RCarPhysicsInput;
struct RCarPhysicsOutput;

class RPhysicsPlugin : public RPlugin {
 public:
  // Size of the buffer a plug-in's error text is read into (terminator included).
  static constexpr int kErrorSize = 4096;

  // Loads the library at `path` and resolves its exports; check IsValid afterwards.
  explicit RPhysicsPlugin(const char* path);
  ~RPhysicsPlugin() override;

  // Library loaded and Step present.
  virtual bool IsValid() const;
  virtual void Step(RCarPhysicsInput* in, RCarPhysicsOutput* out);
  // True with the plug-in's next error text in `buffer` (kErrorSize bytes, always terminated);
  // false when there is none or the export is missing.
  virtual bool GetError(char (&buffer)[kErrorSize]);
  virtual void Restart();
  virtual void Stop();

 protected:
  // For test doubles: no library.
  RPhysicsPlugin();

 private:
  using StepFn = void (*)(RCarPhysicsInput*, RCarPhysicsOutput*);
  using GetErrorFn = bool (*)(char*);
  using VoidFn = void (*)();

  StepFn stepEntry = nullptr;
  GetErrorFn getErrorEntry = nullptr;
  VoidFn stopEntry = nullptr;
  VoidFn restartEntry = nullptr;
};
