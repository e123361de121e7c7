#include "sim/controls/rmotionfcscontroller.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/device/qmotionfcs.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rmotioncues.h"

namespace {

// The platform's progress call-back carries only its argument: the host of the controller that
// made the platform last answers it.
std::atomic<RControlHost*> statusHost{nullptr};

void StatusPicture(int arg) {
  if (RControlHost* h = statusHost.load()) h->SetSafetyPicture(arg != 0);
}

}  // namespace

RMotionFCSController::RMotionFCSController(RControlHost* h)
    : RController(h), platform(std::make_unique<QMotionPlatformFCS>()) {
  if (GetHost()->GetComm()) platform->SetComm(GetHost()->GetComm());
  statusHost.store(GetHost());
  platform->SetProgressCallback(StatusPicture);
}

RMotionFCSController::~RMotionFCSController() {
  RControlHost* mine = GetHost();
  statusHost.compare_exchange_strong(mine, nullptr);
}

void RMotionFCSController::Load(const QInfo* info, const char* prefix) {
  RController::Load(info, prefix);
  if (!IsEnabled() || !info) return;
  char key[200];
  std::snprintf(key, sizeof key, "%s.use_empirical_rot_acc", prefix);
  options = info->GetInt(key, 1) ? options | USE_EMPIRICAL_ROT_ACC : options & ~USE_EMPIRICAL_ROT_ACC;
  std::snprintf(key, sizeof key, "%s.buildup_time", prefix);
  buildupTime = info->GetInt(key, 0);
  platform->Enable(info, prefix);
}

bool RMotionFCSController::Connect() {
  if (!platform->Connect()) return false;
  return RController::Connect();
}

bool RMotionFCSController::AfterConnect() { return platform->GotoSafeMode(); }

bool RMotionFCSController::Engage() {
  platform->Engage();
  return RController::Engage();
}

bool RMotionFCSController::Disengage() {
  platform->Disengage();
  return RController::Disengage();
}

bool RMotionFCSController::Disconnect() { return platform->Disconnect(); }

bool RMotionFCSController::Rest() {
  intensity = 0;
  return true;
}

void RMotionFCSController::Poll() { platform->RecvPacket(); }

float RMotionFCSController::GetAxis(int axisIndex) {
  return axisIndex >= 0 && axisIndex <= 3 ? platform->GetWheelInput(axisIndex) : 0.0f;
}

int RMotionFCSController::GetButton(int n) { return n >= 0 && n < 32 ? platform->GetButton(n) : 0; }

int32_t RMotionFCSController::GetSafety() const { return platform->GetSafetyBits(); }

void RMotionFCSController::Output() {
  if (!IsEnabled()) return;
  QMotionCommand cues = platform->GetCommand();
  const RMotionCueResult r = rMotionCues(GetHost(), options & USE_EMPIRICAL_ROT_ACC, buildupTime, &cues, &steerTorque);
  intensity = r.intensity;
  if (!r.hasCar) return;
  platform->SetInput(&cues);
  if (intensity < 1) platform->ScaleCues(intensity);
  if (r.safetyStop && platform->IsConnected()) platform->GetCommand().channelCmd = 9;
  platform->SendPacket();
}

void RMotionFCSController::SetCueTable(const float cues[18]) {
  if (!cues) return;
  std::lock_guard<std::mutex> lock(cueMutex);
  for (int k = 0; k < 3; k++)
    for (int j = 0; j < 6; j++)
      cueTable[j][k] = cues[6 * k + j];
  hasCueTable.store(true);
}

float RMotionFCSController::GetCue(int row, int column) const {
  if (row < 0 || row >= 6 || column < 0 || column >= 3) return 0;
  std::lock_guard<std::mutex> lock(cueMutex);
  return cueTable[row][column];
}
