// JsHaptic: the force-feedback half of one open game controller. The SDL haptic device is one
// back end; tests install a recording one through JsSetHapticOpener, since SDL has no virtual
// haptic device. Owned by the JsDevice it belongs to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/joystick/jseffect.h"

class JsHaptic {
 public:
  enum : uint32_t {
    CAN_CONSTANT = 0x1,
    CAN_FRICTION = 0x2,
    CAN_INERTIA = 0x4,
    CAN_TRIANGLE = 0x8,
    CAN_AUTOCENTER = 0x10
  };

  virtual ~JsHaptic() = default;
  virtual uint32_t GetFeatures() const = 0;
  // All return a JsResult.
  virtual int SetAutoCenter(bool on) = 0;
  // On success *id names the effect for the calls below.
  virtual int Create(const JsEffect& effect, int* id) = 0;
  // New parameters for a running effect, without restarting it.
  virtual int Update(int id, const JsEffect& effect) = 0;
  virtual int Run(int id) = 0;
  virtual int Stop(int id) = 0;
  virtual void Destroy(int id) = 0;
};

// Where an opened device's haptic half comes from: given the product name, a back end or null
// (no force feedback). An empty opener (the default) uses SDL's haptic device.
using JsHapticOpener = std::function<std::unique_ptr<JsHaptic>(const char* productName)>;
// Installs an opener and returns the previous one.
JsHapticOpener JsSetHapticOpener(JsHapticOpener opener);
