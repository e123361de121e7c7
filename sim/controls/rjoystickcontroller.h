// RJoystickController: a wheel, pedals or joystick as the controller engine sees it: the
// index-th attached game controller (QDXJoy), its eight axes, 32 buttons and four hats for the
// controls, and, with force feedback, the mixer's torque as a constant force, a friction that
// falls with speed, an inertia and the rpm lights. Created by the engine, which owns it.
#pragma once

#include <memory>

#include "sim/controls/rcontroller.h"

class QDXFFEffect;
class QDXJoy;
class RForceFeedback;

class RJoystickController : public RController {
 public:
  // mixer: the engine's force-feedback mixer (not owned), whose total becomes the torque.
  RJoystickController(RControlHost* host, const RForceFeedback* mixer);
  ~RJoystickController() override;

  bool HasForceFeedback() const override { return true; }
  const char* GetTypeName() const override { return "joystick"; }
  bool Connect() override;
  bool Disconnect() override;
  void Poll() override;
  void Output() override;
  void Load(const QInfo* info, const char* prefix) override;
  float GetAxis(int axisIndex) override;
  int GetButton(int n) override;
  int GetPOV(int n) override;
  const char* GetDeviceName() const override;
  int GetDeviceExtensions() const override;
  bool DeviceCanForceFeedback() const override;
  int GetDeviceIndex() const override { return index; }

  int GetIndex() const { return index; }
  QDXJoy* GetDevice() const { return device.get(); }
  int GetMaxTorque() const { return maxTorque; }
  int GetMaxForce() const { return maxForce; }
  int GetFriction() const { return friction; }
  int GetStickFriction() const { return stickFriction; }
  int GetInertia() const { return inertia; }

 private:
  void ReleaseEffects();

  const RForceFeedback* mixer;
  int index = 0;
  int maxTorque = 0, maxForce = 0;
  // Kept from the file; nothing uses them.
  int delayMs = 0, kerbMagnitudeFactor = 1, kerbPeriodFactor = 1;
  int friction = 1, stickFriction = 1, inertia = 1;
  std::unique_ptr<QDXJoy> device;
  std::unique_ptr<QDXFFEffect> constantForce, frictionForce, inertiaForce;
};
