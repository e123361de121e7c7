#include "sim/present/raudioset.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

RAudioset::RAudioset(RCar* car, const char* setName) : owner(car), name(setName) {}

bool RAudioset::Load(const QInfo* ini) {
  smoothing = 0.1f;
  if (!ini) return false;
  char group[128], key[160];
  snprintf(group, sizeof(group), "audio.%s", name.cstr());
  snprintf(key, sizeof(key), "%s.volume", group);
  volume = ini->GetFloat(key, 1.0f);
  snprintf(key, sizeof(key), "%s.pitch_scale", group);
  pitchScale = ini->GetFloat(key, 1.0f);
  snprintf(key, sizeof(key), "%s.pitch_offset", group);
  pitchOffset = ini->GetFloat(key, 0.0f);
  return ini->PathExists(group);
}
