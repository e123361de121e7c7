/*
 * Finds the E2M platform through the controller engine and starts, adjusts or stops its heave
 * test, depending on the frequency passed. The platform's own HEAVE_TEST flag tells whether a test
 * is running, so no state is kept here. The form without an engine looks up the race's engine and
 * hands over to the other.
 */
#include "sim/present/tvdebugtests.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/device/qmotione2m.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/present/rinfopaint.h"
#include "sim/race/rmanager.h"

namespace {

constexpr int kEngaged = 6;

}  // namespace

RMotionE2MController* tvFindMotionE2MController(const RControllerEngine* engine) {
  if (!engine) return nullptr;
  for (int i = 0; i < engine->GetControllerCount(); i++) {
    RController* c = engine->GetController(i);
    if (c && std::strcmp(c->GetTypeName(), "motione2m") == 0) return dynamic_cast<RMotionE2MController*>(c);
  }
  return nullptr;
}

void RDebugMotionHeaveTest(float amplitude, float frequency) {
  RManager* m = RManager::GetInstance();
  // Without a manager the engine is null, which ends in the overload's warning.
  RDebugMotionHeaveTest(m ? m->GetControllerEngine() : nullptr, amplitude, frequency);
}

void RDebugMotionHeaveTest(RControllerEngine* engine, float amplitude, float frequency) {
  RMotionE2MController* c = tvFindMotionE2MController(engine);
  QMotionPlatformE2M* p = c ? c->GetPlatform() : nullptr;
  if (!p) {
    qwarn("RDebugMotionHeaveTest() No E2M motion controller found, skipping motion test.");
    return;
  }
  const bool running = (p->GetFlags() & QMotionPlatformE2M::HEAVE_TEST) != 0;
  // Used for the log lines alone: a frequency of 0.5 logs as 0, yet it starts a test because the
  // float is what gets compared and passed on.
  const int f = static_cast<int>(frequency);
  if (frequency == 0) {
    if (!running) return;
    RInfoPaintClear();
    qlog("Quiting motion heavetest.\n");
    p->Disengage();
    // Amplitude and frequency go back in unchanged, so this call switches the test off and nothing
    // else.
    p->SetHeaveTest(false, p->GetHeaveAmplitude(), p->GetHeaveFrequency());
    return;
  }
  if (running) {
    RInfoPaintSet("Motion heave test enabled.");
    p->SetHeaveTest(true, amplitude, frequency);
    qlog("Adjusting Heave (Amp: %f Freq: %d )\n", static_cast<double>(amplitude), f);
    return;
  }
  qlog("Starting motion heavetest (Amp: %f Freq: %d )\n", static_cast<double>(amplitude), f);
  qlog("Pass frequency value 0 to exit motion heavetest.\n");
  // A failed Engage() returns before the screen text and the test are set.
  if (p->GetMotionState() != kEngaged && !c->Engage()) {
    qwarn("Failed to engage. skipping motion heavetest.");
    return;
  }
  RInfoPaintSet("Motion heave test enabled.");
  p->SetHeaveTest(true, amplitude, frequency);
}
