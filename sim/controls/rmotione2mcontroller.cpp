#include "sim/controls/rmotione2mcontroller.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "naxo/device/qmotione2m.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rmotioncues.h"

RMotionE2MController::RMotionE2MController(RControlHost* h)
    : RController(h), platform(std::make_unique<QMotionPlatformE2M>()) {
  if (GetHost()->GetComm()) platform->SetComm(GetHost()->GetComm());
}

RMotionE2MController::~RMotionE2MController() = default;

void RMotionE2MController::Load(const QInfo* info, const char* prefix) {
  RController::Load(info, prefix);
  if (!IsEnabled() || !info) return;
  char key[200];
  std::snprintf(key, sizeof key, "%s.use_empirical_rot_acc", prefix);
  measuredRotAcc = info->GetInt(key, 1) != 0;
  std::snprintf(key, sizeof key, "%s.buildup_time", prefix);
  buildupTime = info->GetInt(key, 0);
  platform->Enable(info, prefix);
}

bool RMotionE2MController::Connect() {
  if (!platform->Connect()) return false;
  return RController::Connect();
}

bool RMotionE2MController::AfterConnect() {
  platform->SetAllowedToMove(true);
  return platform->GotoSafeMode();
}

bool RMotionE2MController::Engage() {
  platform->SetAllowedToMove(true);
  platform->Engage();
  return RController::Engage();
}

bool RMotionE2MController::Disengage() {
  platform->Disengage();
  return RController::Disengage();
}

bool RMotionE2MController::Disconnect() {
  platform->SetAllowedToMove(false);
  return platform->Disconnect();
}

bool RMotionE2MController::Rest() {
  intensity = 0;
  return true;
}

void RMotionE2MController::Poll() { platform->Receive(); }

float RMotionE2MController::GetAxis(int axisIndex) {
  return axisIndex >= 0 && axisIndex <= 3 ? platform->GetWheelInput(axisIndex) : 0.0f;
}

int RMotionE2MController::GetButton(int n) { return n >= 0 && n < 32 ? platform->GetButton(n) : 0; }

int32_t RMotionE2MController::GetSafety() const { return platform->GetSafetyBits(); }

void RMotionE2MController::Output() {
  if (!IsEnabled()) return;
  QMotionCommand cues = platform->GetCommand();
  const RMotionCueResult r = rMotionCues(GetHost(), measuredRotAcc, buildupTime, &cues, &steerTorque);
  intensity = r.intensity;
  if (!r.hasCar) return;
  platform->SetInput(&cues);
  if (intensity < 1) platform->ScaleCues(intensity);
  if (r.safetyStop && platform->IsConnected()) platform->GetCommand().controlCommand = QMotionPlatformE2M::CMD_STOP;
  platform->Update();
}
