// RDelayController: a start delay. When the race engages it waits a number of whole seconds
// (between min_delay and max_delay ms) in front of the loading picture, counting on the console.
#pragma once

#include "naxo/core/qrandom.h"
#include "sim/controls/rcontroller.h"

class RDelayController : public RController {
 public:
  explicit RDelayController(RControlHost* h = nullptr) : RController(h) {}
  const char* GetTypeName() const override { return "delay"; }
  void Load(const QInfo* info, const char* prefix) override;
  bool Engage() override;
  void Poll() override {}

  int GetMinDelay() const { return minDelayMs; }
  int GetMaxDelay() const { return maxDelayMs; }
  void SeedRandom(uint32_t seed) { random.Seed(seed); }

 private:
  int minDelayMs = 0;
  int maxDelayMs = 0;
  QRandom random;
};
