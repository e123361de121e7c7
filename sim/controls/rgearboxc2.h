// RGearboxC2: a gear selector lever that reports its position as four buttons (the generic1..4
// controls). The controller engine feeds it the button mask every step and turns its shift
// states into shift-up and shift-down presses. Owned by the engine.
#pragma once

class QComm;

class RGearboxC2 {
 public:
  enum { STATE_DRIVE = 0, STATE_REVERSE = 1, STATE_NEUTRAL = 2, STATE_UP = 3, STATE_DOWN = 4 };

  RGearboxC2() = default;

  // mask bit 0 = generic1 .. bit 3 = generic4.
  void Update(int mask);
  int GetState() const { return state; }
  void SetState(int s) { state = s; }
  int GetLastMask() const { return lastMask; }
  static const char* GetStateName(int s);
  // The race's serial link, kept for the lever's own use.
  void SetComm(QComm* c) { comm = c; }
  QComm* GetComm() const { return comm; }

 private:
  int lastMask = 0;
  int state = STATE_NEUTRAL;
  bool reverseLatch = false;
  QComm* comm = nullptr;  // not owned
};
