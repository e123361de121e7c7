/*
 * Poses the driver's skeleton from a steering clip and a pair of gear-shift clips, blended in one
 * mixer. Load reads the clip numbers and speeds from the ini and records in flags which clips are
 * usable. Update, called after it, compares gear and time with the last call, advances the mixer
 * and then updates the skeleton.
 */
#include "sim/vehicle/rpilotanimation.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "zq/anim/zqanim.h"

bool RPilotAnimation::Load(RCar* c, DAnimObject* m, const QInfo* info) {
  car = c;
  model = m;
  steeringWheel = car ? car->GetSteeringWheel() : nullptr;
  gearbox = car ? car->GetGearBox() : nullptr;
  mixer = std::make_unique<DAnimMixer>();
  if (!model || !model->skin || !model->animation || !model->skeleton) return false;
  DAnimation* clips = model->animation.get();
  char keyText[96];
  // Every key shares one buffer, so a returned pointer holds only until the next call.
  auto key = [&](const char* word) {
    std::snprintf(keyText, sizeof keyText, "pilot.body.model.animation.%s", word);
    return keyText;
  };
  const int s = info->GetInt(key("steer_seq"), -1);
  if (s >= 0 && s < clips->GetSequenceCount()) {
    const float range = static_cast<float>(info->GetInt(key("steer_range"), 200));
    const float duration = clips->GetSequence(s)->GetLength();
    // Clip seconds per radian of steering: a 2 s clip over 200 degrees (3.49 rad) gives about
    // 0.573. A lock of 3.49 rad then puts steerBase at 1 s.
    steerFactor = duration / (range / 57.29577951308232f);
    // A clip of no length or a zero range cannot be steered through.
    if (steerFactor > 0 && steerFactor < 1e30f) {
      // The wheel held straight shows the clip's middle when the steering range is the
      // wheel's lock: half the lock in clip seconds.
      const float lock = steeringWheel ? steeringWheel->GetLock() : 0;
      steerBase = 0.5f * lock * steerFactor;
      steerEntry = mixer->Add(clips->GetSequence(s), new DAnimLayerTimeConstraint(steerBase), -1);
      flags |= STEER_CLIP;
    }
  }
  shiftMode = info->GetInt(key("shiftmode"), -1);
  if (shiftMode == 0) {
    const int u = info->GetInt(key("flip_up_seq"), -1);
    const int d = info->GetInt(key("flip_down_seq"), -1);
    const int n = clips->GetSequenceCount();
    // Both clips must exist, or shifts are not animated at all.
    if (u >= 0 && u < n && d >= 0 && d < n) {
      shiftSequences.push_back({u, 0, d});
      flags |= SHIFT_CLIPS;
    }
  }
  shiftSpeed = info->GetFloat(key("shiftspeed_factor"), 1);
  if (shiftSpeed < 0) shiftSpeed = 0.01f;
  blendSpeed = info->GetFloat(key("blendspeed_factor"), 1);
  if (blendSpeed < 0) blendSpeed = 0.01f;
  // Starting from the present gear and time keeps the first Update from playing a shift or
  // stepping over all the time already simulated.
  lastGear = gearbox ? gearbox->GetGear() : 0;
  lastTime = car && car->GetHost() ? car->GetHost()->GetSimTime() : 0;
  return true;
}

void RPilotAnimation::ChangeGear(int gear) {
  // Returning before lastGear changes makes Update ask again on its next call, so the clip starts
  // once the gearbox has finished shifting.
  if (gearbox && gearbox->IsShifting()) return;
  if (shiftMode == 0 && !shiftSequences.empty()) {
    const ShiftSequence& seq = shiftSequences.front();
    const int clip = lastGear < gear ? seq.up : seq.down;
    // Nested from last to first: the clip's weight goes to 1, it plays forward, plays back in
    // reverse, and its weight goes to 0.
    auto* chain = new DAnimLayerGotoWeight(
        1, blendSpeed,
        new DAnimLayerPlay(1, shiftSpeed,
                           new DAnimLayerPlayReversed(1, shiftSpeed,
                                                      new DAnimLayerGotoWeight(0, blendSpeed))));
    // The chain is handed over from its first layer.
    DAnimLayer* first = chain;
    mixer->Add(model->animation->GetSequence(clip), first, -1);
    lastShiftClip = clip;
  }
  lastGear = gear;
}

void RPilotAnimation::Update() {
  if (!mixer || !model || !model->skeleton) return;
  const int now = car && car->GetHost() ? car->GetHost()->GetSimTime() : lastTime;
  if ((flags & SHIFT_CLIPS) && gearbox && gearbox->GetGear() != lastGear)
    ChangeGear(gearbox->GetGear());
  // Simulation time is in milliseconds and the mixer wants seconds: a gap of 20 becomes 0.02.
  if (flags & (STEER_CLIP | SHIFT_CLIPS))
    mixer->Step(static_cast<float>(now - lastTime) * 0.001f);
  if ((flags & STEER_CLIP) && steerEntry && steerEntry->current) {
    const float angle = steeringWheel ? steeringWheel->GetModelAngle() : 0;
    // This step carries the wheel's angle turned into clip seconds, not elapsed time, so it
    // follows the mixer's own step.
    steerEntry->current->Step(angle * steerFactor);
  }
  lastTime = now;
  // The palette is updated after the pose it depends on; the other order would show the previous
  // pose.
  model->skeleton->Animate(mixer.get());
  model->skeleton->UpdatePalette();
}

void RPilotAnimation::PaintSkeleton(const DMatrix4& m) const {
  if (model && model->skeleton) model->skeleton->Paint(&m, nullptr);
}
