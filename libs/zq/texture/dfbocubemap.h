// DFBOCubeMap: a render target whose colour buffer is a cube map, drawn face
// by face (the live track environment map). Its cube texture wraps the colour
// texture so that shaders and the graphics global can use it as a DTexture;
// the target owns that wrapper and the GL cube. Rendering thread only.
#pragma once

#include "zq/texture/dfbotexture.h"

class DTexture;

class DFBOCubeMap : public DFBOTexture {
 public:
  DFBOCubeMap(int width, int height);
  ~DFBOCubeMap() override;

  bool Create() override;
  // Attaches face 0..5 (+X, -X, +Y, -Y, +Z, -Z) as colour attachment 0 of
  // the bound frame buffer.
  void SetFace(int face);
  DTexture* GetCubeTexture() const { return cubeTexture; }

 private:
  DTexture* cubeTexture;
};
