// WorldShadowMapper: cascaded shadow maps of the sun: up to four splits,
// each a depth image of the scene seen from the sun covering a range of
// distances ahead of the viewer, drawn with the renderer's depth pass before
// every view. Each split keeps the texture matrix that maps world positions
// into its map. The editor's build keeps the maps as layers of one depth
// array texture; the simulator's build as tiles of one render target.
#pragma once

#include <cstdint>
#include <memory>

#include "zq/camera/dcamera.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DFBOTexture;
class QInfo;
class WorldScene;

class WorldShadowMapper {
 public:
  static constexpr int kMaxSplits = 4;
  enum { ENABLED = 0x1, DEBUG_VIEW = 0x2 };

  explicit WorldShadowMapper(WorldScene* scene);
  ~WorldShadowMapper();
  WorldShadowMapper(const WorldShadowMapper&) = delete;
  WorldShadowMapper& operator=(const WorldShadowMapper&) = delete;

  void LoadSettings(const QInfo* info, const char* prefix, const char* shaderDirectory);
  void GenerateBufferObjects();
  void Enable() { flags |= ENABLED; }
  void Disable() { flags &= ~ENABLED; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  // The console's "splitcount": clamped to 1..4, the target made anew.
  void SetSplitCount(int count);
  // True when split k is drawn in the pass about to run.
  bool IsSplitDue(int k) const;
  void SetEyePosition(const DVector3& eye) { eyePosition = eye; }
  void RenderPass();
  // The maps on texture unit 7 for the normal pass's programs (a depth array
  // in the editor's build, the tiles' 2D depth texture in the simulator's).
  void BindMaps();
  // The editor's build with the debug flag: the maps as tiles along the
  // bottom of the view and the split frusta's corners.
  void DrawDebug();
  // Lower-left corner of debug tile k of the debug view.
  int DebugTileX(int k) const { return k * (debugSize + 5) + 5; }

  int GetSplitCount() const { return splitCount; }
  int GetMapSize() const { return mapSize; }
  float GetSplitDistance(int k) const { return distances[k]; }
  float GetSplitCorrection(int k) const { return corrections[k]; }
  // The console's "splitcor"; splits outside 0..3 are ignored.
  void SetSplitCorrection(int k, float value) {
    if (k >= 0 && k < kMaxSplits) corrections[k] = value;
  }
  const DMatrix4& GetTextureMatrix(int k) const { return textureMatrices[k]; }
  const DCamera& GetSplitCamera(int k) const { return cameras[k]; }
  unsigned GetFrameCounter() const { return frameCounter; }
  unsigned GetDepthTexture() const;  // the texture the maps are in (0 before it exists)
  // GL_TEXTURE_2D_ARRAY (editor's build) or GL_TEXTURE_2D.
  unsigned GetDepthTarget() const;
  bool UsesLayers() const;
  int GetDebugSize() const { return debugSize; }
  float GetBlurAmount() const { return blurAmount; }
  int GetDebugProgram(int stage) const {
    return stage == 0 ? debugVertexProgram : debugFragmentProgram;
  }

 private:
  void PlaceSplitCameras();
  void DeleteBufferObjects();
  void ReleasePrograms();

  WorldScene* scene;
  int flags = 0;
  unsigned frameCounter = 0;
  uint16_t renderOffsets[kMaxSplits] = {};
  uint16_t renderJumps[kMaxSplits] = {2, 2, 2, 2};
  DCamera cameras[kMaxSplits];
  DMatrix4 textureMatrices[kMaxSplits];
  float distances[kMaxSplits] = {10, 20, 30, 40};
  float corrections[kMaxSplits] = {0.0001f, 0.0002f, 0.0003f, 0.0004f};
  float splitFov[kMaxSplits] = {};
  int debugVertexProgram = 0, debugFragmentProgram = 0;
  unsigned framebuffer = 0, depthArray = 0;  // editor's build
  std::unique_ptr<DFBOTexture> tiles;         // simulator's build
  DVector3 eyePosition;
  int mapSize = 1024;
  int debugSize = 128;
  int splitCount = 1;
  float blurAmount = 4.0f / 1024.0f;
};
