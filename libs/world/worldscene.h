// WorldScene: the one scene of the application: the node tree and what is
// needed to draw it: the object store (DWorld, made the graphics library's
// current world), the renderer, the pipe, the scene camera, the camera
// manager with its frameports, the frustum, the per-view pools of render
// blocks and lights, the scene variables, fog, atmosphere and exposure, the
// detail controller and the frame-rate counter. The race manager (or the
// editor) owns it; the nodes belong to whoever made them and must be deleted,
// from the leaves up, before the scene.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/core/qtimer.h"
#include "world/worlddetailcontroller.h"
#include "zq/math/dbox.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/zqbuild.h"

class DCamera;
class DEdgeBlend;
class DCameraManager;
class DFPS;
class DFrustum;
class DGeode;
class DPipe;
class DTexture;
class DWorld;
class QDraw;
class QInfo;
class WorldNode;
class WorldRenderer;
class WorldWind;
class WorldShadowMapper;
struct WorldCullInfo;
struct WorldRenderBlock;
struct WorldRenderLight;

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
  WorldWind* wind = nullptr;  // written by the environment; not owned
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

// Created empty and released with the scene; its users fill it (the
// texture and the object are not owned).
struct WorldEnvironment {
  DTexture* texture = nullptr;
  DGeode* object = nullptr;
  DBox box;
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

class WorldScene {
 public:
  static constexpr int kMaxRenderBlocks = 3000;
  static constexpr int kMaxRenderLights = 500;
  static constexpr int kMaxVars = 10;
  static constexpr int kMaxPostFrameEntries = 1000;
  // flags
  enum { LOD = 0x1, AUTO_EXPOSURE = 0x2, REBUILD_UPDATE = 0x100, REBUILD_POST_FRAME = 0x200 };
  // Variable types.
  enum { VAR_FLOAT = 0, VAR_INT = 1 };
  // Sets the GL light from the scene light record; called after the fog.
  using LightingCallback = void (*)();

  // The build decides which texture-unit limit the pipe uses.
  explicit WorldScene(ZQBuild build = ZQBuild::Simulator);
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // The scene's keys under prefix, then the renderer's (ini not owned).
  void LoadSettings(const QInfo* ini, const char* prefix);
  // Into the world, with GPU programs as the renderer's flag says.
  bool LoadShaders(const char* file);
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }

  // node becomes the first child of parent, or the new root (top-level
  // nodes are the root's siblings).
  void AddNode(WorldNode* node, WorldNode* parent);
  // Depth-first, pre-order; exact, case-sensitive names; null when absent.
  WorldNode* FindNode(const char* name) const;
  int CountNodes() const;
  WorldNode* GetRoot() const { return root; }
  // One debug line per node, indented by depth.
  void Dump(const char* title) const;
  // Detaches the nodes still in the tree (their owners delete them).
  void DestroyTree();
  // Deletes node, its children and its following siblings.
  void DeleteTree(WorldNode* node);
  void MarkListsForRebuild() { flags |= REBUILD_UPDATE | REBUILD_POST_FRAME; }

  // The next block of the per-view pool, or null (with a warning) when all
  // are in use.
  WorldRenderBlock* ReserveRenderBlock();
  WorldRenderLight* ReserveRenderLight(WorldNode* lightNode);
  WorldRenderBlock* GetRenderBlock(int i) const;
  WorldRenderLight* GetRenderLight(int i) const;
  int GetRenderBlockCount() const { return blockCount; }
  int GetRenderLightCount() const { return lightCount; }
  void ResetRenderBlocks() { blockCount = 0; }
  void ResetRenderLights() { lightCount = 0; }

  // A scene variable of type VAR_FLOAT or VAR_INT, value 0; its index, or -1
  // when all are taken.
  int AddVar(const char* name, int type);
  int FindVar(const char* name) const;
  int GetVarCount() const { return varCount; }
  const char* GetVarName(int i) const;
  int GetVarType(int i) const;
  int GetVarInt(int index) const;
  float GetVarFloat(int index) const;
  // Not implemented: report so and return 0.
  int GetVarInt(const char* name) const;
  float GetVarFloat(const char* name) const;
  // Store without a type check.
  void SetVarInt(int index, int value);
  void SetVarFloat(int index, float value);
  // The variable that the blocks taken from now on carry with their own value (-1: none);
  // WorldVarNode binds it over its subtree during the cull walk.
  void BindVar(int index, float value) {
    boundVar = index;
    boundValue = value;
  }
  int GetBoundVar() const { return boundVar; }
  float GetBoundValue() const { return boundValue; }

  WorldDetailController& GetDetailController() { return detail; }
  void SetDesiredFPS(int fps) { detail.SetDesiredFPS(fps); }
  void SetMinDetail(float v) { detail.SetMinDetail(v); }
  void SetMaxDetail(float v) { detail.SetMaxDetail(v); }
  float GetDetailFactor() const { return detail.GetDetail(); }

  DCameraManager* GetCameraManager() const { return cameraManager.get(); }
  WorldRenderer* GetRenderer() const { return renderer.get(); }
  WorldShadowMapper* GetShadowMapper() const { return shadowMapper.get(); }
  // The projectors' edge blend, loaded from "<prefix>.edge_blend".
  DEdgeBlend* GetEdgeBlend() const { return edgeBlend.get(); }
  DWorld* GetWorld() const { return world.get(); }
  DPipe* GetPipe() const { return pipe.get(); }
  DCamera* GetCamera() const { return camera.get(); }
  DFrustum* GetFrustum() const { return frustum.get(); }
  DFPS* GetFPSCounter() const { return fpsCounter.get(); }
  // The window drawn into; null without an application window.
  QDraw* GetOutputWindow() const { return outputWindow; }
  void SetLightingCallback(LightingCallback cb) { lightingCallback = cb; }

  WorldAtmosphere& GetAtmosphere() { return atmosphere; }
  WorldFog& GetFog() { return fog; }
  WorldSceneLight& GetSceneLight() { return sceneLight; }
  WorldEnvironment& GetEnvironment() { return *environment; }
  const WorldExposure& GetExposure() const { return exposure; }
  const WorldAutoExposure& GetAutoExposure() const { return autoExposure; }
  const DMatrix4& GetViewProjection() const { return viewProjection; }
  const DMatrix4& GetSkyViewProjection() const { return skyViewProjection; }
  const DMatrix4& GetBlockMatrix() const { return blockMatrix; }
  void SetBlockMatrix(const DMatrix4& m) { blockMatrix = m; }
  // Milliseconds of the last cull and collect.
  int GetRenderTime() const { return renderTimeMs; }
  void ApplyFog() const;

  // One simulation step of dt seconds: the nodes on the update list, then
  // the frameports' directors and their cameras.
  void Update(float dt);
  // Once per painted frame, for the nodes on the update list.
  void StepParticles(float dt);
  // Every frameport through its director's current camera.
  void RenderCameraManager();
  // One view through the scene camera.
  void Render();
  // Culls the tree for camera and collects, sorts and cuts the blocks.
  void CullAndCollect(DCamera* cam);
  // node and its following siblings.
  void Traverse(WorldNode* node, WorldCullInfo* info);
  // The post-frame pass over the tree.
  void PostFrame();
  // Ends a painted frame.
  // Before the swap: the distorter's test pattern and, while editing, its
  // markers (with the scene's edge blend attached); the edge-blend strips;
  // the mask's help while it is edited.
  void PaintProjectorOverlays();
  void SwapBuffers();
  float GetFPS();

 private:
  friend class WorldNode;  // relinks the root when a top-level node goes

  struct Var {
    qstring name;
    int type = VAR_FLOAT;
    uint32_t bits = 0;
  };

  void Init(ZQBuild build);
  void RebuildUpdateList();
  void FindPostFrameNodes();
  // Appends node and its following siblings (with their subtrees); false
  // once the list is full.
  bool CollectPostFrame(WorldNode* node);
  void FillCullInfo(WorldCullInfo* info, DCamera* cam) const;
  // Measures the frame every "steps" views and moves the exposure toward the
  // clamped target.
  void StepAutoExposure();

  WorldNode* root = nullptr;
  QTimer renderTimer;
  int flags = LOD;
  QDraw* outputWindow = nullptr;
  std::unique_ptr<DWorld> world;
  std::unique_ptr<WorldRenderer> renderer;
  std::unique_ptr<WorldShadowMapper> shadowMapper;
  std::unique_ptr<DEdgeBlend> edgeBlend;
  WorldAtmosphere atmosphere;
  WorldExposure exposure;
  WorldAutoExposure autoExposure;
  WorldFog fog;
  WorldSceneLight sceneLight;
  std::unique_ptr<WorldEnvironment> environment;
  std::unique_ptr<DCamera> camera;
  std::unique_ptr<DCameraManager> cameraManager;
  std::unique_ptr<DFrustum> frustum;
  std::unique_ptr<DPipe> pipe;
  std::unique_ptr<DFPS> fpsCounter;
  std::unique_ptr<WorldRenderBlock[]> blocks;
  int blockCount = 0;
  std::unique_ptr<WorldRenderLight[]> lights;
  int lightCount = 0;
  WorldDetailController detail;
  DMatrix4 viewProjection;
  DMatrix4 skyViewProjection;
  DMatrix4 blockMatrix;
  Var vars[kMaxVars];
  int varCount = 0;
  int boundVar = -1;
  float boundValue = 0.0f;
  WorldNode* postFrameNodes[kMaxPostFrameEntries] = {};
  uint8_t postFrameLeave[kMaxPostFrameEntries] = {};
  int postFrameCount = 0;
  int renderTimeMs = 0;
  LightingCallback lightingCallback = nullptr;
};
