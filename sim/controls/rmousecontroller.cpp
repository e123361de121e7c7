#include "sim/controls/rmousecontroller.h"

#include "sim/controls/rcontrolhost.h"

void RMouseController::Poll() {
  int x = 0, y = 0, word = 0;
  host->GetPointer(&x, &y, &word);
  const int w = host->GetScreenWidth();
  const int h = host->GetScreenHeight();
  // A window of no size has no centre to measure from.
  axes[0] =
      w > 0 ? (static_cast<float>(x) - static_cast<float>(w) / 2.0f) * 2.0f / static_cast<float>(w)
            : 0.0f;
  axes[1] =
      h > 0 ? (static_cast<float>(y) - static_cast<float>(h) / 2.0f) * 2.0f / static_cast<float>(h)
            : 0.0f;
  for (int i = 0; i < kButtons; i++)
    buttons[i] = (word >> (i + 1)) & 1;
}

float RMouseController::GetAxis(int axisIndex) {
  return (axisIndex == 0 || axisIndex == 1) ? axes[axisIndex] : 0.0f;
}

int RMouseController::GetButton(int n) {
  return (n >= 0 && n < kButtons) ? buttons[n] : 0;
}
