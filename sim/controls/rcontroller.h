// RController: one device as the controller engine sees it: something that can be connected,
// engaged, polled for inputs, sent outputs and asked for safety bits. It owns the controls that
// read from it (null where the controls file binds nothing to it). The engine creates the
// controllers by type from the controls file and owns them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"
#include "sim/controls/rcontrol.h"

class QInfo;
class RControlHost;

class RController {
 public:
  static constexpr int kControls = 39;
  enum : uint32_t { ENABLED = 0x10000000, DEBUG = 0x4000000, FORCE_FEEDBACK = 0x2000000 };
  enum { STATE_CONNECTED = 1, STATE_ENGAGED = 3, STATE_CREATED = 4 };

  // host: simulation time and the program's services; null uses the defaults.
  explicit RController(RControlHost* host = nullptr);
  virtual ~RController();
  RController(const RController&) = delete;
  RController& operator=(const RController&) = delete;

  virtual bool HasForceFeedback() const { return false; }
  virtual const char* GetTypeName() const { return "controller"; }
  virtual bool Connect();
  virtual bool AfterConnect() { return true; }
  virtual bool Engage();
  virtual bool Disengage();
  virtual bool Disconnect() { return true; }
  virtual bool Rest() { return true; }
  virtual void Poll() {}
  virtual void Output() {}
  // enable, debug, the update periods and the controls bound under the prefix.
  virtual void Load(const QInfo* info, const char* prefix);
  virtual float GetAxis(int axisIndex) {
    (void)axisIndex;
    return 0.0f;
  }
  virtual int GetButton(int n) {
    (void)n;
    return 0;
  }
  virtual int GetKey(int code) {
    (void)code;
    return 0;
  }
  virtual int GetPOV(int n) {
    (void)n;
    return 0;
  }
  virtual int32_t GetSafety() const { return 0; }
  // What the controls set-up writes for a device: its product name, extension bits and
  // whether it can do force feedback (nothing for devices without a product).
  virtual const char* GetDeviceName() const { return ""; }
  virtual int GetDeviceExtensions() const { return 0; }
  virtual bool DeviceCanForceFeedback() const { return false; }
  // The device's position among the attached game controllers; -1 without one.
  virtual int GetDeviceIndex() const { return -1; }

  // Poll (or Output) when the period has passed since the last time, or time went back.
  void PollIfDue();
  void OutputIfDue();

  void Enable() { flags |= ENABLED; }
  void Disable() { flags &= ~ENABLED; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  uint32_t GetFlags() const { return flags; }
  int GetState() const { return state; }
  const qstring& GetName() const { return name; }
  void SetName(const char* n) { name = n; }
  int GetInputPeriod() const { return inputPeriodMs; }
  int GetOutputPeriod() const { return outputPeriodMs; }
  // The control of that index (0..38) bound to this controller, or null.
  RControl* GetControl(int index) const {
    return (index >= 0 && index < kControls) ? controls[index].get() : nullptr;
  }
  RControlHost* GetHost() const { return host; }

 protected:
  RControlHost* host;
  uint32_t flags = 0;
  int state = STATE_CREATED;

 private:
  qstring name{"controller"};
  int inputPeriodMs = 10;
  int outputPeriodMs = 10;
  int nextInputMs = 0;
  int nextOutputMs = 0;
  std::array<std::unique_ptr<RControl>, kControls> controls;
};
