// WorldForegroundNode: the full-screen fade over the scene (0 clear ... 1 black),
// approaching its target level frame by frame.
#pragma once

#include "world/worldgraphicsnode.h"

class QInfo;

class WorldForegroundNode : public WorldGraphicsNode {
 public:
  WorldForegroundNode(WorldScene* scene, const char* name, const QInfo* ini, const char* prefix);

  const char* GetClassName() const override { return "fgr"; }

  void SetFade(float level) { current = target = level; }
  void FadeTo(float level) { target = level; }
  void FadeOut() { target = 1.0f; }
  void FadeIn() { target = 0.0f; }
  float GetLevel() const { return current; }
  float GetTarget() const { return target; }
  void SetAlphaScale(float s) { alphaScale = s; }
  float GetAlphaScale() const { return alphaScale; }

 private:
  float current = 0.0f;
  float target = 0.0f;
  float alphaScale = 1.0f;
};
