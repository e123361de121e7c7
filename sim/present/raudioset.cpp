#include "sim/present/raudioset.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

RAudioset::RAudioset(RCar* car, const char* setName) : owner(car), name(setName) {}

bool RAudioset::Load(const QInfo* ini, int level) {
  (void)level;
  char key[128];
  snprintf(key, sizeof(key), "audio.sets.%s", name.cstr());
  loaded = ini && ini->PathExists(key);
  return loaded;
}
