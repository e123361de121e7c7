/*
 * Measures the frame rate from a millisecond timer. AddFrame runs once per frame and records the
 * time; GetFPS turns the records into a rate. With the window method GetFPS also moves the window
 * on, so it is not a plain read and expects an AddFrame between calls.
 */
#include "zq/shader/dfps.h"

#include <cmath>
#include <new>

#include "naxo/core/qaverage.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"

DFPS::DFPS(int m) : method(m) {
  timer = new (std::nothrow) QTimer();
  if (!timer) {
    qerr("DFPS ctor: Can't create timer");
  } else {
    timer->Start();
  }
  if (method == METHOD_WINDOW) {
    window = kWindowMs;
  } else if (method == METHOD_AVERAGE) {
    average = new QAverage(kAverageFrames);
  } else {
    qwarn("DFPS: unknown method (%d)", method);
  }
}

DFPS::~DFPS() {
  delete timer;
  delete average;
}

void DFPS::AddFrame() {
  if (!timer) return;
  if (method == METHOD_AVERAGE) {
    int t = timer->GetMilliSeconds();
    average->Add(static_cast<float>(t - milliseconds));
    milliseconds = t;
  } else if (method == METHOD_WINDOW) {
    frames++;
    milliseconds = timer->GetMilliSeconds();
  }
}

float DFPS::GetFPS() {
  if (method == METHOD_AVERAGE) {
    float a = average->GetAverage();
    return a == 0.0f ? 0.0f : 1000.0f / a;
  }
  if (method != METHOD_WINDOW || milliseconds <= 0) return 0.0f;
  // Truncated to two decimals: 7 frames in 130 ms are 5384.6 hundredths, giving 53.84.
  float value =
      std::trunc(static_cast<float>(frames) * 100000.0f / static_cast<float>(milliseconds)) /
      100.0f;
  if (milliseconds >= window && timer) {
    // Keep the count over roughly the last 100 to 200 ms. The stored time
    // catches up with the timer at the next frame.
    timer->AdjustMilliSeconds(-window / 2);
    frames /= 2;
  }
  return value;
}

void DFPS::Reset() {
  if (!timer) return;
  timer->Reset();
  milliseconds = 0;
  frames = 0;
  timer->Start();
}
