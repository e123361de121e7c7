// WorldRenderer: the scene's renderer. It holds the renderer settings (keys
// under "renderer"), checks the OpenGL extensions it relies on, and keeps the
// textures that shader files name by "$" keywords: the ten cube-map slots
// (track environment, sun and normalisation maps in slots 0..2) and the mirror
// texture. The graphics global reads those through DEnvironmentSource. Each
// view it sorts the render blocks that the scene collected and draws them.
// Owned by WorldScene, which gives it the pipe; rendering thread only.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/denvironmentsource.h"

class DCamera;
class DCubeMap;
class DPipe;
class DTexture;
class QInfo;
class WorldScene;
struct WorldRenderBlock;

class WorldRenderer : public DEnvironmentSource {
 public:
  // flags
  enum {
    SINGLE_PASS = 0x1,
    PAINT_TRIANGLES = 0x2,
    PAINT_NORMALS = 0x4,
    PAINT_WIREFRAME = 0x8,
    VELOCITY = 0x10,
    FULL_SHADERS = 0x20,
    ARRAY_ELEMENTS = 0x40,
    USE_ENVMAPS = 0x80,
    STENCIL_SIMPLE = 0x100,
    USE_VBO = 0x200,
    NO_FOG = 0x400,
    DEPTH_OF_FIELD = 0x800,
    ATI = 0x1000,
    GPU_PROGRAMS = 0x2000,
    PROJECTED_LIGHTS = 0x4000,
    AUTO_EXPOSURE = 0x8000,
    BLOOM = 0x10000
  };
  static constexpr int kDefaultFlags = 0x2B2;
  static constexpr int kCubeMaps = 10;
  // Cube-map slots that the "$cubemap0..2" keywords name.
  enum { TRACK_CUBEMAP = 0, SUN_CUBEMAP = 1, NORMALIZE_CUBEMAP = 2 };
  static constexpr int kMaxJitter = 100;
  // Motion-blur method that draws through its own render target.
  enum { MODE_NONE = 0, MODE_FBO = 4 };

  // Draw statistics of the current view.
  struct Statistics {
    int drawCalls = 0;
    int indices = 0;
    int blocksSourceOne = 0;
    int blocksOther = 0;
    int views = 0;  // views rendered
  };

  WorldRenderer();
  ~WorldRenderer() override;
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // Stores the pipe and, with a GL context current, falls back to single
  // pass when multitexturing cannot combine layers.
  void SetPipe(DPipe* pipe);
  DPipe* GetPipe() const { return pipe; }
  void CreateStatistics();
  Statistics* GetStatistics() const { return statistics.get(); }
  void SetScene(WorldScene* s) { scene = s; }
  WorldScene* GetScene() const { return scene; }
  void SetInitState();

  // Per view: statistics reset, then the camera's projection and view.
  void BeginView();
  void SetupView(DCamera* camera);
  // The render order: shader order, then by distance (farther first for
  // opaque shaders, nearer first for blended ones).
  void Sort(WorldRenderBlock* blocks, int count);
  // Larger projected size first.
  void SortBySize(WorldRenderBlock* blocks, int count);
  // The scene's collected blocks in the normal pass.
  void RenderScene();
  // A block whose node paints itself is drawn through the node's Paint,
  // under the block's model matrix.
  void RenderBlocks(WorldRenderBlock* blocks, int count);
  // GL state back to the renderer's defaults after the passes.
  void EndScene();

  void LoadSettings(const QInfo* info, const char* prefix);
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }
  int GetMaxLayersPerPass() const { return maxLayersPerPass; }
  float GetEyeJitter(int blurPass) const {
    return blurPass >= 0 && blurPass < kMaxJitter ? eyeJitter[blurPass] : 0.0f;
  }
  int GetBloomWidth() const { return bloomWidth; }
  int GetBloomHeight() const { return bloomHeight; }

  // Folders of the full-screen (velocity, bloom) programs and of the GPU
  // shader programs.
  void SetFullscreenShaderPath(const char* path) { fullscreenShaderPath = path ? path : ""; }
  const char* GetFullscreenShaderPath() const { return fullscreenShaderPath.cstr(); }
  void SetShaderPath(const char* path) { shaderPath = path ? path : ""; }
  const char* GetShaderPath() const { return shaderPath.cstr(); }

  // Takes a reference to the texture (null clears it) and drops the old one.
  void SetMirrorTexture(DTexture* texture);

  // Slot 0..9, or null.
  DCubeMap* GetCubeMap(int index) const;
  // The six faces "<base>_lt.tga" ... "<base>_bw.tga" into the slot; the slot
  // is offered to shaders only once all six have loaded.
  bool LoadCubeMap(int index, const char* baseName);
  bool LoadTrackCubeMap(const char* baseName) { return LoadCubeMap(TRACK_CUBEMAP, baseName); }
  bool LoadSunCubeMap(const char* baseName) { return LoadCubeMap(SUN_CUBEMAP, baseName); }
  void CreateNormalizationMap();
  bool IsCubeMapReady(int index) const {
    return index >= 0 && index < kCubeMaps && cubeMapReady[index];
  }

  // Output size of the projection distorter (0 x 0: the window's size).
  void SetDistorterSize(int width, int height);
  int GetDistorterWidth() const { return distorterWidth; }
  int GetDistorterHeight() const { return distorterHeight; }
  // The motion-blur method (MODE_FBO binds its target around the scene).
  int GetMode() const { return mode; }
  void SetMode(int m) { mode = m; }

  void SetTime(int timeMs) { time = timeMs; }
  int GetTime() const { return time; }
  int GetPass() const { return pass; }
  void SetViewCamera(DCamera* camera) { viewCamera = camera; }
  DCamera* GetViewCamera() const { return viewCamera; }

  // DEnvironmentSource: each null until it exists.
  DTexture* GetEnvironmentCubeMap() const override;
  DTexture* GetSunCubeMap() const override;
  DTexture* GetNormalizeCubeMap() const override;
  DTexture* GetMirrorTexture() const override { return mirrorTexture; }

  // The matrices of the last drawn frame (with the velocity flag).
  const DMatrix4& GetLastModelview() const { return lastModelview; }
  const DMatrix4& GetLastProjection() const { return lastProjection; }

 private:
  DTexture* ReadySlot(int index) const;

  int flags = kDefaultFlags;
  int maxLayersPerPass = 100;
  float eyeJitter[kMaxJitter] = {};
  DCamera* viewCamera = nullptr;
  WorldScene* scene = nullptr;
  int time = 0;
  DPipe* pipe = nullptr;
  int pass = 0;
  DCubeMap* cubeMaps[kCubeMaps] = {};
  bool cubeMapReady[kCubeMaps] = {};
  qstring fullscreenShaderPath;
  qstring shaderPath;
  int bloomWidth = 512;
  int bloomHeight = 512;
  std::unique_ptr<Statistics> statistics;
  DTexture* mirrorTexture = nullptr;
  int distorterWidth = 0;
  int distorterHeight = 0;
  int mode = MODE_NONE;
  DMatrix4 lastModelview;
  DMatrix4 lastProjection;
};
