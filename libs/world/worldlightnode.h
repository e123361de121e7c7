// WorldLightNode: a light that projects a texture onto the scene (a headlight
// or a spotlight): a perspective projection from the light's place, its
// pattern texture and two GPU programs that add the projected, attenuated
// pattern to every block inside the light's frustum in the renderer's light
// pass. The simulator's build loads no programs: there the pattern is projected
// by fixed-function texture coordinates on unit 1 and modulates each block's
// own texture.
#pragma once

#include <memory>

#include "world/worldbillboardnode.h"
#include "zq/camera/dfrustum.h"
#include "zq/math/dmatrix4.h"

class DPipe;
class DTexture;
struct WorldRenderBlock;

class WorldLightNode : public WorldSelfPaintNode {
 public:
  WorldLightNode(WorldScene* scene, const char* name, const char* shaderDirectory);
  ~WorldLightNode() override;

  const char* GetClassName() const override { return "light"; }
  // Reserves a render light when it has a texture, is visible and the
  // renderer draws projected lights.
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override {
    (void)renderer;
    return 0;
  }

  // Not owned; wrapped with GL_CLAMP in s and t.
  void SetProjectedTexture(DTexture* texture);
  DTexture* GetProjectedTexture() const { return projected; }

  // The renderer's light pass.
  void BeginLightPass();
  void EndLightPass();
  void SetBlockMatrix(const DMatrix4* matrix);
  // False for a block whose node lies outside the light's frustum.
  bool Lights(const WorldRenderBlock* block) const;
  bool HasPrograms() const { return vertexProgram > 0 && fragmentProgram > 0; }

  DMatrix4 lightMatrix;  // the light's place and orientation; it looks along its -z
  float fov = 20, aspect = 5, zNear = 0.2f, zFar = 1000;

 private:
  void BeginFixedFunction(DPipe* pipe);

  DTexture* projected = nullptr;
  bool fixedFunction = false;
  DFrustum frustum;
  int vertexProgram = 0;
  int fragmentProgram = 0;
};
