/*
 * Drives one game controller, from its settings to its force output. Load creates the device
 * object, Connect opens it and starts three effects when force feedback is set, and Output then
 * turns the mixer's total and the local car's state into force, lights and friction. The
 * FORCE_FEEDBACK flag links these steps: Connect clears it for a device that lacks the ability,
 * and Output then does nothing. A missing device is a normal state in which the readers return 0
 * or an empty name.
 */
#include "sim/controls/rjoystickcontroller.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/controls/qdxffeffect.h"
#include "sim/controls/qdxjoy.h"
#include "sim/controls/rcontrolcar.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rforcefeedback.h"

namespace {

// A float from the file cut to an integer; out-of-range values stop at the integer limits.
int Truncated(float f) {
  // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
  if (std::isnan(f)) return 0;
  if (f > 2.0e9f) return 2000000000;
  if (f < -2.0e9f) return -2000000000;
  return static_cast<int>(f);
}

}  // namespace

RJoystickController::RJoystickController(RControlHost* h, const RForceFeedback* m)
    : RController(h), mixer(m) {}

// The effects were built on the device's raw pointer, so they go first.
RJoystickController::~RJoystickController() {
  ReleaseEffects();
  device.reset();
}

void RJoystickController::ReleaseEffects() {
  for (auto* e : {&constantForce, &frictionForce, &inertiaForce}) {
    if (*e) (*e)->Release();
    e->reset();
  }
}

void RJoystickController::Load(const QInfo* info, const char* prefix) {
  RController::Load(info, prefix);
  char k[256];
  // Every call overwrites the same buffer, so a returned key is good only until the next call.
  auto key = [&](const char* what) {
    snprintf(k, sizeof(k), "%s.%s", prefix, what);
    return k;
  };
  index = info->GetInt(key("index"), 0);
  if (info->GetInt(key("force_feedback"), 0) != 0) {
    flags |= FORCE_FEEDBACK;
    maxTorque = info->GetInt(key("max_torque"), 0);
    maxForce = info->GetInt(key("max_force"), 0);
    delayMs = info->GetInt(key("delay"), 0);
    kerbMagnitudeFactor = Truncated(info->GetFloat(key("kerb_magnitude_factor"), 1.0f));
    kerbPeriodFactor = Truncated(info->GetFloat(key("kerb_period_factor"), 1.0f));
    friction = Truncated(info->GetFloat(key("friction"), 1.0f));
    stickFriction = Truncated(info->GetFloat(key("stick_friction"), 1.0f));
    inertia = Truncated(info->GetFloat(key("inertia"), 1.0f));
  }
  // On a second Load the effects still refer to the old device, which the next line destroys.
  ReleaseEffects();
  device = std::make_unique<QDXJoy>(index);
  device->SetExtensions(static_cast<uint32_t>(info->GetInt(key("extensions"), 0)));
}

bool RJoystickController::Connect() {
  // Failure drops the device, so a later Connect fails as well until Load creates a new one.
  if (!device || !device->Open()) {
    qerr("RJoystickController:Connect(); can't open controller %s (gamecontroller index %d)",
         GetName().cstr(), index);
    ReleaseEffects();
    device.reset();
    return false;
  }
  if (flags & FORCE_FEEDBACK) {
    if (device->HasForceFeedback()) {
      device->DisableAutoCenter();
      ReleaseEffects();
      constantForce = std::make_unique<QDXFFEffect>(device.get());
      constantForce->SetupConstantForce();
      frictionForce = std::make_unique<QDXFFEffect>(device.get());
      frictionForce->SetupFrictionForce(friction);
      inertiaForce = std::make_unique<QDXFFEffect>(device.get());
      inertiaForce->SetupInertiaForce(inertia);
    } else {
      qwarn("Controller %s can't do force feedback; disabling FF", GetName().cstr());
      flags &= ~FORCE_FEEDBACK;
    }
  }
  device->Acquire();
  if (flags & FORCE_FEEDBACK) {
    constantForce->Start();
    frictionForce->Start();
    inertiaForce->Start();
  }
  return true;
}

bool RJoystickController::Disconnect() {
  if (device) device->Unacquire();
  return true;
}

void RJoystickController::Poll() {
  if (device && device->IsOpen()) device->Poll();
}

void RJoystickController::Output() {
  if (!device || !(flags & FORCE_FEEDBACK) || !constantForce) return;
  // Called before the total is read, so that whatever the host feeds the mixer here counts in this
  // output.
  host->UpdateForceFeedback();
  RControlCar car;
  const bool haveCar = host->GetLocalCar(&car);
  // Without a car, or with a computer-driven one, the torque is 0. It is still sent below, so the
  // wheel does not keep its last force.
  float total = haveCar && !car.computerDriven && mixer ? mixer->GetTotal() : 0.0f;
  // The divisor below; a zero also skips the lights and the friction.
  if (maxTorque == 0) return;
  if (!std::isfinite(total)) total = 0.0f;
  // With a max_force of 10000 and a max_torque of 20, a total of 5 gives 2500, while 30 gives
  // 15000 and is cut to 10000.
  float force = static_cast<float>(maxForce) * total / static_cast<float>(maxTorque);
  const float limit = std::fabs(static_cast<float>(maxForce));
  if (force > limit) force = limit;
  if (force < -limit) force = -limit;
  constantForce->UpdateConstantForce(static_cast<int>(force), 0);
  if (!haveCar) return;
  device->SetLEDs(car.rpmWarning);
  const float v = std::isfinite(car.speed) ? car.speed : 0.0f;
  // Falls linearly from stick friction at rest to plain friction at 20 m/s. With 100 and 20, a
  // speed of 10 gives 100 - 10 * 80 / 20 = 60.
  const float f = v < 20.0f ? static_cast<float>(stickFriction) -
                                  v * static_cast<float>(stickFriction - friction) / 20.0f
                            : static_cast<float>(friction);
  frictionForce->UpdateFrictionForce(Truncated(f));
}

float RJoystickController::GetAxis(int a) {
  if (a < 0 || a >= 8) {
    qwarn("RJoystickCtrl: bad axis (%d)", a);
    return 0.0f;
  }
  // Scales the device's integer by a thousandth: 500 becomes 0.5.
  return device ? static_cast<float>(device->GetAxis(a)) * 0.001f : 0.0f;
}

int RJoystickController::GetButton(int n) {
  if (n < 0 || n >= 32) {
    qwarn("RJoystickCtrl: bad button index (%d)", n);
    return 0;
  }
  return device ? device->GetButton(n) : 0;
}

int RJoystickController::GetPOV(int n) {
  if (n < 0 || n >= 4) {
    qwarn("RJoystickCtrl: bad pov index (%d)", n);
    return 0;
  }
  return device ? device->GetPOV(n) : 0;
}

const char* RJoystickController::GetDeviceName() const {
  return device ? device->GetName() : "";
}

int RJoystickController::GetDeviceExtensions() const {
  return device ? static_cast<int>(device->GetExtensions()) : 0;
}

bool RJoystickController::DeviceCanForceFeedback() const {
  return device && device->HasForceFeedback();
}
