// RManagerControlHost: the race's services for the controller engine: simulation time, the
// console, the main ini, data-file lookup, the program's key-down table, the window size, the
// profiler and the first local car, all through the manager. The manager owns it beside its engine.
#pragma once

#include "sim/controls/rcontrolhost.h"

class RManager;

class RManagerControlHost : public RControlHost {
 public:
  explicit RManagerControlHost(const RManager* m) : manager(m) {}

  int GetSimTimeMs() const override;
  void Print(const char* text) override;
  QInfo* GetMainIni() const override;
  const char* FindFile(const char* name, const char* folder) const override;
  bool IsMultiviewSlave() const override;
  bool IgnoreSafety() const override;
  bool IsKeyDown(int code) const override;
  bool IsConsoleTakingKeys() const override;
  int GetScreenWidth() const override;
  int GetScreenHeight() const override;
  void EnterProfile(int slot) override;
  void LeaveProfile(int slot) override;
  QComm* GetComm() const override;
  bool GetLocalCar(RControlCar* out) const override;
  bool GetChairCar(RChairState* out) const override;
  bool GetMotionCar(RMotionCar* out) const override;
  float GetForceFeedbackTotal() const override;
  int32_t GetEngineSafety() const override;
  void UpdateForceFeedback() override;
  void SetSafetyPicture(bool on) override;

 private:
  const RManager* manager;
};
