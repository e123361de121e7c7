// DMaterial: how a burst of a mesh looks: OpenGL material colours, a blend
// mode, up to 10 texture layers, extra rendering layers (the environment map),
// nested sub-materials and, when a shader file provides one, the shader that
// replaces all this at render time. Owned by its model (or its parent
// material); holds one reference on each texture. Main (GL) thread.
#pragma once

#include "naxo/core/qcolor.h"
#include "naxo/core/qstring.h"

class DDOFReader;
class DDOFWriter;
class DGeode;
class DMaterialLayer;
class DShader;
class DTexture;
class QFile;

class DMaterial {
 public:
  static constexpr int kMaxTextures = 10;
  static constexpr int kMaxLayers = 10;  // pass 0 plus 9 extra layers
  static constexpr int kMaxSubMaterials = 350;
  enum {
    FLAG_KEEP_TEXTURE_ENABLE = 0x01,  // leave the 2D-texture enable alone
    FLAG_NO_COLORS = 0x02,            // do not set the OpenGL material colours
    FLAG_NO_BLENDING = 0x04,          // do not touch blending
    FLAG_FLAT_COLOR = 0x08,           // flat colour, untextured, no vertex colours
    FLAG_BLENDED = 0x10,              // drawn in the blended pass, no depth writes
  };
  enum { CREATE_ENVIRONMENT_MAP = 0x1 };
  enum { BLEND_NONE = 0, BLEND_ALPHA = 1 };

  DMaterial();
  ~DMaterial();
  DMaterial(const DMaterial&) = delete;
  DMaterial& operator=(const DMaterial&) = delete;

  void SetAmbient(float r, float g, float b, float a);
  void SetDiffuse(float r, float g, float b, float a);
  void SetSpecular(float r, float g, float b, float a);
  void SetEmission(float r, float g, float b, float a);
  void SetShininess(float s) { shininess = s; }
  void SetTransparency(float t) { transparency = t; }
  void SetBlendMode(int mode) { blendMode = mode; }
  void SetCreationFlags(int f) { creationFlags = f; }
  void SetFlatColor(const QColor& c) { flatColor = c; }
  void SetUVW(int i, float v) {
    if (i >= 0 && i < 7) uvw[i] = v;
  }
  void SetFlags(int mask) { flags |= mask; }
  void ClearFlags(int mask) { flags &= ~mask; }
  void SetBlended() { flags |= FLAG_BLENDED; }
  void ClearBlended() { flags &= ~FLAG_BLENDED; }
  void SetName(const char* text) { name = text ? text : ""; }
  void SetClassName(const char* text) { className = text ? text : ""; }
  void SetShader(DShader* s) { shader = s; }

  const qstring& GetName() const { return name; }
  const qstring& GetClassName() const { return className; }
  int GetFlags() const { return flags; }
  bool IsBlended() const { return (flags & FLAG_BLENDED) != 0; }
  int GetCreationFlags() const { return creationFlags; }
  const QColor& GetFlatColor() const { return flatColor; }
  const float* GetAmbient() const { return ambient; }
  const float* GetDiffuse() const { return diffuse; }
  const float* GetSpecular() const { return specular; }
  const float* GetEmission() const { return emission; }
  float GetShininess() const { return shininess; }
  float GetTransparency() const { return transparency; }
  int GetBlendMode() const { return blendMode; }
  float GetUVW(int i) const { return i >= 0 && i < 7 ? uvw[i] : 0.0f; }
  DShader* GetShader() const { return shader; }

  // Null when i is not below the texture count.
  DTexture* GetTexture(int i) const;
  // Stores without reference counting.
  void SetTexture(int i, DTexture* texture);
  int GetTextureCount() const { return textureCount; }
  bool IsTextureCreatedHere(int i) const { return i >= 0 && i < textureCount && createdHere[i]; }
  // The name a layer is written under: the name read from the file for that
  // layer, else the layer texture's name. Layers are counted up to the
  // larger of the texture count and the names kept from the file.
  int GetTextureNameCount() const;
  const char* GetTextureName(int i) const;

  // Appends an extra layer (owned from then on); false when 9 are there, and
  // the caller keeps the layer.
  bool AddLayer(DMaterialLayer* layer);
  DMaterialLayer* GetLayer(int pass) const;
  int GetPassCount() const { return passCount; }

  int GetSubMaterialCount() const { return subMaterialCount; }
  DMaterial* GetSubMaterial(int i) const;
  // Appends an owned sub-material; false when the table is full.
  bool AddSubMaterial(DMaterial* m);

  // Adds a texture layer from an image file; false when 10 are there.
  bool LoadImage(const char* path, void* unused, DGeode* model);
  // Adds a generated 2 x 2 red texture layer; false when 10 are there.
  bool AddStubTexture();
  // Appends a texture the material then owns; false when the table is full.
  bool AddTexture(DTexture* texture);

  bool ImportDOF(QFile* file, DGeode* model);
  bool ImportDOF(DDOFReader& reader, DGeode* model);
  bool ExportDOF(QFile* file) const;
  bool ExportDOF(DDOFWriter& writer) const;

  // OpenGL state for pass p; false: skip the pass.
  bool PrepareToPaint(int pass);
  void UnprepareLayer(int pass);

  // Writes a starter shader-file entry for this material; false when it has
  // no texture to name.
  bool WriteShader(QFile* file) const;

  // Letters and digits kept, space and '_' become '_', cut at the first '.',
  // the rest dropped, lower case. A per-thread buffer the next call reuses.
  static const char* MakeName(const char* text);
  // The name under which a shader file holds the shader of a material:
  // "skin%d/" + the model path with its file part replaced by the material
  // name, cut at its last '.', lower case.
  static void MakeShaderKey(const char* modelPath, const char* materialName, int skin,
                            qstring* out);

 private:
  void LookUpShader(const char* modelPath);
  void LoadTextureName(const char* textureName, DGeode* model);
  void FinishImport(DGeode* model, const char* fileName);
  void DeleteSubMaterials();
  bool HasEnvironmentLayer() const;

  qstring name;
  qstring className;
  int flags = 0;
  int creationFlags = 0;
  QColor flatColor;
  float ambient[4] = {0.2f, 0.2f, 0.2f, 0.2f};
  float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float shininess = 0.0f;
  float transparency = 0.0f;
  int blendMode = BLEND_NONE;
  DTexture* textures[kMaxTextures] = {};
  bool createdHere[kMaxTextures] = {};
  int textureCount = 0;
  // The texture names the file gave, kept also when a shader made the
  // material skip loading them, so that a save writes them back.
  qstring textureNames[kMaxTextures];
  int textureNameCount = 0;
  float uvw[7] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  DMaterialLayer* layers[kMaxLayers] = {};
  int passCount = 1;
  DMaterial* subMaterials[kMaxSubMaterials] = {};
  int subMaterialCount = 0;
  DShader* shader = nullptr;
};
