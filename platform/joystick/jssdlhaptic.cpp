/*
 * Translates effects into SDL structures and passes them to an SDL haptic device that the object
 * owns. OpenFromJoystick makes the object, and its constructor turns SDL's capability bits into
 * the CAN_ flags once. Create and Update both go through ToSdl, so a new effect and a changed one
 * are scaled alike. The ids handed out are SDL's own effect ids.
 */
#include "platform/joystick/jssdlhaptic.h"

#include <SDL.h>

#include <cstring>

#include "platform/joystick/jsresult.h"

namespace {

// -10000..10000 to SDL's signed 16-bit scale, with the gain (0..10000) applied.
Sint16 Level(int value, int gain) {
  // 5000 gives 16383, and a gain of 5000 then makes it 8191. The limits apply after the gain, and
  // 64-bit arithmetic keeps oversized input from overflowing before it reaches them.
  long long v = static_cast<long long>(value) * 32767 / 10000;
  v = v * (gain < 0 ? 0 : gain > 10000 ? 10000 : gain) / 10000;
  if (v > 32767) v = 32767;
  if (v < -32767) v = -32767;
  return static_cast<Sint16>(v);
}

// Maps 0..10000 to 0..65535, so 5000 gives 32767; negative input becomes 0.
Uint16 Unsigned(int value) {
  long long v = static_cast<long long>(value) * 65535 / 10000;
  if (v > 65535) v = 65535;
  if (v < 0) v = 0;
  return static_cast<Uint16>(v);
}

SDL_HapticEffect ToSdl(const JsEffect& e) {
  SDL_HapticEffect s;
  // SDL_HapticEffect is a union of structures; clearing it leaves the fields not set below at
  // zero.
  memset(&s, 0, sizeof(s));
  SDL_HapticDirection dir;
  memset(&dir, 0, sizeof(dir));
  // One axis: the force lies along x and its sign gives the side.
  dir.type = SDL_HAPTIC_CARTESIAN;
  dir.dir[0] = 1;
  switch (e.type) {
    case JsEffect::CONSTANT:
      s.type = SDL_HAPTIC_CONSTANT;
      s.constant.direction = dir;
      s.constant.length = SDL_HAPTIC_INFINITY;
      s.constant.level = Level(e.magnitude, e.gain);
      break;
    case JsEffect::FRICTION:
    case JsEffect::INERTIA: {
      s.type = e.type == JsEffect::FRICTION ? SDL_HAPTIC_FRICTION : SDL_HAPTIC_INERTIA;
      SDL_HapticCondition& c = s.condition;
      c.direction = dir;
      c.length = SDL_HAPTIC_INFINITY;
      c.right_coeff[0] = c.left_coeff[0] = Level(e.coefficient, e.gain);
      const Uint16 sat = e.saturation > 0 ? Unsigned(e.saturation) : 0xFFFF;
      c.right_sat[0] = c.left_sat[0] = sat;
      c.deadband[0] = Unsigned(e.deadBand);
      // Passing 10000 as the gain keeps the effect's own gain from moving the centre; the periodic
      // offset below is treated the same way.
      c.center[0] = Level(e.offset, 10000);
      break;
    }
    case JsEffect::TRIANGLE: {
      s.type = SDL_HAPTIC_TRIANGLE;
      SDL_HapticPeriodic& p = s.periodic;
      p.direction = dir;
      p.length = SDL_HAPTIC_INFINITY;
      // SDL takes whole milliseconds in 16 bits: 500 us is raised to 1 ms, and 70 s is cut to
      // 65535 ms.
      const int periodMs = e.periodUs / 1000;
      p.period = static_cast<Uint16>(periodMs < 1 ? 1 : periodMs > 65535 ? 65535 : periodMs);
      p.magnitude = Level(e.magnitude, e.gain);
      p.offset = Level(e.offset, 10000);
      // Wraps negative phases as well: -9000 becomes 27000.
      p.phase = static_cast<Uint16>(((e.phase % 36000) + 36000) % 36000);
      break;
    }
  }
  return s;
}

}  // namespace

std::unique_ptr<JsHaptic> JsSdlHaptic::OpenFromJoystick(SDL_Joystick* joystick) {
  // SDL_JoystickIsHaptic returns -1 on error, which counts as no haptic device here.
  if (!joystick || !SDL_WasInit(SDL_INIT_HAPTIC) || SDL_JoystickIsHaptic(joystick) != 1)
    return nullptr;
  SDL_Haptic* h = SDL_HapticOpenFromJoystick(joystick);
  if (!h) return nullptr;
  return std::unique_ptr<JsHaptic>(new JsSdlHaptic(h));
}

JsSdlHaptic::JsSdlHaptic(SDL_Haptic* h) : haptic(h) {
  const unsigned int q = SDL_HapticQuery(h);
  if (q & SDL_HAPTIC_CONSTANT) features |= CAN_CONSTANT;
  if (q & SDL_HAPTIC_FRICTION) features |= CAN_FRICTION;
  if (q & SDL_HAPTIC_INERTIA) features |= CAN_INERTIA;
  if (q & SDL_HAPTIC_TRIANGLE) features |= CAN_TRIANGLE;
  if (q & SDL_HAPTIC_AUTOCENTER) features |= CAN_AUTOCENTER;
}

JsSdlHaptic::~JsSdlHaptic() {
  SDL_HapticClose(haptic);
}

int JsSdlHaptic::SetAutoCenter(bool on) {
  if (!(features & CAN_AUTOCENTER)) return JS_UNSUPPORTED;
  return SDL_HapticSetAutocenter(haptic, on ? 100 : 0) == 0 ? JS_OK : JS_GENERIC;
}

int JsSdlHaptic::Create(const JsEffect& effect, int* id) {
  SDL_HapticEffect s = ToSdl(effect);
  // Asking first separates an effect the device cannot play from a failed upload, which is
  // reported as JS_DEVICEFULL.
  if (SDL_HapticEffectSupported(haptic, &s) != SDL_TRUE) return JS_UNSUPPORTED;
  const int n = SDL_HapticNewEffect(haptic, &s);
  if (n < 0) return JS_DEVICEFULL;
  *id = n;
  return JS_OK;
}

int JsSdlHaptic::Update(int id, const JsEffect& effect) {
  SDL_HapticEffect s = ToSdl(effect);
  return SDL_HapticUpdateEffect(haptic, id, &s) == 0 ? JS_OK : JS_GENERIC;
}

int JsSdlHaptic::Run(int id) {
  // One iteration is enough: every effect from ToSdl has infinite length and plays until stopped.
  return SDL_HapticRunEffect(haptic, id, 1) == 0 ? JS_OK : JS_GENERIC;
}

int JsSdlHaptic::Stop(int id) {
  return SDL_HapticStopEffect(haptic, id) == 0 ? JS_OK : JS_GENERIC;
}

void JsSdlHaptic::Destroy(int id) {
  SDL_HapticDestroyEffect(haptic, id);
}
