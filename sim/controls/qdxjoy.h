// QDXJoy: one attached game controller (wheel, pedals, joystick) opened by its position among
// the attached controllers, with its polled state, its force-feedback capability and effect
// list, the auto-centre switch and the rpm-lights command. The joystick controller owns one;
// its force-feedback effects (QDXFFEffect) run on it.
#pragma once

#include <cstdint>

#include "naxo/core/qobject.h"
#include "naxo/core/qstring.h"
#include "platform/joystick/jsdevice.h"

class JsHaptic;

class QDXJoy : public QObject {
 public:
  enum : uint32_t { EFFECT_CONSTANT = 0x1, EFFECT_FRICTION = 0x2, EFFECT_INERTIA = 0x4 };
  enum : uint32_t { EXT_RPM_LIGHTS = 0x1 };
  // How often a poll that finds the device gone tries to take it again before it gives up
  // for this poll (a poll runs inside the 1 ms step).
  static constexpr int kReacquireTries = 3;
  static constexpr int kPollReports = 5;

  // Opens the process's input system, creating it when there is none.
  explicit QDXJoy(int index);
  ~QDXJoy() override;
  QDXJoy(const QDXJoy&) = delete;
  QDXJoy& operator=(const QDXJoy&) = delete;

  const char* GetClassName() const override { return "QDXJoy"; }
  // The index-th attached controller (0 = first); its product name becomes this one's name.
  bool Open();
  bool IsOpen() const { return device.IsOpen(); }
  bool HasForceFeedback() const { return device.IsOpen() && device.GetHaptic() != nullptr; }
  // False, with a warning, when the device cannot be taken (or given up).
  bool Acquire();
  bool Unacquire();
  bool DisableAutoCenter();
  bool EnableAutoCenter();
  // The rpm lights at x (0..1 between the warning rpms); only with EXT_RPM_LIGHTS.
  void SetLEDs(float x);
  void Poll();
  // Unacquires, closes the device and gives up this one's share of the input system.
  void Close();

  int GetIndex() const { return index; }
  // -1000..1000; 0 outside 0..7.
  int GetAxis(int i) const { return i >= 0 && i < JsState::kAxes ? state.axes[i] : 0; }
  int GetButton(int i) const { return i >= 0 && i < JsState::kButtons ? state.buttons[i] : 0; }
  int GetPOV(int i) const { return i >= 0 && i < JsState::kHats ? state.hats[i] : 0; }
  uint32_t GetEffectBits() const { return effectBits; }
  uint32_t GetExtensions() const { return extensions; }
  void SetExtensions(uint32_t bits) { extensions |= bits; }
  const qstring& GetLabel() const { return label; }
  JsHaptic* GetHaptic() const { return device.GetHaptic(); }

  // The process-wide count of reported poll failures (the reports stop at kPollReports).
  static int GetPollReports();
  static void ResetPollReports();

 private:
  bool SetAutoCenter(bool on, const char* what);
  // Warns and gives false when an acquire or unacquire failed.
  bool Taken(int result, const char* what);
  void ReportPollFailure(int result);

  JsDevice device;
  int index;
  qstring label{"Joystick"};
  uint32_t effectBits = 0;
  uint32_t extensions = 0;
  JsState state;
  bool inputShare = false;
  bool warnedAutoCenter = false;
  bool warnedLights = false;
};
