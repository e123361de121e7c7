#include "sim/race/rmanagercontrolhost.h"

#include "sim/console/rconsole.h"
#include "sim/controls/rcontrolcar.h"
#include "sim/race/rmanager.h"
#include "sim/race/rprofile.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"

int RManagerControlHost::GetSimTimeMs() const {
  return manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
}

void RManagerControlHost::Print(const char* text) {
  if (manager->GetConsole()) manager->GetConsole()->Printf("%s", text);
}

QInfo* RManagerControlHost::GetMainIni() const {
  return manager->GetMainIni();
}

const char* RManagerControlHost::FindFile(const char* name, const char* folder) const {
  return tvFindFile(name, folder);
}

bool RManagerControlHost::IsMultiviewSlave() const {
  return manager->IsMultiviewSlave();
}

bool RManagerControlHost::IgnoreSafety() const {
  return (manager->GetDebugFlags2() & RManager::DBG2_IGNORE_SAFETY) != 0;
}

bool RManagerControlHost::IsKeyDown(int code) const {
  return tvHookIsKeyDown(code);
}

bool RManagerControlHost::IsConsoleTakingKeys() const {
  return manager->GetConsole() && (manager->GetConsole()->GetFlags() & RConsole::INPUT) != 0;
}

int RManagerControlHost::GetScreenWidth() const {
  return manager->GetWidth();
}

int RManagerControlHost::GetScreenHeight() const {
  return manager->GetHeight();
}

void RManagerControlHost::EnterProfile(int slot) {
  if (manager->GetProfile()) manager->GetProfile()->Enter(slot);
}

void RManagerControlHost::LeaveProfile(int slot) {
  if (manager->GetProfile()) manager->GetProfile()->Leave(slot);
}

QComm* RManagerControlHost::GetComm() const {
  return manager->GetMessageChannel();
}

bool RManagerControlHost::GetLocalCar(RControlCar* out) const {
  const RCar* car = manager->GetScene() ? manager->GetScene()->GetFirstLocalCar() : nullptr;
  if (!car) return false;
  out->computerDriven = (car->GetFlags() & RCar::AI_DRIVEN) != 0;
  out->rpmWarning = car->GetEngine() ? car->GetEngine()->GetNormalizedRPMWarning() : 0.0f;
  out->speed = car->GetSpeed();
  return true;
}
