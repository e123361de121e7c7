// WorldSkidmarkNode: the scene node that draws the skid marks; it holds the
// skid-mark settings read under its prefix ("fx").
#pragma once

#include "naxo/core/qstring.h"
#include "world/worldnode.h"

class QInfo;

class WorldSkidmarkNode : public WorldNode {
 public:
  WorldSkidmarkNode(WorldScene* s, const char* n) : WorldNode(s, n) {}

  void Init(const QInfo* ini, const char* prefix) {
    settings = ini;
    settingsPrefix = prefix;
  }
  const qstring& GetSettingsPrefix() const { return settingsPrefix; }

 private:
  const QInfo* settings = nullptr;
  qstring settingsPrefix;
};
