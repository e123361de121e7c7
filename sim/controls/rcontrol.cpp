/*
 * Turns one raw input (axis, button, hat or key) into a control value, and moves its binding to
 * and from an ini file. Load orders the range and lets a hat win over a button and a button over
 * an axis; Save writes the result under the same key names. Step works in a fixed order: raw
 * reading, inversion, release latch, ramp, response curve. Axis readings go through ScaledAxis,
 * which counts in thousandths and may widen min and max while driving; Recalibrate must follow
 * such a change, since lower and range are derived from them.
 */
#include "sim/controls/rcontrol.h"

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/controls/rcontroller.h"

namespace {

const char* const kAxisNames[RControl::kAxes] = {"x",  "y",  "z",       "rx",
                                                 "ry", "rz", "slider0", "slider1"};

struct KeyWord {
  const char* name;
  int code;
};
const KeyWord kKeyWords[] = {{"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}, {"space", 32}};

// "<prefix>.<key>" in a buffer of the caller's.
const char* Key(char (&out)[256], const char* prefix, const char* key) {
  snprintf(out, sizeof(out), "%s.%s", prefix, key);
  return out;
}

}  // namespace

int RControl::AxisFromName(const char* name) {
  for (int i = 0; i < kAxes; i++)
    if (strcmp(name, kAxisNames[i]) == 0) return i;
  // An empty or unknown word gives -1, and AxisName turns -1 back into an empty word, so an
  // unbound axis survives Save and Load.
  return -1;
}

const char* RControl::AxisName(int a) {
  return (a >= 0 && a < kAxes) ? kAxisNames[a] : "";
}

int RControl::KeyFromName(const char* name) {
  const size_t len = strlen(name);
  if (len == 0) return 0;
  if (len == 1) {
    const char c = name[0];
    // Letters are kept as upper-case codes: 'w' and 'W' both give 87, and KeyName(87) gives "w".
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z') return c;
    qwarn("Unknown key '%s'; use a-z", name);
    return 0;
  }
  for (const KeyWord& w : kKeyWords)
    if (strcmp(name, w.name) == 0) return w.code;
  qwarn("Unknown/unsupported key '%s'", name);
  return 0;
}

const char* RControl::KeyName(int code) {
  static const char* const kLetters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                           "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                           "s", "t", "u", "v", "w", "x", "y", "z"};
  if (code >= 'A' && code <= 'Z') return kLetters[code - 'A'];
  for (const KeyWord& w : kKeyWords)
    if (w.code == code) return w.name;
  return "";
}

float RControl::ApplyLinearity(float x, float l) {
  // Blends the cube with the line: x 0.5 at l 0.5 gives 0.125 * 0.5 + 0.25 = 0.3125. The end
  // points 0 and 1 stay where they are for any l.
  if (l <= 1.0f) return x * x * x * (1.0f - l) + l * x;
  const float c = 2.0f - l;
  if (x >= 0.0f) {
    // The cube is measured from the far end, so the curve rises early: x 0.5 at l 2 gives 1 -
    // 0.125 = 0.875.
    const float u = 1.0f - x;
    return (1.0f - u * u * u) * (1.0f - c) + c * x;
  }
  // The same curve mirrored through zero: x -0.5 at l 2 gives -0.875.
  const float v = x + 1.0f;
  return c * x + (1.0f - c) * (v * v * v - 1.0f);
}

void RControl::Load(const QInfo* info, const char* prefix, bool negateDefault) {
  char k[256];
  char word[64];
  info->GetString(Key(k, prefix, "axis"), word, "");
  axis = AxisFromName(word);
  min = info->GetInt(Key(k, prefix, "min"), 0);
  max = info->GetInt(Key(k, prefix, "max"), 1000);
  // Without min_ac and max_ac the limits equal the range, and ScaledAxis then cannot widen it
  // whatever the threshold is.
  minLimit = info->GetInt(Key(k, prefix, "min_ac"), min);
  maxLimit = info->GetInt(Key(k, prefix, "max_ac"), max);
  threshold = info->GetInt(Key(k, prefix, "ac_threshold"), 0);
  // Has to run before the hat reset and the negate key below: it rewrites INVERTED from the order
  // of min and max, and negate toggles what it left. A range of 1000..0 with negate 1 therefore
  // ends up not inverted.
  NormalizeRange();
  // A range of one value cannot say how far the input moved; reading it as an inverted full
  // value would hold the pedal down.
  if (min == max && axis >= 0)
    qwarn("RControl: min = max (%d) in '%s'; the axis is not usable and reads 0", min, prefix);
  button = info->GetInt(Key(k, prefix, "button"), -1);
  if (button != -1) axis = -1;
  pov = info->GetInt(Key(k, prefix, "pov"), -1);
  if (pov != -1) {
    axis = -1;
    button = -1;
    flags &= ~INVERTED;
  }
  if (info->GetInt(Key(k, prefix, "negate"), negateDefault ? 1 : 0) != 0) flags ^= INVERTED;
  if (info->GetInt(Key(k, prefix, "make_analog"), 0) != 0) flags |= MAKE_ANALOG;
  linearity = info->GetFloat(Key(k, prefix, "linearity"), 1.0f);
  sensitivityRise = info->GetFloat(Key(k, prefix, "sensitivity_rise"), 0.0f);
  sensitivityFall = info->GetFloat(Key(k, prefix, "sensitivity_fall"), 0.0f);
  info->GetString(Key(k, prefix, "key"), word, "");
  key = KeyFromName(word);
}

bool RControl::Save(QInfo* info, const char* prefix) const {
  char k[256];
  info->SetString(Key(k, prefix, "axis"), AxisName(axis));
  info->SetInt(Key(k, prefix, "min"), min);
  info->SetInt(Key(k, prefix, "max"), max);
  info->SetInt(Key(k, prefix, "button"), button);
  info->SetInt(Key(k, prefix, "pov"), pov);
  // The range is already in order here, so a file's 1000..0 goes out as 0..1000 with negate 1,
  // which Load reads as the same inversion.
  info->SetInt(Key(k, prefix, "negate"), (flags & INVERTED) ? 1 : 0);
  info->SetInt(Key(k, prefix, "make_analog"), (flags & MAKE_ANALOG) ? 1 : 0);
  info->SetFloat(Key(k, prefix, "linearity"), linearity);
  info->SetFloat(Key(k, prefix, "sensitivity_rise"), sensitivityRise);
  info->SetFloat(Key(k, prefix, "sensitivity_fall"), sensitivityFall);
  info->SetString(Key(k, prefix, "key"), KeyName(key));
  return true;
}

void RControl::NormalizeRange() {
  if (min < max) {
    flags &= ~INVERTED;
  } else if (min == max) {
    flags &= ~INVERTED;
  } else {
    flags |= INVERTED;
    const int m = min;
    min = max;
    max = m;
    // The limits belong to the ends of the range and have to change places with them.
    const int l = minLimit;
    minLimit = maxLimit;
    maxLimit = l;
  }
  Recalibrate();
}

void RControl::Clear() {
  flags = 0;
  axis = button = pov = -1;
  key = 0;
  SetRange(0, 1000);
  threshold = 0;
  linearity = 1.0f;
  sensitivityRise = 5.0f;
  sensitivityFall = 50.0f;
  raw = ramp = value = 0.0f;
  controller = nullptr;
}

void RControl::SetRange(int minimum, int maximum) {
  min = minLimit = minimum;
  max = maxLimit = maximum;
  Recalibrate();
}

void RControl::Recalibrate() {
  lower = min;
  // Widened before the subtraction, because max - min can exceed an int.
  range = static_cast<int64_t>(max) - min;
}

int RControl::ScaledAxis() {
  float a = controller->GetAxis(axis);
  // A device value far outside -1..1 (or not a number) would overflow the integer scale.
  if (!(a > -1000.0f && a < 1000.0f)) a = 0.0f;
  // Limits and margins come from the file: compare and scale in 64 bits.
  int64_t v = static_cast<int>(a * 1000.0f);
  if (v < min) {
    // Self-calibration: a reading beyond the end by more than the threshold moves that end, but
    // not past its limit. With min 0, min_ac -1000 and threshold 50, a reading of -300 moves min
    // to -250 and still yields 0.
    if (v < static_cast<int64_t>(min) - threshold) {
      const int64_t widened = v + threshold;
      min = static_cast<int>(widened < minLimit ? minLimit : widened);
      Recalibrate();
    }
    v = min;
  } else if (v > max) {
    if (v > static_cast<int64_t>(max) + threshold) {
      const int64_t widened = v - threshold;
      max = static_cast<int>(widened > maxLimit ? maxLimit : widened);
      Recalibrate();
    }
    v = max;
  }
  int64_t b = v - lower;
  // Maps the range onto 0..1000: with 200..700 a reading of 450 gives 250 * 1000 / 500 = 500. The
  // test for 0 avoids a division by zero.
  if (range != 1000 && range != 0) b = b * 1000 / range;
  return static_cast<int>(b);
}

void RControl::Step(float dt) {
  if (!controller) return;
  bool usable = true;
  if (axis >= 0) {
    raw = static_cast<float>(ScaledAxis()) * 0.001f;
    usable = range != 0;
  } else if (button >= 0) {
    raw = static_cast<float>(controller->GetButton(button));
  } else if (pov >= 0) {
    raw = static_cast<float>(controller->GetPOV(pov));
  } else {
    raw = static_cast<float>(controller->GetKey(key));
  }
  value = usable ? raw : 0.0f;
  if ((flags & INVERTED) && usable) value = 1.0f - value;
  // The latch holds the released reading (0 after inversion) until the input is seen released,
  // so that an inverted button does not fire its action on every step while latched.
  if (flags & WAIT_FOR_RELEASE) {
    if (value == 0.0f) flags &= ~WAIT_FOR_RELEASE;
    value = 0.0f;
  }
  if (flags & MAKE_ANALOG) {
    // Any positive value counts as pressed, and the ramp replaces it. With rise 5, fall 50 and dt
    // 0.001 the ramp needs about 200 steps up and 20 down.
    if (value > 0.0f) {
      ramp += dt * sensitivityRise;
      if (ramp > 1.0f) {
        ramp = 1.0f;
        value = 1.0f;
      } else {
        value = ramp;
      }
    } else {
      ramp -= dt * sensitivityFall;
      if (ramp < 0.0f) {
        ramp = 0.0f;
        value = 0.0f;
      } else {
        value = ramp;
      }
    }
  }
  value = ApplyLinearity(value, linearity);
}
