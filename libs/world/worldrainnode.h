// WorldRainNode: the scene node that draws rain and snow over the view, with up
// to 5 textures and a screen range.
#pragma once

#include "naxo/core/qstring.h"
#include "world/worldgraphicsnode.h"

class QInfo;

class WorldRainNode : public WorldGraphicsNode {
 public:
  static constexpr int kMaxTextures = 5;
  enum { RANGE_FLIPPED = 0x1 };

  WorldRainNode(WorldScene* s, const char* n) : WorldGraphicsNode(s, n, "rain") {
    SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
  }

  const char* GetClassName() const override { return "rain"; }

  void LoadSettings(const QInfo* ini, const char* prefix) {
    settings = ini;
    settingsPrefix = prefix;
  }
  // A texture-manager handle; false when all slots are taken.
  bool AddTexture(int handle);
  int GetTextureCount() const { return textureCount; }
  void SetScreenRange(float a, float b) {
    rangeA = a;
    rangeB = b;
  }
  float GetRangeA() const { return rangeA; }
  float GetRangeB() const { return rangeB; }
  int GetRainFlags() const { return rainFlags; }
  void SetRainFlags(int f) { rainFlags = f; }

 private:
  const QInfo* settings = nullptr;
  qstring settingsPrefix;
  int textures[kMaxTextures] = {};
  int textureCount = 0;
  float rangeA = 1.0f, rangeB = 1.0f;
  int rainFlags = 0;
};
