// DMaterialLayer: one extra rendering pass of a material (the sphere-mapped
// environment map is the one in use). The texture is not owned; the material
// that holds the layer owns the layer.
#pragma once

class DTexture;

class DMaterialLayer {
 public:
  enum { TYPE_PLAIN = 0, TYPE_SPHERE_ENVIRONMENT = 1 };

  DMaterialLayer() = default;
  DMaterialLayer(DTexture* t, int layerType, float factor)
      : texture(t), type(layerType), blendFactor(factor) {}

  // OpenGL state of the layer's pass; always true.
  bool Prepare();

  DTexture* texture = nullptr;
  int type = TYPE_PLAIN;
  float blendFactor = 1.0f;
};
