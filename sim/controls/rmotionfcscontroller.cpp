#include "sim/controls/rmotionfcscontroller.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/device/qmotionfcs.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rmotioncar.h"

namespace {

// Platform axes from car axes: x = car z (forward), y = -car x, z = -car y.
void Remap(const float* car, float* platform) {
  platform[0] = car[2];
  platform[1] = -car[0];
  platform[2] = -car[1];
}

}  // namespace

RMotionFCSController::RMotionFCSController(RControlHost* h)
    : RController(h), platform(std::make_unique<QMotionPlatformFCS>()) {
  if (GetHost()->GetComm()) platform->SetComm(GetHost()->GetComm());
}

RMotionFCSController::~RMotionFCSController() = default;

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
  RMotionCar car;
  if (!GetHost()->GetMotionCar(&car)) {
    intensity = 0;
    return;
  }
  intensity = 1;
  QMotionCommand cues = platform->GetCommand();
  Remap(car.acceleration, cues.a);
  Remap((options & USE_EMPIRICAL_ROT_ACC) ? car.measuredRotAcc : car.storedRotAcc, cues.angleA);
  Remap(car.angularVelocity, cues.vehiclePQRb);
  cues.roll = car.roll;
  cues.pitch = car.pitch;

  prevSteerTorque = steerTorque;
  if (car.pluginTorque) {
    steerTorque = car.steerTorque;
  } else {
    GetHost()->UpdateForceFeedback();
    steerTorque = GetHost()->GetForceFeedbackTotal();
  }
  cues.forceInput = steerTorque;
  cues.rpm = car.rpm;
  cues.clutch = car.clutch;

  // Safety: devices reporting trouble, a car out of the race or a race not running bring the
  // motion down; the wheel goes to its safe command.
  bool stop = false;
  if (const int32_t bits = GetHost()->GetEngineSafety()) {
    qdbg("RMgr: ce safety not ok (%d), bring down motion\n", bits);
    stop = true;
  }
  if (car.raceFlags & 3) stop = true;
  if (stop || !car.raceRunning) intensity = 0;

  const int t = GetHost()->GetSimTimeMs();
  if (buildupTime > 0 && t < buildupTime && intensity > 0)
    intensity = static_cast<float>(t) / static_cast<float>(buildupTime);

  platform->SetInput(&cues);
  if (intensity < 1) platform->ScaleCues(intensity);
  if (stop && platform->IsConnected()) platform->GetCommand().channelCmd = 9;
  platform->SendPacket();
}
