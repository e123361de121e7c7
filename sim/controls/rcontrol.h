// RControl: one of the engine's named controls (throttle, shiftup, change_camera ...) bound to
// one input of one controller: an axis, a button, a hat or a key. Each step it turns the raw
// input into a value in 0..1 through range scaling, inversion, a one-shot wait-for-release
// latch, an optional analog ramp for digital inputs and a response curve. The controller that
// loads it owns it; the engine keeps a pointer to it in its slot.
#pragma once

#include <cstdint>

class QInfo;
class RController;

class RControl {
 public:
  enum : uint32_t { INVERTED = 0x1, MAKE_ANALOG = 0x2, WAIT_FOR_RELEASE = 0x4 };
  static constexpr int kAxes = 8;

  RControl() = default;
  RControl(const RControl&) = delete;
  RControl& operator=(const RControl&) = delete;

  // Reads the binding under the prefix (for example controllers.joystick0.throttle).
  void Load(const QInfo* info, const char* prefix, bool negateDefault);
  // Writes it back so that Load gives the same state; always true.
  bool Save(QInfo* info, const char* prefix) const;
  // The new value from the controller's input; dt in seconds since the previous step.
  void Step(float dt);
  // Orders min and max; min = max leaves an axis that reads 0.
  void NormalizeRange();
  // No binding: no axis, button, hat or key, range 0..1000, linearity 1, rise 5, fall 50, no
  // controller, no flags.
  void Clear();

  float GetValue() const { return value; }
  void SetValue(float v) { value = v; }
  float GetRaw() const { return raw; }
  void WaitForRelease() { flags |= WAIT_FOR_RELEASE; }
  void ClearWaitForRelease() { flags &= ~WAIT_FOR_RELEASE; }
  bool IsWaitingForRelease() const { return (flags & WAIT_FOR_RELEASE) != 0; }
  bool IsInverted() const { return (flags & INVERTED) != 0; }

  void SetController(RController* c) { controller = c; }
  // A new binding (the controls set-up); each one input. SetRange takes the range as found
  // (NormalizeRange orders it).
  void SetAxis(int a) { axis = a >= 0 && a < kAxes ? a : -1; }
  void SetButton(int b) { button = b; }
  void SetKey(int code) { key = code; }
  void SetRange(int minimum, int maximum);
  void SetMakeAnalog(bool on) {
    if (on)
      flags |= MAKE_ANALOG;
    else
      flags &= ~MAKE_ANALOG;
  }
  bool IsMakeAnalog() const { return (flags & MAKE_ANALOG) != 0; }
  void SetLinearity(float l) { linearity = l; }
  void SetSensitivityRise(float s) { sensitivityRise = s; }
  void SetSensitivityFall(float s) { sensitivityFall = s; }
  RController* GetController() const { return controller; }
  uint32_t GetFlags() const { return flags; }
  int GetAxis() const { return axis; }
  int GetButton() const { return button; }
  int GetPOV() const { return pov; }
  int GetKey() const { return key; }
  int GetMin() const { return min; }
  int GetMax() const { return max; }
  float GetLinearity() const { return linearity; }
  float GetSensitivityRise() const { return sensitivityRise; }
  float GetSensitivityFall() const { return sensitivityFall; }

  // The response curve: 1 linear, 0 the cube, 2 the mirrored cube, blends between.
  static float ApplyLinearity(float x, float linearity);
  // The axis word ("x" .. "slider1") and key word ("a".."z", "left", "space" ...) tables.
  static int AxisFromName(const char* name);
  static const char* AxisName(int axis);
  static int KeyFromName(const char* name);
  static const char* KeyName(int code);

 private:
  int ScaledAxis();
  void Recalibrate();

  uint32_t flags = 0;
  int axis = -1;
  int button = -1;
  int pov = -1;
  int min = 0, max = 1000;
  // Wide enough for any min and max a file gives.
  int64_t lower = 0, range = 0;
  int minLimit = 0, maxLimit = 1000;
  int threshold = 0;
  float linearity = 1.0f;
  int key = 0;
  float sensitivityRise = 5.0f, sensitivityFall = 50.0f;
  float raw = 0.0f;
  float ramp = 0.0f;
  float value = 0.0f;
  RController* controller = nullptr;  // not owned
};
