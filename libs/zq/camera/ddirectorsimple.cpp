/*
 * Counts down by dt and cuts to a random camera when the countdown drops below zero.
 */
#include "zq/camera/ddirectorsimple.h"

#include "naxo/core/qdebug.h"
#include "zq/camera/drail.h"

void DDirectorSimple::Step(dfloat dt) {
  countdown -= dt;
  if (countdown >= 0) return;
  // Reset before the checks, so an empty rail list warns once a period rather than on every step.
  // The overshoot is dropped.
  countdown = period;
  if (rails.empty()) {
    qwarn("DDirectorSimple:Step(); no rails defined");
    return;
  }
  DRail* rail = DrawRail();
  const int count = rail->GetCameraCount();
  if (count == 0) {
    qwarn("DDirectorSimple:Step(); no cameras in rail");
    return;
  }
  int r = random.Next();
  while (count >= 2 && rail == currentRail && r % count == currentIndex)
    r = random.Next();
  SetCamera(rail, r % count);
}
