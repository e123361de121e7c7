// DShaderLayer: one texture layer of a shader: its texture (one reference
// held), filters, wraps, blending, depth and alpha tests, texture environment
// and combiner, texture-coordinate generation, scale and material colours.
// OpenGL enumerants are kept as their numeric values. Owned by its DShader.
#pragma once

class DTexture;

class DShaderLayer {
 public:
  enum {
    MIPMAP = 0x1,
    COMPRESSION = 0x4,
    ALPHA_TEST = 0x8,
    DEPTH_WRITE = 0x10,
    RESET_MARK = 0x40,
    NO_DEPTH_TEST = 0x80,
    ALPHA_TO_COVERAGE = 0x100,
    BLEND = 0x10000,
    MATERIAL_MARK = 0x20000
  };
  static constexpr int kResetFlags = MIPMAP | DEPTH_WRITE | RESET_MARK | MATERIAL_MARK;

  DShaderLayer();
  ~DShaderLayer();
  DShaderLayer(const DShaderLayer&) = delete;
  DShaderLayer& operator=(const DShaderLayer&) = delete;

  // Reset values; the texture is let go (deleted with its last reference).
  void Reset();
  // Stores the texture, which must carry a reference for the layer already.
  void SetTexture(DTexture* t);
  DTexture* GetTexture() const { return texture; }
  bool IsOpaque() const;

  int flags;
  int blendSrc;
  int blendDst;
  int depthFunc;
  int alphaFunc;
  float alphaRef;
  int texEnvMode;
  int combineFunc;
  int combineArg[3];
  int combineOperand[3];
  float layerScale;
  int texGen[4];  // s, t, r, q; 0 = none
  int shininess;
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emission[4];
  float reflect;
  int spare;
  float texScale[4];
  int magFilter;
  int minFilter;
  int wrap[4];
  float minLod;
  float maxLod;
  float lodBias;

 private:
  DTexture* texture = nullptr;
};
