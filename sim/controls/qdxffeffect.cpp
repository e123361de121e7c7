/*
 * Keeps a parameter block and the id of the matching effect on the joystick's haptic device. The
 * public setup calls fill a fresh block and go through Setup, which creates the device effect; the
 * update calls change fields and go through Update, which sends the whole block again. An id of -1
 * means there is no device effect, and updates, start, stop and release then return without
 * touching the joystick. While an id is held the joystick must still exist, because Release and
 * the destructor reach the device through it.
 */
#include "sim/controls/qdxffeffect.h"

#include "naxo/core/qdebug.h"
#include "platform/joystick/jshaptic.h"
#include "platform/joystick/jsresult.h"
#include "sim/controls/qdxinput.h"
#include "sim/controls/qdxjoy.h"

QDXFFEffect::QDXFFEffect(QDXJoy* j) : joy(j) {}

QDXFFEffect::~QDXFFEffect() {
  Release();
}

bool QDXFFEffect::Setup(JsEffect::Type type, const char* what) {
  // The old device effect is destroyed first, since its id would be lost when the new one is
  // stored. If creation then fails, id stays -1 and the object counts as not set up.
  Release();
  effect.type = type;
  // A null joystick or one without haptics ends in the same warning and false as a failed create.
  JsHaptic* h = joy ? joy->GetHaptic() : nullptr;
  int newId = -1;
  const int r = h ? h->Create(effect, &newId) : JS_NOTINITIALIZED;
  if (JsFailed(r)) {
    qwarn("QDXFFEffect:%s() failed (%s)", what, QDXInput::GetErrorName(r));
    return false;
  }
  id = newId;
  return true;
}

bool QDXFFEffect::Update(const char* what) {
  if (id < 0) return false;
  // joy needs no null check here: id is 0 or more only after Setup has created an effect through
  // it.
  JsHaptic* h = joy->GetHaptic();
  const int r = h ? h->Update(id, effect) : JS_NOTINITIALIZED;
  if (JsFailed(r)) {
    qwarn("QDXFFEffect:%s() failed (%s)", what, QDXInput::GetErrorName(r));
    return false;
  }
  return true;
}

bool QDXFFEffect::SetupConstantForce() {
  effect = JsEffect{};
  return Setup(JsEffect::CONSTANT, "SetupConstantForce");
}

bool QDXFFEffect::UpdateConstantForce(int magnitude, int unused) {
  (void)unused;
  // The new value stays in the block even if the update fails or nothing is set up, so
  // GetParameters shows the last value asked for, not the last one the device took.
  effect.magnitude = magnitude;
  return Update("UpdateConstantForce");
}

bool QDXFFEffect::SetupFrictionForce(int coefficient) {
  effect = JsEffect{};
  effect.coefficient = coefficient;
  return Setup(JsEffect::FRICTION, "SetupFrictionForce");
}

bool QDXFFEffect::UpdateFrictionForce(int coefficient) {
  effect.coefficient = coefficient;
  return Update("UpdateFrictionForce");
}

bool QDXFFEffect::SetupInertiaForce(int coefficient) {
  effect = JsEffect{};
  effect.coefficient = coefficient;
  return Setup(JsEffect::INERTIA, "SetupInertiaForce");
}

bool QDXFFEffect::SetupPeriodicForce() {
  effect = JsEffect{};
  // The wave starts with a period of 100000 microseconds, 0.1 s or 10 cycles a second, until
  // UpdatePeriodicForce sets another.
  effect.periodUs = 100000;
  return Setup(JsEffect::TRIANGLE, "SetupPeriodicForce");
}

bool QDXFFEffect::UpdatePeriodicForce(int magnitude, int period) {
  effect.gain = magnitude;
  effect.magnitude = magnitude;
  effect.samplePeriodUs = period;
  effect.periodUs = period;
  return Update("UpdatePeriodicForce");
}

bool QDXFFEffect::Start() {
  if (id < 0) return false;
  JsHaptic* h = joy->GetHaptic();
  const int r = h ? h->Run(id) : JS_NOTINITIALIZED;
  if (JsFailed(r)) {
    qwarn("Can't start FF effect (%s)", QDXInput::GetErrorName(r));
    return false;
  }
  return true;
}

void QDXFFEffect::Stop() {
  if (id < 0) return;
  if (JsHaptic* h = joy->GetHaptic()) h->Stop(id);
}

// The id is forgotten even when the haptic device is already gone, so a second call, such as the
// destructor's after an explicit release, does nothing.
void QDXFFEffect::Release() {
  if (id < 0) return;
  if (JsHaptic* h = joy->GetHaptic()) h->Destroy(id);
  id = -1;
}
