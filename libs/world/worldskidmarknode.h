// WorldSkidmarkNode: the scene node that draws the skid marks; it holds the
// skid-mark settings read under its prefix ("fx").
#pragma once

#include "naxo/core/qstring.h"
#include "world/worldgraphicsnode.h"

class QInfo;

class WorldSkidmarkNode : public WorldGraphicsNode {
 public:
  WorldSkidmarkNode(WorldScene* s, const char* n) : WorldGraphicsNode(s, n, "skidmark") {
    SetFlags(GetFlags() | PAINTS_ITSELF);
  }

  const char* GetClassName() const override { return "skidmark"; }

  void Init(const QInfo* ini, const char* prefix) {
    settings = ini;
    settingsPrefix = prefix;
  }
  const qstring& GetSettingsPrefix() const { return settingsPrefix; }

 private:
  const QInfo* settings = nullptr;
  qstring settingsPrefix;
};
