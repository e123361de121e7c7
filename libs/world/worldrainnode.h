// WorldRainNode: falling rain or snow around the camera, drawn either as
// scrolling streak layers over the whole view (method 0) or as boxes of
// particles animated by GPU programs (method 1, only where GPU programs run).
// The environment switches between rain and snow and sets the level.
#pragma once

#include <memory>

#include "naxo/core/qtimer.h"
#include "world/worldbillboardnode.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DTexture;
class QInfo;

class WorldRainNode : public WorldSelfPaintNode {
 public:
  static constexpr int kMaxTextures = 5;
  static constexpr int kBoxes = 20;
  static constexpr int kMaxParticlesPerBox = 10900;
  enum { METHOD_STREAKS = 0, METHOD_PARTICLE_BOXES = 1 };
  enum { MIRRORED = 0x1 };

  struct Box {
    float offset[3] = {0, 0, 0};
    float speed = 1;
  };

  WorldRainNode(WorldScene* scene, const char* name);
  ~WorldRainNode() override;

  const char* GetClassName() const override { return "rain"; }
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  int Update(float dt) override;

  // <prefix>.method and <prefix>.particles_per_box.
  void LoadSettings(const QInfo* settings, const char* prefix, const char* shaderFolder);
  // Not owned; false (with a warning) once 5 are held.
  bool AddTexture(DTexture* texture);
  void SetRain(float l) { SetWeather(false, l); }
  void SetSnow(float l) { SetWeather(true, l); }
  void SetLevel(float l) { level = l; }
  void SetPerspective(float top, float bottom) {
    topFactor = top;
    bottomFactor = bottom;
  }

  // The boxes drawn at this level, and the alpha of box i for a camera
  // moving speed m/s.
  int DrawnBoxes() const;
  float BoxAlpha(int i, float cameraSpeed) const;

  int GetMethod() const { return method; }
  int GetParticlesPerBox() const { return particlesPerBox; }
  int GetTextureCount() const { return textureCount; }
  bool IsSnow() const { return snow; }
  float GetLevel() const { return level; }
  float GetAlpha() const { return alpha; }
  float GetParticleWidth() const { return particleWidth; }
  float GetStreakLength() const { return streakLength; }
  const float* GetFallVelocity() const { return fallVelocity; }
  float GetTopFactor() const { return topFactor; }
  float GetBottomFactor() const { return bottomFactor; }
  const Box& GetBox(int i) const { return boxes[i]; }
  // Method 1 (the editor's build): its programs and buffers, 0 before they exist.
  int GetVertexProgram() const { return vertexProgram; }
  int GetFragmentProgram() const { return fragmentProgram; }
  unsigned GetBuffer(int i) const { return i >= 0 && i < 3 ? buffers[i] : 0; }

  int mirrored = 0;  // MIRRORED flips the streak layers

 private:
  void SetWeather(bool isSnow, float l);
  void PaintStreaks(WorldRenderer* renderer);
  // Method 1: the snowflake texture, the programs and the three buffers of
  // one box of particles; false when the method cannot run.
  bool CreateParticles(const char* shaderFolder);
  void ReleaseParticles();
  void PaintBoxes(WorldRenderer* renderer);

  int method = METHOD_STREAKS;
  bool snow = false;
  float level = 1.0f;
  DTexture* textures[kMaxTextures] = {};
  int textureCount = 0;
  float topFactor = 1.0f, bottomFactor = 1.0f;
  std::unique_ptr<QTimer> timer;
  int particlesPerBox = 10000;
  Box boxes[kBoxes];
  float fallVelocity[3] = {0, 8.5f, 0};
  float alpha = 0.1f, particleWidth = 0.02f, streakLength = 0.15f;
  int snowflakeRef = 0;
  int vertexProgram = 0, fragmentProgram = 0;
  unsigned buffers[3] = {};  // positions, texture coordinates, indices
  DMatrix4 previousModelViewProj;
  DVector3 previousEye;
  bool eyeKnown = false;
};
