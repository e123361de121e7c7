#include "sim/race/rsimthread.h"

#include "sim/console/rscriptmanager.h"
#include "sim/present/rtireanalysis.h"
#include "sim/race/rlog.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "world/worldscene.h"

RSimThread::RSimThread(int threadFlags) : flags(threadFlags) {}

RSimThread::~RSimThread() {
  Stop();
}

void RSimThread::Step() {
  RManager* m = RManager::GetInstance();
  if (!m || !m->time) return;
  bool slave = m->IsMultiviewSlave();
  int t = m->time->GetSimTime();
  m->stepFlags = 0;
  if ((t & 15) == 0) m->stepFlags |= RManager::STEP_16;
  if ((t & 127) == 0) m->stepFlags |= RManager::STEP_128;
  if ((t & 1023) == 0) m->stepFlags |= RManager::STEP_1024;

  if (!slave) {
    m->SampleGraphs(true);
    m->Log("graphs");
    m->StepControls();
    m->Log("controls");
    if (m->tireAnalysis) {
      m->tireAnalysis->Step();
      m->Log("tireAnalysis");
    }
  }
  if (m->scene) {
    m->scene->StepCars(0);
    m->Log("cars");
  }
  if (m->worldScene) {
    m->worldScene->Update(0.001f);
    m->Log("worldScene");
  }
  if (m->motionLink && m->motionLink->IsActive()) {
    m->motionLink->PreStep();
    m->motionLink->PostStep();
    m->Log("motionLink");
  }
  if (m->scene) {
    m->scene->UpdateEffectsAndAI();
    m->scene->RecordReplayFrame();
    m->Log("effectsAI");
  }
  if (!slave && m->dataLog) {
    m->dataLog->Step();
    m->Log("dataLog");
  }
  if (m->scripts) {
    if (m->stepFlags & RManager::STEP_128) {
      m->scripts->RunGroup(0);
      m->Log("scripts0");
    }
    m->scripts->RunGroup(2);
    m->Log("scripts2");
  }
  m->time->AddSimTime(1);
  m->Log("clock");
  stepCount++;
}
