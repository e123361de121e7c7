#include "sim/race/rreplay.h"

void RReplay::Create() {
  created = true;
}

bool RReplay::Load(const char* name) {
  if (!name || !*name) return false;
  fileName = name;
  return true;
}
