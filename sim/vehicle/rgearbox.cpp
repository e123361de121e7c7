/*
 * Gear changes pass through two stages: ProcessShifting turns controls or engine rpm into a target
 * gear and a start time, and Integrate later measures the time since that start to move the clutch
 * and swap the gear. A non-zero shiftStart marks a change in progress and blocks new requests
 * until Integrate clears it. ShiftUp and ShiftDown also copy the phase times for their direction
 * and may set throttle flags on the engine, which Integrate clears when the sequence ends. Ratio
 * and inertia reach the drive line through SetGear.
 */
#include "sim/vehicle/rgearbox.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"

RGearBox::RGearBox(RCar* owner) : car(owner) {
  name = "gearbox";
  SetDefaults();
}

void RGearBox::SetDefaults() {
  boxFlags = 0;
  for (int i = 0; i < kMaxGears; i++) {
    gearRatio[i] = 1;
    gearInertia[i] = 0;
  }
  gearCount = 4;
  timeToDeclutch = 500;
  timeInNeutral = 0;
  timeToClutch = 500;
  timeToDeclutchDown = timeInNeutralDown = timeToClutchDown = 0;
  shiftUpRpm = 3500;
  shiftDownRpm = 2000;
  speedshiftAllow = 1000;
  badShiftPenalty = 250;
  selectorDelay = 0;
  curDeclutch = curNeutral = curClutch = 0;
  Reset();
}

void RGearBox::Reset() {
  RDriveLineComp::Reset();
  shiftStart = 0;
  targetGear = 0;
  triggerControl = -1;
  shiftPause = 0;
  selectorTime = 0;
  lastGear = 0;
  gear = 0;
}

bool RGearBox::LoadState(QFile* f) {
  RDriveLineComp::LoadState(f);
  f->ReadInt(&gear);
  f->ReadInt(&shiftStart);
  // The three ints must be read in the order SaveState writes them, after the base class's own
  // data.
  f->ReadInt(&targetGear);
  // A damaged state file must not index outside the gear table.
  if (gear < 0 || gear >= kMaxGears) gear = 0;
  if (targetGear < 0 || targetGear >= kMaxGears) targetGear = 0;
  return true;
}

bool RGearBox::SaveState(QFile* f) {
  RDriveLineComp::SaveState(f);
  f->WriteInt(gear);
  f->WriteInt(shiftStart);
  f->WriteInt(targetGear);
  return true;
}

bool RGearBox::Load(const QInfo* info, const char* section) {
  const char* s = section ? section : "engine";
  char path[256];
  // All keys share one path buffer, so a returned pointer holds its text only until the next call.
  auto key = [&](const char* k) {
    std::snprintf(path, sizeof path, "%s.%s", s, k);
    return path;
  };
  boxFlags = 0;
  if (info->GetInt(key("shifting.automatic"), 0)) boxFlags |= AUTOMATIC;
  shiftUpRpm = info->GetFloat(key("shifting.shift_up_rpm"), 3500);
  shiftDownRpm = info->GetFloat(key("shifting.shift_down_rpm"), 2000);
  if (info->GetInt(key("shifting.fast"), 0)) boxFlags |= FAST_SHIFTING;
  timeToDeclutch = info->GetInt(key("shifting.time_to_declutch"), 500);
  timeToClutch = info->GetInt(key("shifting.time_to_clutch"), 500);
  timeInNeutral = info->GetInt(key("shifting.time_in_neutral"), 0);
  timeToDeclutchDown = info->GetInt(key("shifting.time_to_declutch_down"), 0);
  timeToClutchDown = info->GetInt(key("shifting.time_to_clutch_down"), 0);
  timeInNeutralDown = info->GetInt(key("shifting.time_in_neutral_down"), 0);
  speedshiftAllow = info->GetFloat(key("shifting.speedshift_allow"), 1000);
  const QInfo* mainIni = car ? car->GetHost()->GetMainIni() : nullptr;
  badShiftPenalty = mainIni ? mainIni->GetInt(key("controls.bad_shift_penalty"), 250) : 250;
  autoShiftAssist = mainIni ? mainIni->GetBool("assist.auto_shift", false) : false;

  gearCount = info->GetInt("gearbox.gears", 4);
  // Index 0 is neutral, so the table has room for nine loaded gears, reverse included.
  if (gearCount > kMaxGears - 1) {
    qwarn("Too many gears defined (%d, max=%d)", gearCount, kMaxGears - 1);
    gearCount = kMaxGears - 1;
  }
  if (gearCount < 0) gearCount = 0;
  for (int i = 0; i < gearCount; i++) {
    std::snprintf(path, sizeof path, "gearbox.gear%d.ratio", i);
    // File gear 0 lands at index 1, which is reverse, and file gear 1 at index 2, the first
    // forward gear. Neutral keeps its default ratio of 1.
    gearRatio[i + 1] = info->GetFloat(path, 1);
    std::snprintf(path, sizeof path, "gearbox.gear%d.inertia", i);
    gearInertia[i + 1] = info->GetFloat(path, 0);
  }
  // This only warns; the loaded values stay in use. The gap between the two keeps an automatic box
  // from shifting back right after a change.
  if (shiftDownRpm >= shiftUpRpm)
    qwarn("[%s] Shift UP RPM (%.f) should be greater than shift DOWN RPM (%.f)",
          car ? car->GetCarName() : "", static_cast<double>(shiftUpRpm),
          static_cast<double>(shiftDownRpm));
  return true;
}

void RGearBox::SetGear(int index) {
  // An index outside the table is ignored and the current gear stays.
  if (index < 0 || index >= kMaxGears) return;
  gear = index;
  SetRatio(gearRatio[index]);
  inertia = gearInertia[index];
  if (car) car->UpdateDriveLineInertias();
}

char RGearBox::GetGearLetter() const {
  if (gear == 0) return 'N';
  if (gear == 1) return 'R';
  return static_cast<char>('0' + (gear - 1) % 10);
}

const char* RGearBox::GetGearName(int index) {
  static const char* const kNames[kMaxGears] = {"N",   "R",   "1st", "2nd", "3rd",
                                                "4th", "5th", "6th", "7th", "8th"};
  return index >= 0 && index < kMaxGears ? kNames[index] : "G??";
}

bool RGearBox::IsAutomatic() const {
  if (boxFlags & AUTOMATIC) return true;
  if (autoShiftAssist) return true;
  return car && (car->GetFlags() & RCar::AI_DRIVEN);
}

void RGearBox::SetControlValue(int control, float value) {
  if (control >= 0 && control < kControls) controls[control] = value;
}

float RGearBox::GetControlValue(int control) const {
  return control >= 0 && control < kControls ? controls[control] : 0.0f;
}

void RGearBox::ShiftUp(int now) {
  if (gear >= gearCount) return;
  const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
  shiftStart = now;
  curDeclutch = timeToDeclutch;
  curNeutral = timeInNeutral;
  curClutch = timeToClutch;
  // The pause is counted in Integrate calls, not milliseconds, and holds off the next decision in
  // ProcessShifting.
  if (ai) shiftPause = 300;
  REngine* e = car ? car->GetEngine() : nullptr;
  if (e && (ai || (car->GetFlags() & RCar::CUT_THROTTLE))) e->SetHoldIdleThrottle();
  // From neutral the box goes straight to first (index 2), skipping reverse; from reverse it goes
  // to neutral.
  targetGear = gear == 0 ? 2 : gear == 1 ? 0 : gear + 1;
  if (e) e->StartShiftJitter();
}

void RGearBox::ShiftDown(int now) {
  if (gear == 1) return;
  const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
  shiftStart = now;
  curDeclutch = timeToDeclutchDown;
  curNeutral = timeInNeutralDown;
  curClutch = timeToClutchDown;
  REngine* e = car ? car->GetEngine() : nullptr;
  if (ai) {
    shiftPause = 300;
  } else if (e && (car->GetFlags() & RCar::BLIP_THROTTLE)) {
    e->SetExternalThrottle();
  } else if (e && (car->GetFlags() & RCar::CUT_THROTTLE)) {
    e->SetHoldIdleThrottle();
  }
  // The mirror of ShiftUp: first goes to neutral, neutral to reverse, and reverse was turned away
  // above.
  targetGear = gear == 0 ? 1 : gear == 2 ? 0 : gear - 1;
  if (e) e->StartShiftJitter();
}

void RGearBox::ProcessShifting() {
  const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
  // Release of the control that started the last sequential shift.
  if (triggerControl >= 0 && (ai || GetControlValue(triggerControl) == 0)) triggerControl = -1;
  // One press gives one shift, because the trigger stays latched until its control reads zero.
  if (shiftStart != 0 || triggerControl >= 0) return;
  if (shiftPause != 0) return;
  if (car && !car->GetHost()->IsRaceRunning()) return;
  const int now = car ? car->GetHost()->GetSimTime() : 0;
  const bool automatic = IsAutomatic();
  if (automatic) {
    const float rpm = car ? car->GetEngine()->GetRPM() : 0.0f;
    // Automatic shifts happen only in forward gears. Neutral and reverse are left through the
    // sequential controls below, which a non-AI driver can still use.
    if (gear >= 2) {
      if (rpm > shiftUpRpm && gear < gearCount) {
        ShiftUp(now);
        return;
      }
      if (rpm < shiftDownRpm && gear > 2) {
        ShiftDown(now);
        return;
      }
    }
    if (ai) return;
  } else if (freeShifting) {
    int wanted = 0;
    // The lowest active control wins: control 10 asks for index 1 (reverse), control 12 for index
    // 3 (2nd). With none active, wanted stays 0, meaning neutral.
    for (int i = 0; i < 10; i++) {
      if (GetControlValue(CONTROL_SHIFT_R + i) != 0) {
        wanted = i + 1;
        break;
      }
    }
    if (wanted != gear) {
      if (wanted != 0) {
        // Counting from the moment the selector entered neutral lets the time already spent there
        // count towards the delay.
        shiftStart = selectorTime != 0 ? selectorTime : now;
        targetGear = wanted;
        selectorDelay = 0;
      } else {
        lastGear = gear;
        SetGear(0);
        selectorTime = now;
      }
    }
    return;
  }
  if (GetControlValue(CONTROL_SHIFT_UP) != 0) {
    ShiftUp(now);
    triggerControl = CONTROL_SHIFT_UP;
  } else if (GetControlValue(CONTROL_SHIFT_DOWN) != 0) {
    ShiftDown(now);
    triggerControl = CONTROL_SHIFT_DOWN;
  }
  if (ai) triggerControl = -1;
}

void RGearBox::Integrate() {
  RDriveLineComp::Integrate();
  if (shiftPause > 0) shiftPause--;
  if (shiftStart == 0) return;
  const int now = car ? car->GetHost()->GetSimTime() : 0;
  const int t = now - shiftStart;
  const bool ai = car && (car->GetFlags() & RCar::AI_DRIVEN);
  const bool sequenced = IsAutomatic() || ai || !freeShifting;
  // Direct selection has no clutch phases; the gear goes in once the delay has passed.
  if (!sequenced) {
    if (t > selectorDelay) {
      SetGear(targetGear);
      PlayShiftSound(targetGear == 0);
      shiftStart = 0;
    }
    return;
  }
  const bool assist = car && (car->GetFlags() & RCar::AUTO_CLUTCH);
  RDriveLine* dl = car ? car->GetDriveLine() : nullptr;
  float d = 0;
  if (dl && dl->IsAutoClutch())
    d = dl->GetClutchApplication();
  else if (dl && assist)
    dl->SetAutoClutch(true);
  // The fractions are formed in integer milliseconds.
  auto frac = [](int num, int den) {
    // An empty phase counts as complete, which also avoids dividing by zero. For example, 125 of
    // 500 ms gives 0.25.
    return den > 0 ? static_cast<float>(num * 1000 / den) * 0.001f : 1.0f;
  };
  float f = 0;
  if (gear != targetGear) {
    // Without FAST_SHIFTING the new gear waits until the shift control is released, and the box
    // sits in neutral meanwhile. With times 500, 0 and 500, the clutch demand is 0.5 at 250 ms,
    // the gear goes in from 500 ms, and the demand is back to 0.5 at 750 ms.
    if (t >= curNeutral + curDeclutch && ((boxFlags & FAST_SHIFTING) || triggerControl < 0)) {
      SetGear(targetGear);
      PlayShiftSound(false);
      f = 1;
    } else if (t < curDeclutch) {
      if (!assist) return;
      f = frac(t, curDeclutch);
    } else {
      if (targetGear != 0) {
        SetGear(0);
      } else {
        // Neutral is itself the target, so moving the start back skips the neutral wait and the
        // clutch-in phase begins at the next step.
        shiftStart -= curNeutral;
        SetGear(0);
        PlayShiftSound(true);
      }
      f = 1;
    }
  } else if (t < curClutch + curDeclutch + curNeutral) {
    f = 1 - frac(t - curDeclutch - curNeutral, curClutch);
    if (!assist) return;
  } else {
    shiftStart = 0;
    // This comes before the assist check so that the throttle is released for drivers who work the
    // clutch themselves too.
    if (car) car->GetEngine()->ClearHoldThrottle();
    if (!assist) return;
    f = 0;
  }
  if (!assist || !dl) return;
  if (!car->GetHost()->IsRaceRunning()) {
    dl->SetClutchApplication(1);
    return;
  }
  // The larger of the sequence's demand and the application already set is used, and it is applied
  // only where it exceeds the driver's own clutch input.
  const float m = f > d ? f : d;
  if (car->GetControls().clutch < m) dl->SetClutchApplication(m);
}
