/*
 * Steers a detail factor by comparing each frame's duration with a target in whole milliseconds.
 */
#include "world/worlddetailcontroller.h"

void WorldDetailController::SetDesiredFPS(int n) {
  if (n <= 0) n = 1;
  desiredFPS = n;
  // Integer division: 60 gives 16 ms, and above 1000 the target is 0, which makes Step hold detail
  // at 1.
  targetFrameMs = 1000 / n;
}

void WorldDetailController::Step(int nowMs) {
  if (targetFrameMs <= 0) {
    detail = 1.0f;
    return;
  }
  if (nowMs == lastFrameMs) return;
  frameDurationMs = nowMs - lastFrameMs;
  lastFrameMs = nowMs;
  if (frameDurationMs > targetFrameMs) {
    detail *= 0.95f;
    if (detail < minDetail) detail = minDetail;
  } else if (frameDurationMs < targetFrameMs) {
    detail /= 0.95f;
    if (detail > maxDetail) detail = maxDetail;
  }
}
