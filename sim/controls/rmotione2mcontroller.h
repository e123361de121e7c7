// RMotionE2MController: the controller type "motione2m": drives an E2M motion platform from
// the first local car in the same way as the FCS controller. The platform may move only between
// Engage and Disconnect of this controller.
#pragma once

#include <memory>

#include "sim/controls/rcontroller.h"

class QMotionPlatformE2M;

class RMotionE2MController : public RController {
 public:
  explicit RMotionE2MController(RControlHost* host = nullptr);
  ~RMotionE2MController() override;
  const char* GetTypeName() const override { return "motione2m"; }
  void Load(const QInfo* info, const char* prefix) override;
  bool Connect() override;
  bool AfterConnect() override;
  bool Engage() override;
  bool Disengage() override;
  bool Disconnect() override;
  bool Rest() override;
  void Poll() override;
  void Output() override;
  float GetAxis(int axisIndex) override;
  int GetButton(int n) override;
  int32_t GetSafety() const override;

  QMotionPlatformE2M* GetPlatform() const { return platform.get(); }
  float GetIntensity() const { return intensity; }

 private:
  std::unique_ptr<QMotionPlatformE2M> platform;
  int buildupTime = 0;
  bool measuredRotAcc = true;
  float intensity = 1.0f;
  float steerTorque = 0;
};
