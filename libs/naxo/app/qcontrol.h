// QControl: the key-frame effect. It interpolates an integer value between
// up to six key frames, one frame per step, and reports each new value to its
// callback (the bitmap filters animate their strength with one).
#pragma once

#include <array>

#include "naxo/app/qfx.h"

class QControl : public QFX {
 public:
  using Callback = void (*)(QControl* control, void* argument, int value);
  static constexpr int kMaxKeys = 6;
  enum { STATE_RUNNING = 1, STATE_FINISH = 2 };

  explicit QControl(int controlId = 0) : QFX(0), id(controlId) {}
  ~QControl() override = default;

  const char* GetClassName() const override { return "QControl"; }
  void Iterate() override;

  void SetCallback(Callback cb, void* argument) {
    callback = cb;
    callbackArgument = argument;
  }
  int GetValue() const { return value; }
  int GetId() const { return id; }
  int GetKeyCount() const { return keyCount; }
  int GetKeyFrame(int i) const { return i >= 0 && i < keyCount ? keyFrames[i] : 0; }
  int GetKeyValue(int i) const { return i >= 0 && i < keyCount ? keyValues[i] : 0; }
  void Key(int frame, int v, int mode = 0);
  void Jump(int v);

 private:
  void Report();

  int state = STATE_RUNNING;
  std::array<int, kMaxKeys> keyFrames{};
  std::array<int, kMaxKeys> keyValues{};
  std::array<unsigned char, kMaxKeys> keyModes{};
  int keyCount = 0;
  int frame = 0;
  int value = 0;
  int id;
  void* callbackArgument = nullptr;
  Callback callback = nullptr;
};
