// The drawable nodes that paint themselves: a camera-facing textured quad
// (WorldBillBoardNode), one dark offset quad for a simple shadow or decal
// (WorldSinglePolyNode), a light flare that grows and brightens as it faces
// the viewer (WorldFlareNode) and another model flattened onto a plane from
// a light (WorldProjectedShadowNode). Each owns its shader; textures and the
// source model are not owned.
#pragma once

#include "world/worldgraphicsnode.h"
#include "world/worldrenderblock.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DGeode;
class DPipe;
class DShader;
class DTexture;
class QInfo;

// The base of the four: its own shader (first layer without depth writes,
// GL_MODULATE) and an empty triangle descriptor for the block.
class WorldSelfPaintNode : public WorldGraphicsNode {
 public:
  WorldSelfPaintNode(WorldScene* scene, const char* name, const char* className,
                     const char* shaderName, int sortBase);
  ~WorldSelfPaintNode() override;
  int Enter(WorldCullInfo* info) override;
  DShader* GetShader() const { return shader; }

 protected:
  WorldRenderBlock* ReserveSelfBlock();
  // Depth test on (LEQUAL), depth writes off, alpha blending over what is drawn.
  static void BlendOverDepth(DPipe* pipe);
  // The texture on the active unit, modulated by the colour.
  static void ModulateTexture(DPipe* pipe, DTexture* texture);
  // Depth test, texturing and depth writes back on, polygon offset off.
  static void EndSelfPaint(DPipe* pipe);
  DShader* shader = nullptr;
  WorldPaintDescriptor paint;
};

class WorldBillBoardNode : public WorldSelfPaintNode {
 public:
  enum { DISTANCE_SCALING = 1, MIRROR = 2 };
  WorldBillBoardNode(WorldScene* scene, const char* name);
  const char* GetClassName() const override { return "billboard"; }
  int Paint(WorldRenderer* renderer) override;
  void SetTexture(DTexture* t) { texture = t; }
  void SetSize(float width, float height) {
    sizeX = width;
    sizeY = height;
  }
  // The corners drawn last (four points), for tests and picking.
  const DVector3* GetCorners() const { return corners; }

  DVector3 position{0, 0, 0};
  float sizeX = 1, sizeY = 1, sizeZ = 1;  // half sizes
  float alpha = 1;
  DTexture* texture = nullptr;
  int mode = 0;

 private:
  DVector3 corners[4];
};

class WorldSinglePolyNode : public WorldSelfPaintNode {
 public:
  WorldSinglePolyNode(WorldScene* scene, const char* name);
  const char* GetClassName() const override { return "singlepoly"; }
  int Paint(WorldRenderer* renderer) override;
  void SetCorners(const float* xyz12);

  DTexture* texture = nullptr;
  float alpha = 0.7f;
  float corners[12] = {};
};

class WorldFlareNode : public WorldSelfPaintNode {
 public:
  // The flare reads "<section>.pos", ".normal", ".color", ".size_factor",
  // ".hor_scale", ".intensity" and ".z_offset".
  WorldFlareNode(WorldScene* scene, const char* name, const QInfo* info, const char* section);
  const char* GetClassName() const override { return "flare"; }
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;
  void SetNormal(const DVector3& n);
  void SetSize(float size, float horizontalScale);
  void SetTexture(DTexture* t) { texture = t; }
  DTexture* GetTexture() const { return texture; }
  const DVector3& GetNormal() const { return normal; }
  // The alpha of the last paint; 0 when it was not drawn.
  float GetLastAlpha() const { return lastAlpha; }
  const DVector3* GetCorners() const { return drawn; }

  DVector3 position{0, 0, 0};
  float colour[3] = {1, 1, 1};
  float sizeFactor = 1, horizontalScale = 1, intensity = 1;
  float offsetFactor = 0, offsetUnits = 0;

 private:
  DVector3 drawn[4];
  DVector3 sized[4];
  // A flare without a ".normal" key faces along +z.
  DVector3 normal{0, 0, 1};
  DMatrix4 orientation;
  float cachedSize = -1;
  DMatrix4 matrix;
  DTexture* texture = nullptr;
  float lastAlpha = 0;
};

class WorldProjectedShadowNode : public WorldSelfPaintNode {
 public:
  WorldProjectedShadowNode(WorldScene* scene, const char* name);
  const char* GetClassName() const override { return "worldProjectedShadow"; }
  int Paint(WorldRenderer* renderer) override;
  void SetSource(DGeode* geode) { source = geode; }
  DGeode* GetSource() const { return source; }

  DVector3 lightPosition{0, 100, 0};
  DVector3 translation{0, 0, 0};
  DMatrix4 matrix;
  float plane[4] = {0, 1, 0, 0};  // a x + b y + c z + d = 0
  float alpha = 1;

 private:
  DGeode* source = nullptr;
};
