#include "sim/race/rscene.h"

#include "physics/pnewtonworld.h"
#include "sim/race/rtime.h"

RScene::RScene(PNewtonWorld* physicsWorld, RTime* clock) : world(physicsWorld), time(clock) {}

void RScene::StepCars(int flags) {
  (void)flags;
  if (world) world->Update(0.001f);
  steps++;
}

void RScene::UpdateEffectsAndAI() {
  if (time && time->AITickDue()) aiTicks++;
}

void RScene::RecordReplayFrame() {}

void RScene::UpdateCars() {}

void RScene::Update() {}
