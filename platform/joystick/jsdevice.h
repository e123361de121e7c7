// JsDevice: one attached game controller (wheel, pedals, joystick) opened by its position
// among the attached controllers, over SDL's joystick API. It reads the state in the units the
// callers use, notices a detached device ("input lost") and reopens it when it returns, sends
// device effect commands and owns the device's haptic half. JsInit must have succeeded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/joystick/jshaptic.h"

struct _SDL_Joystick;

struct JsState {
  static constexpr int kAxes = 8, kHats = 4, kButtons = 32;
  int axes[kAxes] = {};            // -1000..1000
  int hats[kHats] = {};            // hundredths of a degree clockwise from north, -1 centred
  uint8_t buttons[kButtons] = {};  // 1 while pressed
};

class JsDevice {
 public:
  JsDevice() = default;
  ~JsDevice();
  JsDevice(const JsDevice&) = delete;
  JsDevice& operator=(const JsDevice&) = delete;

  // The number of attached game controllers.
  static int CountAttached();
  // Skips the first index controllers; a controller that will not open gives way to the next.
  // JS_NOTFOUND when none is left.
  int Open(int index);
  void Close();
  bool IsOpen() const { return joystick != nullptr; }
  // The product name ("" until opened).
  const char* GetName() const { return name.c_str(); }

  // Takes the device again after it was detached: JS_INPUTLOST while it is still missing,
  // JS_NOTINITIALIZED when never opened.
  int Acquire();
  // Nothing to give up here; JS_NOTINITIALIZED when never opened.
  int Unacquire();
  // Reads the present state: JS_INPUTLOST when the device is detached.
  int Poll(JsState* out);
  // A device-specific command (lights, displays); JS_UNSUPPORTED when the device takes none.
  int SendEffect(const void* data, int size);
  // Null without force feedback.
  JsHaptic* GetHaptic() const { return haptic.get(); }

 private:
  int OpenAt(int deviceIndex);

  _SDL_Joystick* joystick = nullptr;
  std::string name;
  uint8_t guid[16] = {};
  bool detached = false;
  bool everOpened = false;
  std::unique_ptr<JsHaptic> haptic;
};
