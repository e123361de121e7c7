// RControllerEngine: the one object through which the race reaches its input and output devices.
// It reads the controls file, creates and owns the controllers it names (mouse, keyboard, start
// delay, joysticks and wheels, dbox shell ...), and keeps the 39 named control slots that those
// controllers feed, the safety bits they report, the force-feedback mixer and the optional
// four-button gear selector. The race manager owns one and reaches the race's services for it
// through an RControlHost.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "naxo/core/qobject.h"

class QInfo;
class RControl;
class RController;
class RControlHost;
class RForceFeedback;
class RForceFeedbackEffect;
class RGearboxC2;
struct RCarControls;

class RControllerEngine : public QObject {
 public:
  static constexpr int kMaxControllers = 20;
  static constexpr int kControls = 39;
  // The profiler slot of the controller work.
  static constexpr int kProfileSlot = 9;
  // Controls update once per simulation step.
  static constexpr float kStepSeconds = 0.001f;
  enum : uint32_t { FREE_SHIFTING = 0x1, GEARBOX_C2 = 0x2 };
  // Control numbers.
  enum {
    CONTROL_STEER_LEFT = 0,
    CONTROL_STEER_RIGHT = 1,
    CONTROL_THROTTLE = 2,
    CONTROL_BRAKES = 3,
    CONTROL_SHIFT_UP = 4,
    CONTROL_SHIFT_DOWN = 5,
    CONTROL_CLUTCH = 6,
    CONTROL_HANDBRAKE = 7,
    CONTROL_HORN = 9,
    CONTROL_CHANGE_CAMERA = 21,
    CONTROL_SIDELOAD = 27,
    CONTROL_GENERIC1 = 28,
    CONTROL_INDICATOR_LEFT = 34,
    CONTROL_INDICATOR_RIGHT = 35,
    CONTROL_HAZARD_LIGHTS = 36,
    CONTROL_PREV_CAMERA = 38
  };

  // host: the race's services; null uses the defaults (no race).
  explicit RControllerEngine(RControlHost* host = nullptr);
  ~RControllerEngine() override;
  RControllerEngine(const RControllerEngine&) = delete;
  RControllerEngine& operator=(const RControllerEngine&) = delete;

  const char* GetClassName() const override { return "RControllerEngine"; }
  // "steerleft" .. "prev_camera"; "T_???" outside 0..38.
  static const char* GetControlName(int index);

  // The controls file (ini.controls in data/controls, or fileName there when given, with
  // ini.controls_fallback behind it).
  std::unique_ptr<QInfo> OpenControlsFile(const char* fileName = nullptr) const;
  // Creates the controllers of the file's "controllers" section; nothing on a multiview slave.
  bool LoadControllers(const char* fileName = nullptr);
  // Appends a created controller (the controls set-up adds what it scanned); false, and the
  // controller is dropped, when 20 are present.
  bool AddController(std::unique_ptr<RController> controller);
  // Writes the present configuration into the controls file (or fileName in data/controls) in
  // one write, so a failed save keeps the old file whole. Controls bound to no controller are
  // not written.
  bool SaveControllers(const char* fileName = nullptr);

  // One life-cycle operation for every enabled controller; false when one of them refused.
  bool Connect();
  bool Engage();
  bool Disengage();
  bool Disconnect();
  bool Rest();

  // Once per simulation step: poll the devices (all of them with pollNow), collect their safety
  // bits, step the controls, then the gear selector.
  void Update(bool pollNow);
  // Output of every enabled controller except one (null: all).
  void Output(RController* except);
  // The timed output of every enabled controller.
  void OutputIfDue();

  RControl* GetControl(int index) const;
  void SetControl(int index, RControl* control);
  // 0 for an empty slot.
  float GetControlValue(int index) const;
  void WaitForRelease(int index);
  int32_t GetSafety() const { return safety; }
  // Pedals, horn and lights; steering is the caller's (steerleft - steerright).
  void GetCarControls(RCarControls& out) const;
  // This step's force-feedback inputs from the first local car: the steering torque (Nm), the
  // kerb rumble, the speed (m/s) and the road noise; the mixer then advances to the
  // simulation time.
  void SetForceFeedback(float torque, float rumble, float speed, float road);
  // A car-physics plug-in's 18 motion cues go to every "motionfcs" controller; without one
  // they are dropped.
  void SetMotionCues(const float* cues);
  RForceFeedback* GetForceFeedback() const { return forceFeedback.get(); }
  RForceFeedbackEffect* GetSteeringEffect() const { return steeringEffect; }
  RForceFeedbackEffect* GetKerbEffect() const { return kerbEffect; }
  RForceFeedbackEffect* GetRoadEffect() const { return roadEffect; }

  int GetControllerCount() const { return controllerCount; }
  RController* GetController(int i) const;
  RController* FindController(const char* wanted) const;
  bool IsFreeShifting() const { return (flags & FREE_SHIFTING) != 0; }
  uint32_t GetFlags() const { return flags; }
  RGearboxC2* GetGearSelector() const { return gearSelector.get(); }
  RControlHost* GetHost() const { return host; }

 private:
  using Operation = bool (RController::*)();
  bool Broadcast(Operation op, const char* verb, const char* failure);
  std::unique_ptr<RController> Create(const char* key) const;
  void Print(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  RControlHost* host;
  uint32_t flags = 0;
  std::array<std::unique_ptr<RController>, kMaxControllers> controllers;
  int controllerCount = 0;
  std::array<RControl*, kControls> controls{};  // not owned
  int32_t safety = 0;
  bool firstReport = true;
  std::unique_ptr<RGearboxC2> gearSelector;
  std::unique_ptr<RForceFeedback> forceFeedback;
  // Owned by the mixer.
  RForceFeedbackEffect* steeringEffect = nullptr;
  RForceFeedbackEffect* kerbEffect = nullptr;
  RForceFeedbackEffect* roadEffect = nullptr;
};
