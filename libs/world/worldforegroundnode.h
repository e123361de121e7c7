// WorldForegroundNode: darkens the whole view by a fade level (0 clear, 1
// black) that follows its target smoothly, closing 0.2 % of the gap per
// simulation step; the screen starts to darken only past level 0.5.
#pragma once

#include "world/worldbillboardnode.h"

class DTexture;

class WorldForegroundNode : public WorldSelfPaintNode {
 public:
  static constexpr float kGain = 0.002f;

  WorldForegroundNode(WorldScene* scene, const char* name);

  const char* GetClassName() const override { return "fgr"; }
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  int Update(float dt) override;

  void SetFade(float level) { current = target = level; }
  void FadeTo(float level) { target = level; }
  void FadeOut() { target = 1.0f; }
  void FadeIn() { target = 0.0f; }
  float GetLevel() const { return current; }
  float GetTarget() const { return target; }
  void SetAlphaScale(float s) { alphaScale = s; }
  float GetAlphaScale() const { return alphaScale; }
  // The darkening drawn at the current level.
  float DrawAlpha() const;

 private:
  float current = 0.0f;  // the smoother's output
  float target = 0.0f;
  float alphaScale = 1.0f;
  DTexture* texture = nullptr;  // nothing sets it
};
