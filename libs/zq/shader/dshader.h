// DShader: the complete render state of one kind of surface: up to six
// texture layers, culling and fog switches, a sort key that orders drawing,
// optional GPU programs (refs in the GPU program manager) and the parameters
// handed to them. Filled from a shader file entry (DShaderLoader) or derived
// from a model material. Owned by the scene list (DWorld) that made it.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/shader/dshaderlayer.h"

class DMaterial;
class DTexture;
struct DTextureDefaults;

class DShader {
 public:
  static constexpr int kMaxLayers = 6;
  enum : int {
    CULL_BACK = 0x1,
    CULL_FRONT = 0x2,
    FOG = 0x8,
    SKY = 0x10,
    MOTION_BLUR = 0x100,
    TANGENTS = 0x200,
    ADJACENCY = 0x400,
    FROM_FILE = static_cast<int>(0x80000000u)
  };
  static constexpr int kResetFlags = CULL_BACK | FOG | MOTION_BLUR;
  // Layer-class bases of the sort key.
  enum { SORT_SKY = 200, SORT_OPAQUE = 300, SORT_ALPHA_TEST = 500, SORT_BLEND = 600 };

  DShader();
  ~DShader();
  DShader(const DShader&) = delete;
  DShader& operator=(const DShader&) = delete;

  void Reset();
  // sortKey = base + the global sort base; returns it.
  int SetSortOffset(int base);
  void CreateFromMaterial(DMaterial* material);
  // +1 when this shader is drawn before the other, -1 after, 0 either way.
  int Compare(const DShader& other) const;
  // A strict weak order consistent with Compare where Compare decides: the
  // drawing order for sorting (ties fall back to the shader name).
  static bool DrawsBefore(const DShader& a, const DShader& b);
  // The texture for a layer's map file: pooled, DDS or bitmap; a stub when
  // the image is missing. Carries the reference for the layer.
  DTexture* LoadLayerTexture(DShaderLayer* layer, const char* name, const char* prefix);

  const char* GetName() const { return name.cstr(); }
  void SetName(const char* text) { name = text ? text : ""; }
  int GetLayerCount() const { return layerCount; }
  // Null outside 0 .. kMaxLayers - 1.
  DShaderLayer* GetLayer(int i) { return i >= 0 && i < kMaxLayers ? &layers[i] : nullptr; }
  const DShaderLayer* GetLayer(int i) const {
    return i >= 0 && i < kMaxLayers ? &layers[i] : nullptr;
  }
  // Layer 0's texture when there is a layer, else null.
  DTexture* GetFirstTexture() const;

  DShaderLayer layers[kMaxLayers];
  int layerCount = 0;
  qstring name;
  int flags = 0;
  int sortKey = 0;
  int sortOffset = 0;
  int group = 0;
  int materialId = 0;
  float fresnelBias = 0.15f;
  float fresnelPower = 2.0f;
  float fresnelScale = 0.85f;
  int vertexProgram = 0;
  int fragmentProgram = 0;
  int geometryProgram = 0;
  float scale = 1.0f;
  DTextureDefaults* textureDefaults = nullptr;

  // Gives the GPU programs back to the manager (the references become 0).
  void ReleasePrograms();
};
