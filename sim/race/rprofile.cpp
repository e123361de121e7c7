/*
 * Divides a window of time among the slots by reading one millisecond timer whenever the slot
 * changes. Push, Pop and Switch call Charge before they change current, so the time just spent
 * goes to the slot that was running.
 */
#include "sim/race/rprofile.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"

RProfile::RProfile() : timer(std::make_unique<QTimer>()) {
  timer->Reset();
  timer->Start();
  Enable(true);
}

RProfile::~RProfile() = default;

void RProfile::Reset() {
  timer->Reset();
  elapsed = 0;
  for (int& t : slotTime)
    t = 0;
  for (int& h : history)
    h = 0;
  timer->Start();
}

void RProfile::Charge() {
  const int t = timer->GetMilliSeconds();
  if (t <= kWindowMs) {
    // elapsed is the timer reading at the last charge: with 200 there and 260 now, the current
    // slot gains 60 ms.
    if (ValidSlot(current)) slotTime[current] += t - elapsed;
    elapsed = t;
    return;
  }
  // A new window; the time since the last charge is not counted.
  for (int& s : slotTime)
    s = 0;
  elapsed = 0;
  timer->Reset();
  timer->Start();
}

void RProfile::Push(int slot) {
  if (!IsEnabled()) return;
  if (depth == kStackDepth) qfatal("RProfile:Push(%d); stack overflow", slot);
  // The outer slot is saved for Pop, which makes it current again.
  stack[depth++] = current;
  Charge();
  current = slot;
}

void RProfile::Pop() {
  if (!IsEnabled()) return;
  if (depth == 0) qfatal("RProfile:Pop(); stack underflow");
  Charge();
  depth--;
  current = stack[depth];
}

void RProfile::Switch(int slot) {
  if (!IsEnabled()) return;
  Charge();
  current = slot;
}

float RProfile::GetPercentage(int slot) const {
  // Before the first charge of a window elapsed is 0, and the share is 0 instead of a division by
  // zero.
  if (!ValidSlot(slot) || elapsed == 0) return 0.0f;
  return static_cast<float>(slotTime[slot]) * 100.0f / static_cast<float>(elapsed);
}

const char* RProfile::GetSlotLabel(int slot) {
  static const char* const labels[kSlots] = {
      "CPU% physics",  "CPU% CD:wheels-splines", "CPU% CD:wheels-track",   "CPU% CD:car-track",
      "CPU% CD:car-car", "CPU% CD:car-objects",  "CPU% graphics",          "CPU% swap",
      "CPU% events",   "CPU% controls",          "CPU% other",             "CPU% external hardware",
      "CPU% AI",       "CPU% network"};
  return ValidSlot(slot) ? labels[slot] : "";
}
