// WorldDetailController: adapts the scene's detail factor to the frame rate.
// A frame slower than the target lowers the factor by 5 %, a faster one
// raises it, within min and max detail. The scene steps it once a frame.
#pragma once

#include "naxo/core/qtimer.h"

class WorldDetailController {
 public:
  WorldDetailController() { timer.Start(); }

  // n frames a second (0 counts as 1).
  void SetDesiredFPS(int n);
  int GetDesiredFPS() const { return desiredFPS; }
  int GetTargetFrameMs() const { return targetFrameMs; }
  void SetMinDetail(float v) { minDetail = v; }
  void SetMaxDetail(float v) { maxDetail = v; }
  float GetMinDetail() const { return minDetail; }
  float GetMaxDetail() const { return maxDetail; }
  float GetDetail() const { return detail; }
  int GetLastFrameDurationMs() const { return frameDurationMs; }

  // One frame ended now.
  void Step() { Step(timer.GetMilliSeconds()); }
  // One frame ended at nowMs (the controller's own clock).
  void Step(int nowMs);

 private:
  QTimer timer;
  int lastFrameMs = 0;
  int frameDurationMs = 0;
  int targetFrameMs = 100;
  int desiredFPS = 10;
  float detail = 1.0f;
  float minDetail = 0.1f;
  float maxDetail = 2.0f;
};
