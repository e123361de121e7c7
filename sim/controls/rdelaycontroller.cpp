/*
 * Turns two millisecond bounds into a blocking wait, made in one-second sleeps so that the picture
 * is repainted between them.
 */
#include "sim/controls/rdelaycontroller.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrolhost.h"

void RDelayController::Load(const QInfo* info, const char* prefix) {
  RController::Load(info, prefix);
  char k[256];
  snprintf(k, sizeof(k), "%s.min_delay", prefix);
  minDelayMs = info->GetInt(k, 0);
  snprintf(k, sizeof(k), "%s.max_delay", prefix);
  maxDelayMs = info->GetInt(k, 0);
}

bool RDelayController::Engage() {
  int delay = minDelayMs;
  // A maximum not above the minimum leaves the minimum as the delay.
  if (maxDelayMs - minDelayMs > 0) delay = minDelayMs + random.Next(maxDelayMs - minDelayMs);
  // 2700 ms waits two seconds, 999 ms none.
  const int seconds = delay / 1000;
  for (int i = 0; i < seconds; i++) {
    char line[64];
    snprintf(line, sizeof(line), "RDelayCtrl: delaying %d out of %d\n", i, seconds);
    host->Print(line);
    host->PaintLoadingImage();
    host->Sleep(1000);
  }
  return true;
}
