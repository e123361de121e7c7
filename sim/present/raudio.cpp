#include "sim/present/raudio.h"

#include "naxo/core/qinfo.h"

RAudio::RAudio(const QInfo* mainIni) {
  if (!mainIni) return;
  enabled = mainIni->GetBool("audio.enable", true);
  masterVolume = mainIni->GetFloat("audio.master_volume", 1.0f);
}
