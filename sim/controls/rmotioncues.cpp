#include "sim/controls/rmotioncues.h"

#include "naxo/core/qdebug.h"
#include "naxo/device/qmotionplatform.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rmotioncar.h"

namespace {

void Remap(const float* car, float* platform) {
  platform[0] = car[2];
  platform[1] = -car[0];
  platform[2] = -car[1];
}

}  // namespace

RMotionCueResult rMotionCues(RControlHost* host, bool measuredRotAcc, int buildupTime, QMotionCommand* cues,
                             float* steerTorque) {
  RMotionCueResult r;
  RMotionCar car;
  if (!host->GetMotionCar(&car)) return r;
  r.hasCar = true;
  r.intensity = 1;
  Remap(car.acceleration, cues->a);
  Remap(measuredRotAcc ? car.measuredRotAcc : car.storedRotAcc, cues->angleA);
  Remap(car.angularVelocity, cues->vehiclePQRb);
  cues->roll = car.roll;
  cues->pitch = car.pitch;
  if (car.pluginTorque) {
    *steerTorque = car.steerTorque;
  } else {
    host->UpdateForceFeedback();
    *steerTorque = host->GetForceFeedbackTotal();
  }
  cues->forceInput = *steerTorque;
  cues->rpm = car.rpm;
  cues->clutch = car.clutch;

  if (const int bits = host->GetEngineSafety()) {
    qdbg("RMgr: ce safety not ok (%d), bring down motion\n", bits);
    r.safetyStop = true;
  }
  if (car.raceFlags & 3) r.safetyStop = true;  // disqualified or a car problem
  if (r.safetyStop || !car.raceRunning) r.intensity = 0;
  const int t = host->GetSimTimeMs();
  if (buildupTime > 0 && t < buildupTime && r.intensity > 0)
    r.intensity = static_cast<float>(t) / static_cast<float>(buildupTime);
  return r;
}
