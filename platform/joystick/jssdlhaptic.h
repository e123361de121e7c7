// JsSdlHaptic: the haptic half of a game controller over SDL's haptic API. Forces,
// coefficients and times arrive in the callers' units and are scaled to SDL's here.
#pragma once

#include "platform/joystick/jshaptic.h"

struct _SDL_Haptic;
struct _SDL_Joystick;

class JsSdlHaptic : public JsHaptic {
 public:
  // Null when the controller has no haptic device.
  static std::unique_ptr<JsHaptic> OpenFromJoystick(_SDL_Joystick* joystick);
  ~JsSdlHaptic() override;
  JsSdlHaptic(const JsSdlHaptic&) = delete;
  JsSdlHaptic& operator=(const JsSdlHaptic&) = delete;

  uint32_t GetFeatures() const override { return features; }
  int SetAutoCenter(bool on) override;
  int Create(const JsEffect& effect, int* id) override;
  int Update(int id, const JsEffect& effect) override;
  int Run(int id) override;
  int Stop(int id) override;
  void Destroy(int id) override;

 private:
  explicit JsSdlHaptic(_SDL_Haptic* h);
  _SDL_Haptic* haptic;
  uint32_t features = 0;
};
