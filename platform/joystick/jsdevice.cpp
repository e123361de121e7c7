/*
 * Opens a controller by position, remembers its identifier, and from then on serves state,
 * commands and haptics through one SDL handle. Open picks the device and asks the installed opener
 * or SDL for its haptic half. Poll marks the device detached once it is gone, and Acquire must
 * then find it again before Poll can succeed. everOpened tells a lost device from one that was not
 * opened, and Close resets it.
 */
#include "platform/joystick/jsdevice.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "platform/joystick/jsresult.h"
#include "platform/joystick/jssdlhaptic.h"

namespace {

// Built on first use, so an opener can be installed even during static initialisation.
JsHapticOpener& Opener() {
  static JsHapticOpener opener;
  return opener;
}

// Only the eight exact SDL combinations map to an angle; centred and contradictory bits both give
// -1.
int HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return -1;
  }
}

}  // namespace

JsHapticOpener JsSetHapticOpener(JsHapticOpener opener) {
  return std::exchange(Opener(), std::move(opener));
}

JsDevice::~JsDevice() {
  Close();
}

int JsDevice::CountAttached() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
  const int n = SDL_NumJoysticks();
  return n > 0 ? n : 0;
}

int JsDevice::OpenAt(int deviceIndex) {
  SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
  if (!j) return JS_GENERIC;
  joystick = j;
  const char* n = SDL_JoystickName(j);
  name = n ? n : "";
  const SDL_JoystickGUID g = SDL_JoystickGetGUID(j);
  static_assert(sizeof(g.data) == sizeof(guid));
  memcpy(guid, g.data, sizeof(guid));
  detached = false;
  return JS_OK;
}

// Closes first, so a failed Open leaves the object closed rather than on its former device.
int JsDevice::Open(int index) {
  Close();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return JS_NOTINITIALIZED;
  if (index < 0) return JS_NOTFOUND;
  const int n = CountAttached();
  for (int i = index; i < n; i++) {
    if (OpenAt(i) != JS_OK) continue;
    everOpened = true;
    haptic = Opener() ? Opener()(name.c_str()) : JsSdlHaptic::OpenFromJoystick(joystick);
    return JS_OK;
  }
  return JS_NOTFOUND;
}

void JsDevice::Close() {
  // Effects belong to the haptic device: it goes first.
  haptic.reset();
  if (joystick) SDL_JoystickClose(joystick);
  joystick = nullptr;
  name.clear();
  detached = false;
  everOpened = false;
}

int JsDevice::Acquire() {
  if (!everOpened) return JS_NOTINITIALIZED;
  if (joystick && !detached && SDL_JoystickGetAttached(joystick)) return JS_OK;
  SDL_JoystickUpdate();
  // The same product (by its identifier) back under any position. Two identical controllers
  // are told apart only while both stay plugged in.
  const int n = CountAttached();
  // The replacement is opened before the old handle is closed; if that fails, the old handle is
  // restored and the search goes on.
  for (int i = 0; i < n; i++) {
    const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
    if (memcmp(g.data, guid, sizeof(guid)) != 0) continue;
    SDL_Joystick* old = joystick;
    joystick = nullptr;
    if (OpenAt(i) == JS_OK) {
      if (old) SDL_JoystickClose(old);
      return JS_OK;
    }
    joystick = old;
  }
  detached = true;
  return JS_INPUTLOST;
}

int JsDevice::Unacquire() {
  return everOpened ? JS_OK : JS_NOTINITIALIZED;
}

// On failure *out is left untouched.
int JsDevice::Poll(JsState* out) {
  if (!joystick) return everOpened ? JS_INPUTLOST : JS_NOTINITIALIZED;
  SDL_JoystickUpdate();
  if (detached || !SDL_JoystickGetAttached(joystick)) {
    detached = true;
    return JS_INPUTLOST;
  }
  *out = JsState{};
  const int axes = SDL_JoystickNumAxes(joystick);
  for (int i = 0; i < JsState::kAxes && i < axes; i++) {
    const int v = SDL_JoystickGetAxis(joystick, i);
    // Division truncates toward zero: 16384 gives 500, 100 gives 3 and -32768 gives -1000.
    out->axes[i] = v * 1000 / 32767;
    if (out->axes[i] < -1000) out->axes[i] = -1000;
  }
  const int hats = SDL_JoystickNumHats(joystick);
  // Hats the device lacks must be set to -1 explicitly, because the default 0 would read as north.
  for (int i = 0; i < JsState::kHats; i++)
    out->hats[i] = i < hats ? HatAngle(SDL_JoystickGetHat(joystick, i)) : -1;
  const int buttons = SDL_JoystickNumButtons(joystick);
  for (int i = 0; i < JsState::kButtons && i < buttons; i++)
    out->buttons[i] = SDL_JoystickGetButton(joystick, i) ? 1 : 0;
  return JS_OK;
}

int JsDevice::SendEffect(const void* data, int size) {
  if (!joystick || detached) return JS_INPUTLOST;
  return SDL_JoystickSendEffect(joystick, data, size) == 0 ? JS_OK : JS_UNSUPPORTED;
}
