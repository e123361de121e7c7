// A wheel of the tests' own: an SDL virtual joystick with 8 axes, 32 buttons and 4 hats that
// the code under test finds like a plugged-in device. Its inputs are set here, it can be
// unplugged and plugged in again, and it keeps every device command sent to it. Header only,
// so that the tests of the controllers above the joystick layer can use it too.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/joystick/jssubsystem.h"

class VirtualJoystick {
 public:
  std::vector<std::vector<uint8_t>> commands;

  // acceptsCommands false: the device takes no device commands at all.
  explicit VirtualJoystick(const char* productName = "Tovik Test Wheel",
                           bool acceptsCommands = true)
      : name(productName), takesCommands(acceptsCommands) {
    started = JsInit();
    Attach();
  }
  ~VirtualJoystick() {
    Detach();
    if (started) JsQuit();
  }
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  // Devices that were attached before any test one (a real controller on the machine).
  static int OtherDevices() {
    if (!JsInit()) return 0;
    int n = 0;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (!SDL_JoystickIsVirtual(i)) n++;
    JsQuit();
    return n;
  }

  bool IsAttached() const { return handle != nullptr; }
  void Attach() {
    if (handle || !started) return;
    SDL_VirtualJoystickDesc d;
    memset(&d, 0, sizeof(d));
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_WHEEL;
    d.naxes = 8;
    d.nbuttons = 32;
    d.nhats = 4;
    d.name = name.c_str();
    d.userdata = this;
    if (takesCommands) d.SendEffect = &Command;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) return;
    handle = SDL_JoystickOpen(index);
    if (handle) instance = SDL_JoystickInstanceID(handle);
  }
  void Detach() {
    if (!handle) return;
    SDL_JoystickClose(handle);
    handle = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    SDL_JoystickUpdate();
  }
  void SetAxis(int axis, int16_t v) { SDL_JoystickSetVirtualAxis(handle, axis, v); }
  void SetButton(int button, bool down) { SDL_JoystickSetVirtualButton(handle, button, down); }
  void SetHat(int hat, uint8_t bits) { SDL_JoystickSetVirtualHat(handle, hat, bits); }

 private:
  static int SDLCALL Command(void* user, const void* data, int size) {
    auto* self = static_cast<VirtualJoystick*>(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    self->commands.emplace_back(bytes, bytes + size);
    return 0;
  }

  std::string name;
  bool takesCommands;
  bool started = false;
  SDL_Joystick* handle = nullptr;
  SDL_JoystickID instance = -1;
};
