// The scene host's AI drivers: one robot per car of the scene, made when the car joins and
// gone with it. A test controller set on the manager drives the AI cars in their place.
#include <algorithm>

#include "sim/console/rconsole.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/vehicle/rcar.h"

void RManagerSceneHost::AddRobot(RCar* car) {
  if (!car || GetRobot(car)) return;
  robots.push_back(std::make_unique<RRobot>(car, manager));
}

void RManagerSceneHost::ForgetRobot(const RCar* car) {
  std::erase_if(robots, [car](const auto& r) { return r->GetCar() == car; });
}

RRobot* RManagerSceneHost::GetRobot(const RCar* car) const {
  for (const auto& r : robots)
    if (r->GetCar() == car) return r.get();
  return nullptr;
}

const RAILines* RManagerSceneHost::GetAILines(const RCar* car) const {
  RRobot* robot = GetRobot(car);
  return robot ? &robot->GetDriveLines() : nullptr;
}

bool RManagerSceneHost::GetAIPoints(const RCar* car, DVector3* target, DVector3* prev) const {
  const RRobot* robot = car && (car->GetFlags() & RCar::AI_DRIVEN) ? GetRobot(car) : nullptr;
  if (!robot) return false;
  *target = robot->GetTargetPoint();
  *prev = robot->GetPrevPoint();
  return true;
}

void RManagerSceneHost::UpdateRobot(RCar* car) {
  RRobot* robot = GetRobot(car);
  if (!robot) return;
  if (robot->GetState() == RRobot::STATE_LEARN) {
    robot->Learn();
    return;
  }
  if (!(car->GetFlags() & RCar::AI_DRIVEN) || manager->GetCarDriver()) return;
  robot->Update();
  robot->ApplyControls();
}

void RManagerSceneHost::StepRobotLateral(RCar* car) {
  if (RCarDriver* driver = manager->GetCarDriver()) {
    driver->Drive(car);
    return;
  }
  if (RRobot* robot = GetRobot(car)) robot->StepLateral();
}

void RManagerSceneHost::ToggleAILearning(RCar* car) {
  RRobot* robot = GetRobot(car);
  RConsole* console = manager->GetConsole();
  auto say = [console](const char* text) {
    if (console) console->Printf("%s\n", text);
  };
  if (robot && robot->GetState() == RRobot::STATE_LEARN) {
    say("AI: stopped learning");
    robot->SetLearning(false);
  } else if (robot && robot->GetDriveLines().GetCount() > 0) {
    say("AI: started learning");
    robot->SetLearning(true);
  } else {
    say("AI: can't learn; the track has no AI line");
  }
}

bool RManagerSceneHost::StoreLastLapAsLine(RCar* car) {
  RConsole* console = manager->GetConsole();
  if (console) console->Printf("AI: Storing last lap as racing line\n");
  RRobot* robot = GetRobot(car);
  if (robot && robot->SaveLines()) return true;
  if (console) console->Printf("AI: line not saved; no useful information (yet?)\n");
  return false;
}
