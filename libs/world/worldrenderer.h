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
#include "world/worldrenderblock.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/zqbuild.h"
#include "zq/texture/denvironmentsource.h"

class DCamera;
class DCubeMap;
class DFBOTexture;
class DPipe;
class DShader;
class DShaderLayer;
class DTexture;
class QInfo;
class WorldMotionBlur;
class WorldScene;
struct WorldRenderLight;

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
  // Generic vertex attribute of the tangent array.
  static constexpr unsigned kTangentAttribute = 14;
  // Motion-blur method that draws through its own render target.
  enum { MODE_NONE = 0, MODE_FBO = 4 };

  // Passes.
  enum { PASS_NORMAL = 0, PASS_PROJECTED_LIGHTS = 3, PASS_VELOCITY = 4, PASS_DEPTH = 5 };
  // Results of SetupLayer and BindLayerTexture.
  enum { LAYER_OK = 0, LAYER_SKIP = 1, LAYER_NEW_GROUP = 2 };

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
  // opaque shaders, nearer first for blended ones). Blocks that compare equal
  // keep the order they were collected in.
  void Sort(WorldRenderBlock* blocks, int count);
  // Larger projected size first.
  void SortBySize(WorldRenderBlock* blocks, int count);
  // Obsolete: reports its error and leaves the blocks as they are.
  void SortQuake3(WorldRenderBlock* blocks, int count);
  // Obsolete: ends the program with a fatal error.
  [[noreturn]] void RenderObjects(const void* objects, int count);
  // The scene's collected blocks: the normal pass and, in the editor's
  // build, the projected-light and velocity passes.
  void RenderScene();
  // Blocks in the current pass: consecutive blocks of one shader without a
  // model matrix share one shader set-up; a node that paints itself draws
  // through its Paint.
  void RenderBlocks(WorldRenderBlock* blocks, int count);
  // The depth-writing opaque blocks into the depth buffer only; stops at the
  // first blended shader of the render order.
  void RenderDepth(WorldRenderBlock* blocks, int count);
  void RenderProjectedLights();
  // The frame's average luminance, 0.28 R + 0.59 G + 0.13 B of the motion
  // blur's frame target at its 1 x 1 level; 1.0 without that target.
  float MeasureLuminance();
  // Once, with the bloom flag: the programs and the bright and chain targets;
  // without framebuffers a warning and bloom off.
  void BloomSetup();
  // The bright pass of the motion blur's frame and its three half-size
  // filter steps, handed to the motion blur (the editor's build).
  void RenderBloomMap();
  DFBOTexture* GetBloomTarget(int i) const {
    return i >= 0 && i < 3 ? bloomChain[i].get() : nullptr;
  }
  void RenderVelocity();
  // The editor's build, with a stencil shadow mode: the shadow volumes of
  // the scene's world after the normal pass (1: the closed volumes counted
  // in the stencil and the covered area darkened, 2: the same with the
  // sides alone, 3: the volumes translucent, 4: their outlines).
  void RenderShadowVolumes();
  // GL state back to the renderer's defaults after the passes.
  void EndScene();

  // Shader state of the current pass for a block.
  void SetupShader(DShader* shader, const WorldRenderBlock* block);
  // LAYER_OK, LAYER_SKIP, or LAYER_NEW_GROUP when the layer cannot share the
  // multitexture group begun on the units before it.
  int SetupLayer(const DShaderLayer* layer, const DShader* shader);
  // LAYER_SKIP without a texture.
  int BindLayerTexture(const DShaderLayer* layer);
  // A clean state for a node that draws itself: the shader's first layer,
  // then lighting, textures, client arrays and GPU programs off.
  void ResetShader(const DShader* shader);
  void DrawSingleLayer(const DShader* shader);
  void DrawMultiPass(const DShader* shader);
  void DrawMultiTexture(const DShader* shader);
  // The current block's indices; counts a draw call.
  void DrawElements();
  void SetVertexArrays(const DShader* shader);
  void SetColorTexArrays(const DShader* shader);
  void DrawWireframe();
  void DrawNormals();
  // The parameters that the GPU program ref has, from the block and scene.
  void SetShaderParameters(const DShader* shader, int program, const WorldRenderBlock* block);

  // The simulator's build binds no GPU program.
  void SetBuild(ZQBuild b) { build = b; }
  ZQBuild GetBuild() const { return build; }
  bool UsesGPUPrograms() const { return build == ZQBuild::Editor; }
  void SetPass(int p) { pass = p; }
  static constexpr int kStencilShadowModes = 5;
  // How much of the light a stencil shadow takes away.
  static constexpr float kShadowDarkness = 0.5f;
  // 0 off; outside 0..4 refused.
  void SetStencilShadowMode(int mode);
  int GetStencilShadowMode() const { return stencilShadowMode; }
  void SetCurrentLight(WorldRenderLight* light) { currentLight = light; }
  WorldRenderLight* GetCurrentLight() const { return currentLight; }
  // The paint descriptor of the block being drawn.
  const WorldPaintDescriptor& GetDrawState() const { return current; }
  // The modelview at the start of RenderBlocks (the camera matrix).
  const DMatrix4& GetCameraMatrix() const { return cameraMatrix; }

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
  int GetMode() const;
  void SetMode(int m);
  WorldMotionBlur* GetMotionBlur() const { return motionBlur.get(); }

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
  bool HasPrograms(const DShader* shader) const;
  void SetClientState(int arrayBit, unsigned array, bool on);
  void SetTexCoordArray(int unit, bool on);
  void DisableUpperUnits();
  // The block's tangents and binormals as the coordinates of units 6 and 7.
  void SetTangentArrays();
  // Vertex, normal, colour and tangent arrays off.
  void DisableArrays();
  void LockArrays();
  void UnlockArrays();
  void DisableProfiles();
  bool LoadVelocityPrograms();

  int flags = kDefaultFlags;
  int maxLayersPerPass = 100;
  float eyeJitter[kMaxJitter] = {};
  DCamera* viewCamera = nullptr;
  WorldScene* scene = nullptr;
  int time = 0;
  DPipe* pipe = nullptr;
  int pass = 0;
  int stencilShadowMode = 0;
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
  std::unique_ptr<WorldMotionBlur> motionBlur;
  DMatrix4 lastModelview;
  DMatrix4 lastProjection;
  ZQBuild build = ZQBuild::Simulator;
  WorldRenderLight* currentLight = nullptr;
  WorldPaintDescriptor current;
  const WorldRenderBlock* currentBlock = nullptr;
  int unitCounter = 0;
  bool locked = false;
  DMatrix4 cameraMatrix;
  int velocityVertexProgram = 0;
  int velocityFragmentProgram = 0;
  bool velocityTried = false;
  int luminanceLevel = 0;  // the mip level read, found once
  int bloomVertexProgram = 0, bloomBrightProgram = 0, bloomFilterProgram = 0;
  bool bloomReady = false;
  std::unique_ptr<DFBOTexture> bloomBright, bloomChain[3];
};
