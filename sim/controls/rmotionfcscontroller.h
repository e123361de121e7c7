// RMotionFCSController: the controller type "motionfcs": drives an FCS motion platform from the
// first local car. The controller life cycle goes to the platform's sequences; every output
// period the car's motion cues are sent, brought down to nothing when the car or the devices
// report a safety problem or the race is not running, and built up over the set time at the
// start; the platform's status gives the safety bits, axes and buttons.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "sim/controls/rcontroller.h"

class QMotionPlatformFCS;

class RMotionFCSController : public RController {
 public:
  enum { USE_EMPIRICAL_ROT_ACC = 0x1 };

  // Installs the platform's status-picture call-back (the safety picture while it goes to its
  // safe position).
  explicit RMotionFCSController(RControlHost* host = nullptr);
  ~RMotionFCSController() override;
  const char* GetTypeName() const override { return "motionfcs"; }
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

  QMotionPlatformFCS* GetPlatform() const { return platform.get(); }
  float GetIntensity() const { return intensity; }
  int GetBuildupTime() const { return buildupTime; }
  unsigned GetOptions() const { return options; }
  // The motion cues of a car-physics plug-in: three groups of six values, group k value j into
  // row j, column k. Written by the car's step, read by the output.
  void SetCueTable(const float cues[18]);
  bool HasCueTable() const { return hasCueTable.load(); }
  float GetCue(int row, int column) const;

 private:
  std::unique_ptr<QMotionPlatformFCS> platform;
  int buildupTime = 0;
  unsigned options = 0;
  float intensity = 1.0f;
  float steerTorque = 0;
  mutable std::mutex cueMutex;
  float cueTable[6][3] = {};
  std::atomic<bool> hasCueTable{false};
};
