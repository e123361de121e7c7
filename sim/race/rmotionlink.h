// RMotionLink: the external motion link. Nothing sets its active bit, so its
// hooks never run; it keeps its name and addresses, the auxiliary values and
// motion noise gain that the console sets ("embex aux0", "embex motionnoisegain")
// for a link to read, and the input step and aligning moment a link reports (0
// while none runs), which the console can graph.
#pragma once

#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"

class DVector3;

class RMotionLink {
 public:
  enum { ACTIVE = 1 };

  RMotionLink() = default;
  ~RMotionLink() = default;
  RMotionLink(const RMotionLink&) = delete;
  RMotionLink& operator=(const RMotionLink&) = delete;

  void Start() {}
  void Reset() {}
  void PreStep() {}
  void PostStep() {}
  bool IsActive() const { return (flags & ACTIVE) != 0; }
  const DVector3* GetPosition() const { return nullptr; }
  const DVector3* GetVelocity() const { return nullptr; }
  const DVector3* GetAcceleration() const { return nullptr; }
  static constexpr int kAuxValues = 4;
  // Indices outside the table are ignored; reading one gives 0.
  void SetValue(int index, int value) {
    if (index >= 0 && index < kAuxValues) aux[index] = value;
  }
  int GetValue(int index) const { return index >= 0 && index < kAuxValues ? aux[index] : 0; }
  void SetMotionNoiseGain(float gain) { motionNoiseGain = gain; }
  float GetMotionNoiseGain() const { return motionNoiseGain; }
  // What a running link reports: its input step (ms) and aligning moment (N m). By
  // reference, so that a live graph can follow them.
  void SetReport(int stepMs, float moment) {
    inputDt = stepMs;
    aligningMoment = moment;
  }
  const int& GetInputDt() const { return inputDt; }
  const float& GetAligningMoment() const { return aligningMoment; }

 private:
  int flags = 0;
  int aux[kAuxValues] = {};
  float motionNoiseGain = 0;
  int inputDt = 0;
  float aligningMoment = 0;
  qstring name;
  QNAddress addresses[3];
};
