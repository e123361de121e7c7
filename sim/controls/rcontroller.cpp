/*
 * Gives devices their common base: connection state, settings and bindings from the ini file, and
 * timed polling and output. Load creates a control just for the names present under the prefix,
 * and a disabled device returns before creating any. The two IfDue methods keep separate deadlines
 * in simulation time.
 */
#include "sim/controls/rcontroller.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontrollerengine.h"

namespace {

// The services of no race: stateless, so one serves every controller without a host.
RControlHost defaultHost;

}  // namespace

RController::RController(RControlHost* h) : host(h ? h : &defaultHost) {}

RController::~RController() = default;

bool RController::Connect() {
  state = STATE_CONNECTED;
  return true;
}

bool RController::Engage() {
  state = STATE_ENGAGED;
  return true;
}

bool RController::Disengage() {
  state = STATE_CONNECTED;
  return true;
}

void RController::Load(const QInfo* info, const char* prefix) {
  char k[256];
  snprintf(k, sizeof(k), "%s.enable", prefix);
  if (info->GetInt(k, 1) == 0) {
    flags &= ~ENABLED;
    return;
  }
  flags |= ENABLED;
  snprintf(k, sizeof(k), "%s.debug", prefix);
  if (info->GetInt(k, 0) != 0) flags |= DEBUG;
  snprintf(k, sizeof(k), "%s.time_per_update_in", prefix);
  inputPeriodMs = info->GetInt(k, 10);
  snprintf(k, sizeof(k), "%s.time_per_update_out", prefix);
  outputPeriodMs = info->GetInt(k, 10);
  for (int i = 0; i < kControls; i++) {
    snprintf(k, sizeof(k), "%s.%s", prefix, RControllerEngine::GetControlName(i));
    if (!info->PathExists(k)) continue;
    controls[i] = std::make_unique<RControl>();
    controls[i]->Load(info, k, false);
    controls[i]->SetController(this);
  }
}

void RController::PollIfDue() {
  const int now = host->GetSimTimeMs();
  // Polled at 100 with period 10, the deadline is 110 and the next poll comes at the first time
  // after it. The second test catches a clock set back: at time 0, 0 < 110 - 10 polls at once
  // instead of waiting for 110.
  if (nextInputMs < now || now < nextInputMs - inputPeriodMs) {
    nextInputMs = now + inputPeriodMs;
    Poll();
  }
}

void RController::OutputIfDue() {
  const int now = host->GetSimTimeMs();
  if (nextOutputMs < now || now < nextOutputMs - outputPeriodMs) {
    nextOutputMs = now + outputPeriodMs;
    Output();
  }
}
