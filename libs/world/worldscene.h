// WorldScene: the renderer's scene: the node tree and what is needed to draw
// it: the scene's object store (DWorld, made the graphics library's current
// world), the renderer, the pipe, the scene camera, the camera manager with
// its frameports, the frustum, the scene variables, fog, atmosphere and
// exposure, the detail controller and the frame-rate counter. The race
// manager owns it; the nodes are owned by whoever made them.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/zqbuild.h"

class DCamera;
class DCameraManager;
class DFPS;
class DFrustum;
class DPipe;
class DWorld;
class QDrawable;
class QInfo;
class WorldNode;
class WorldRenderer;

// Parameters handed to the GPU programs.
struct WorldAtmosphere {
  float exposure = 2.0f;
  float rayleigh = 0.0025f;
  float mie = 0.001f;
  float extinction = 1.0f;
  float sunIntensity = 20.0f;
  float sunDirection[3] = {0.0f, -1.0f, 0.0f};
  float clouds = 0.5f;
  float cloudHeight = 20000.0f;
  float cloudSpeed[2] = {0.1f, 0.1f};
  float night = 0.0f;
};

struct WorldFog {
  int mode;
  float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float density = 0.001f;
  float start = 10.0f;
  float end = 100.0f;
  int hint;
};

// Written each frame by the application's lighting set-up.
struct WorldSceneLight {
  float direction[3] = {};
  float diffuse[3] = {};
  float ambient[3] = {};
};

struct WorldExposure {
  float value = 0.0f;
  float gain = 0.05f;
};

struct WorldAutoExposure {
  float offset = 1.0f;
  float gradient = 0.0f;
  float min = 0.4f;
  float max = 9999.0f;
  int steps = 1;
  float target = 0.0f;
};

// Adapts the detail factor to the frame rate.
struct WorldDetailController {
  int lastFrameMs = 0;
  int frameDurationMs = 0;
  int targetFrameMs = 100;
  float desiredFPS = 10.0f;
  float detail = 1.0f;
  float minDetail = 0.1f;
  float maxDetail = 2.0f;
};

class WorldScene {
 public:
  static constexpr int kMaxVars = 10;
  // flags
  enum { LOD = 0x1, AUTO_EXPOSURE = 0x2, REBUILD_UPDATE = 0x100, REBUILD_POST_FRAME = 0x200 };

  // The build decides which texture-unit limit the pipe uses.
  explicit WorldScene(ZQBuild build = ZQBuild::Simulator);
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // The scene's keys under prefix, then the renderer's (ini not owned).
  void LoadSettings(const QInfo* ini, const char* prefix);
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }

  // Links the node as the first child of parent, or as a new top-level node.
  void AddNode(WorldNode* node, WorldNode* parent);
  // Unlinks the node (its children go with it).
  void RemoveNode(WorldNode* node);
  // Depth-first from the root; null when there is none of that name.
  WorldNode* FindNode(const char* name) const;
  WorldNode* GetRoot() const { return root; }

  // A scene variable; its index, or -1 when all are taken.
  int AddVar(const char* name, float value);
  int GetVarCount() const { return varCount; }
  const char* GetVarName(int i) const {
    return (i >= 0 && i < varCount) ? varNames[i].cstr() : nullptr;
  }

  void SetDesiredFPS(float fps) { detail.desiredFPS = fps == 0.0f ? 1.0f : fps; }
  void SetMinDetail(float v) { detail.minDetail = v; }
  void SetMaxDetail(float v) { detail.maxDetail = v; }
  float GetDesiredFPS() const { return detail.desiredFPS; }
  float GetMinDetail() const { return detail.minDetail; }
  float GetMaxDetail() const { return detail.maxDetail; }
  float GetDetailFactor() const { return detail.detail; }

  DCameraManager* GetCameraManager() const { return cameraManager.get(); }
  WorldRenderer* GetRenderer() const { return renderer.get(); }
  DWorld* GetWorld() const { return world.get(); }
  DPipe* GetPipe() const { return pipe.get(); }
  DCamera* GetCamera() const { return camera.get(); }
  DFrustum* GetFrustum() const { return frustum.get(); }
  DFPS* GetFPSCounter() const { return fpsCounter.get(); }
  // The window drawn into; null without an application window.
  QDrawable* GetOutputWindow() const { return outputWindow; }

  WorldAtmosphere& GetAtmosphere() { return atmosphere; }
  WorldFog& GetFog() { return fog; }
  WorldSceneLight& GetSceneLight() { return sceneLight; }
  const WorldExposure& GetExposure() const { return exposure; }
  const WorldAutoExposure& GetAutoExposure() const { return autoExposure; }
  const DMatrix4& GetViewProjection() const { return viewProjection; }
  const DMatrix4& GetSkyViewProjection() const { return skyViewProjection; }
  const DMatrix4& GetBlockMatrix() const { return blockMatrix; }

  // One simulation step of dt seconds.
  void Update(float dt);
  int GetUpdateCount() const { return updates; }
  // End of a painted frame; counts it for the frame rate.
  void SwapBuffers();
  float GetFPS();

 private:
  void Init(ZQBuild build);

  WorldNode* root = nullptr;
  int flags = LOD;
  QDrawable* outputWindow = nullptr;
  std::unique_ptr<DWorld> world;
  std::unique_ptr<WorldRenderer> renderer;
  WorldAtmosphere atmosphere;
  WorldExposure exposure;
  WorldAutoExposure autoExposure;
  WorldFog fog;
  WorldSceneLight sceneLight;
  std::unique_ptr<DCamera> camera;
  std::unique_ptr<DCameraManager> cameraManager;
  std::unique_ptr<DFrustum> frustum;
  std::unique_ptr<DPipe> pipe;
  std::unique_ptr<DFPS> fpsCounter;
  WorldDetailController detail;
  DMatrix4 viewProjection;
  DMatrix4 skyViewProjection;
  DMatrix4 blockMatrix;
  qstring varNames[kMaxVars];
  float varValues[kMaxVars] = {};
  int varCount = 0;
  const QInfo* settings = nullptr;
  qstring settingsPrefix;
  int updates = 0;
};
