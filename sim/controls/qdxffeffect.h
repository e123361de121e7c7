// QDXFFEffect: one force-feedback effect of a joystick (a constant force, a friction or inertia
// condition, or a triangle wave), set up once and then updated while it runs. The joystick
// controller owns its effects and releases them before it deletes its QDXJoy.
#pragma once

#include "platform/joystick/jseffect.h"

class QDXJoy;

class QDXFFEffect {
 public:
  explicit QDXFFEffect(QDXJoy* joy);
  ~QDXFFEffect();
  QDXFFEffect(const QDXFFEffect&) = delete;
  QDXFFEffect& operator=(const QDXFFEffect&) = delete;

  // Each false, with a warning naming the result, on failure; an effect that was not set up
  // does nothing in its updates and start, which return false.
  bool SetupConstantForce();
  bool UpdateConstantForce(int magnitude, int unused);
  bool SetupFrictionForce(int coefficient);
  bool UpdateFrictionForce(int coefficient);
  bool SetupInertiaForce(int coefficient);
  bool SetupPeriodicForce();
  bool UpdatePeriodicForce(int magnitude, int period);
  bool Start();
  void Stop();
  void Release();

  bool IsSetUp() const { return id >= 0; }
  const JsEffect& GetParameters() const { return effect; }

 private:
  bool Setup(JsEffect::Type type, const char* what);
  bool Update(const char* what);

  QDXJoy* joy;  // not owned
  JsEffect effect;
  int id = -1;
};
