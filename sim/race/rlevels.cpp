/*
 * Loads the numbered levels from the ini when constructed, owns them until destruction, and hands
 * them out by number. Numbers that the ini skips stay null, which the two getters treat
 * differently.
 */
#include "sim/race/rlevels.h"

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "sim/race/rlevel.h"

RLevels::RLevels(const QInfo* ini) {
  char key[64];
  for (int n = 0; n < kMaxLevels; n++) {
    snprintf(key, sizeof(key), "levels.level%d", n);
    // Level 0 passes even without an ini, which gives Get its fallback.
    if (n > 0 && !(ini && ini->PathExists(key))) continue;
    RLevel* l = new RLevel;
    l->index = n;
    l->name = "<level>";
    if (ini) {
      snprintf(key, sizeof(key), "levels.level%d.name", n);
      ini->GetString(key, &l->name, "");
      snprintf(key, sizeof(key), "levels.level%d.grip", n);
      l->grip = ini->GetFloat(key, 1.0f);
      snprintf(key, sizeof(key), "levels.level%d.torque", n);
      l->torque = ini->GetFloat(key, 1.0f);
      snprintf(key, sizeof(key), "levels.level%d.system_model_switch", n);
      l->systemModelSwitch = ini->GetInt(key, 1);
    } else {
      l->name = "";
    }
    levels[n] = l;
    // With only levels 0 and 3 defined, count is 4 and slots 1 and 2 are null: GetEntry(1) gives
    // null, Get(1) gives level 0.
    count = n + 1;
  }
}

RLevels::~RLevels() {
  for (int n = 0; n < count; n++)
    delete levels[n];
}

RLevel* RLevels::GetEntry(int n) const {
  return (n >= 0 && n < count) ? levels[n] : nullptr;
}

RLevel* RLevels::Get(int n) const {
  if (RLevel* l = GetEntry(n)) return l;
  return count >= 1 ? levels[0] : nullptr;
}
