// WorldParticleEmitter: a scene node with a fixed pool of particles, the
// influences that move them (gravity, wind, air friction) and the material
// they are drawn with as camera-facing quads. Its settings are one section
// (the "type") of the particle settings file. Emitters never spawn by
// themselves: the car, wheel and contact code call Spawn after setting the
// orientation, life factor and floor height. The scene steps it once per
// painted frame and the renderer paints it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "world/worldbillboardnode.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DCamera;
class DTexture;
class QInfo;
class WorldParticleEmitter;

// One particle (80 bytes of floats).
struct WorldParticle {
  float position[3];
  float velocity[3];
  float acceleration[3];
  float size[3];
  float colour[3];
  float alpha;
  float lifeLeft;
  float lifeStart;
  float growth;
  float floor;
};
static_assert(sizeof(WorldParticle) == 80);

// Raised by an influence made with factor 0 (it would do nothing).
class ZeroInfluenceException : public std::runtime_error {
 public:
  ZeroInfluenceException()
      : std::runtime_error(
            "Adding a Particle Influence with factor zero is redundant. Please remove!\n") {}
};

class WorldParticleInfluence {
 public:
  explicit WorldParticleInfluence(float f);
  virtual ~WorldParticleInfluence() = default;
  virtual void Apply(WorldParticleEmitter* emitter, float dt) = 0;
  float GetFactor() const { return factor; }

 protected:
  float factor;
};

class GravityInfluence : public WorldParticleInfluence {
 public:
  using WorldParticleInfluence::WorldParticleInfluence;
  void Apply(WorldParticleEmitter* emitter, float dt) override;
};

class WindInfluence : public WorldParticleInfluence {
 public:
  using WorldParticleInfluence::WorldParticleInfluence;
  void Apply(WorldParticleEmitter* emitter, float dt) override;
};

class AirFrictionInfluence : public WorldParticleInfluence {
 public:
  using WorldParticleInfluence::WorldParticleInfluence;
  void Apply(WorldParticleEmitter* emitter, float dt) override;

 private:
  DVector3 scratch;
};

// The track's wind: the environment makes it from its wind settings, publishes
// it with SetCurrent and steps it once per frame. The power swings linearly
// between power - variance and power + variance, a cycle taking 4 x rate s.
struct WorldWindSource {
  WorldWindSource(const DVector3& dir, int dirVariance, float dirRate, float power,
                  float powerVariance, float powerRate);
  void Update(float dt);

  float direction[3];
  int directionVariance;
  float directionRate;
  float basePower;
  float powerVariance;
  float powerRate;
  float currentDirection[3];
  float currentPower;
  float phase = 0;
  float reserved = 0;
  int16_t sign = 1;

  // The published source, null when the track has no wind (not owned).
  static WorldWindSource* GetCurrent();
  static void SetCurrent(WorldWindSource* source);
};

class WorldParticleEmitter : public WorldSelfPaintNode {
 public:
  static constexpr int kMaxParticles = 65535;
  enum Fade { FADE_LINEAR, FADE_NONE };

  // The manager passes the race's scene, the open particle settings, the type
  // and the shader folder.
  WorldParticleEmitter(WorldScene* scene, const QInfo* settings, const char* typeName,
                       const char* folder);
  ~WorldParticleEmitter() override;

  const char* GetClassName() const override { return "particleSystem"; }
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  int StepParticles(float dt) override;

  // Rereads every setting; all particles die.
  void LoadSettings(const QInfo* settings, const char* typeName, const char* folder);
  void Reload(const QInfo* settings, const char* typeName, const char* folder) {
    spawnTimer = 0;
    LoadSettings(settings, typeName, folder);
  }
  // colour and extraVelocity may be null.
  void Spawn(const DVector3& position, const float* colour, const DVector3* extraVelocity);
  void CreateParticles();

  const qstring& GetType() const { return type; }
  int GetMaxParticles() const { return maxParticles; }
  int GetLiveCount() const { return liveCount; }
  // Live particle i (0 .. live count - 1).
  WorldParticle& GetLive(int i) { return particles[static_cast<size_t>(live[static_cast<size_t>(i)])]; }
  const WorldParticle& GetLive(int i) const {
    return particles[static_cast<size_t>(live[static_cast<size_t>(i)])];
  }
  // The alpha a particle is drawn with.
  float DrawAlpha(const WorldParticle& p) const;
  int GetInfluenceCount() const { return static_cast<int>(influences.size()); }
  const WorldParticleInfluence* GetInfluence(int i) const { return influences[static_cast<size_t>(i)].get(); }
  DTexture* GetTexture() const { return texture; }
  float GetSpawnTimer() const { return spawnTimer; }
  // The editor's build draws through these programs (0 in the simulator's).
  int GetVertexProgram() const { return vertexProgram; }
  int GetFragmentProgram() const { return fragmentProgram; }
  bool ProgramTakesColour() const { return programColour; }
  bool ProgramTakesVelocity() const { return programVelocity; }

  // Set by the callers before Spawn.
  DMatrix4 orientation;
  float lifeFactor = 1.0f;
  float floorHeight = -9999.0f;

 private:
  WorldParticle* TakeParticle();
  void RemoveLive(int i);
  void ReleaseTexture();
  void ReleasePrograms();
  bool UsesPrograms() const;
  // The quads expanded by the vertex program from per-particle arrays.
  void PaintWithPrograms(WorldRenderer* renderer);
  void PaintQuads(const DCamera* cam);

  qstring type;
  qstring shaderFolder;
  DMatrix4 parentMatrix;  // the parent-node matrix, unused by the emitter
  int maxParticles = 0;
  int maxSpawnsPerSecond = -1;
  int particlesPerSpawn = 1;
  DVector3 startVelocity, startVelocityVar;
  float life = 5, lifeVar = 0, size = 1, sizeVar = 0, growth = 0, growthVar = 0;
  float maxAlpha = 1;
  Fade fade = FADE_LINEAR;
  int textureRef = 0;
  DTexture* texture = nullptr;
  float spawnTimer = 0;
  std::vector<std::shared_ptr<WorldParticleInfluence>> influences;
  std::vector<WorldParticle> particles;
  std::vector<int> freeList;
  std::vector<int> live;
  int liveCount = 0;
  // Editor's build: the programs, their optional inputs, the matrix of the
  // last frame, and the per-vertex arrays (four vertices a particle).
  int vertexProgram = 0, fragmentProgram = 0;
  bool programColour = false, programVelocity = false;
  DMatrix4 previousModelViewProj;
  std::vector<float> gpuPositions, gpuColours, gpuCorners, gpuSizes, gpuVelocities;
};
