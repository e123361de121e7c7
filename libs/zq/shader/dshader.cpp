/*
 * Holds the render state of a surface, orders surfaces for drawing and fetches layer images. The
 * state is filled from a model material here or by DShaderLoader, on top of the values Reset
 * gives. A texture handed to a layer brings its own reference, and GPU programs are held as refs
 * that go back to the manager on reset or destruction. SetSortOffset turns a layer class into the
 * sort key, which Compare looks at first. Loading tries the texture pool if it is in use, then
 * reads a DDS file or a bitmap whose pixels decide whether it has alpha.
 */
#include "zq/shader/dshader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/ddds.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/zqtextureload.h"

DShader::DShader() : name("<shader>") {
  // Reset can run here because the member initialisers have already set the program refs to 0 and
  // textureDefaults to null. It does not touch the name.
  Reset();
}

DShader::~DShader() {
  ReleasePrograms();
  delete textureDefaults;
  textureDefaults = nullptr;
  layerCount = 0;
}

void DShader::ReleasePrograms() {
  int* refs[3] = {&vertexProgram, &fragmentProgram, &geometryProgram};
  // The pointer is read straight from the global, because zqGetGPUShaderManager could create or
  // swap a manager just to release something. With the manager gone, the refs are only zeroed.
  DGPUShaderManager* manager = zqGetDGlobal()->gpuShaderManager;
  for (int* ref : refs) {
    if (*ref && manager) manager->Release(*ref);
    *ref = 0;
  }
}

void DShader::Reset() {
  ReleasePrograms();
  flags = 0;
  delete textureDefaults;
  textureDefaults = nullptr;
  // Every layer, so that no texture outlives a shorter refill.
  for (DShaderLayer& layer : layers)
    layer.Reset();
  layerCount = 0;
  sortOffset = 0;
  SetSortOffset(SORT_OPAQUE);
  group = zqGetDGlobal()->group;
  materialId = 0;
  fresnelBias = 0.15f;
  fresnelPower = 2.0f;
  fresnelScale = 0.85f;
  scale = 1.0f;
  flags = kResetFlags;
}

// Adds the global base once, at the time of the call: base 300 with a sortBase of 1000 gives 1300.
// A later change of sortBase leaves sortKey as it is.
int DShader::SetSortOffset(int base) {
  sortKey = base + zqGetDGlobal()->sortBase;
  return sortKey;
}

DTexture* DShader::GetFirstTexture() const {
  return layerCount > 0 ? layers[0].GetTexture() : nullptr;
}

void DShader::CreateFromMaterial(DMaterial* material) {
  DTexture* texture = material ? material->GetTexture(0) : nullptr;
  if (!texture) {
    qwarn("DShader:CreateFromMaterial(); need a texture");
    layerCount = 0;
    return;
  }
  DGlobal* g = zqGetDGlobal();
  name = texture->GetName();
  SetSortOffset(SORT_OPAQUE);
  layerCount = 1;
  DShaderLayer& l0 = layers[0];
  l0.flags |= DShaderLayer::DEPTH_WRITE | DShaderLayer::MATERIAL_MARK;
  bool blended = material->GetBlendMode() != DMaterial::BLEND_NONE;
  if (blended) {
    l0.flags |= DShaderLayer::BLEND;
    // Without depth writes, a see-through surface does not hide geometry behind it that is drawn
    // later.
    l0.flags &= ~DShaderLayer::DEPTH_WRITE;
    l0.blendSrc = GL_SRC_ALPHA;
    l0.blendDst = GL_ONE_MINUS_SRC_ALPHA;
  } else {
    l0.blendSrc = GL_ONE;
    l0.blendDst = GL_ZERO;
  }
  l0.texEnvMode = GL_MODULATE;
  // SetTexture takes over a reference, so one is added first. Otherwise the layer's release would
  // drop a reference that belongs to someone else.
  texture->Attach();
  l0.SetTexture(texture);
  for (int i = 0; i < 4; i++) {
    l0.ambient[i] = material->GetAmbient()[i];
    l0.diffuse[i] = material->GetDiffuse()[i];
    l0.specular[i] = material->GetSpecular()[i];
    l0.emission[i] = g->textureDefaults.emissionBias[i];
  }
  l0.shininess = static_cast<int>(material->GetShininess());
  if ((material->GetCreationFlags() & DMaterial::CREATE_ENVIRONMENT_MAP) && g->environmentMap) {
    DShaderLayer& l1 = layers[1];
    layerCount = 2;
    l1.flags |= DShaderLayer::BLEND | DShaderLayer::MATERIAL_MARK;
    l1.flags &= ~DShaderLayer::DEPTH_WRITE;
    l1.blendSrc = GL_SRC_ALPHA;
    l1.blendDst = GL_ONE_MINUS_SRC_ALPHA;
    l1.texEnvMode = GL_ADD;
    l1.texGen[0] = GL_SPHERE_MAP;
    l1.texGen[1] = GL_SPHERE_MAP;
    g->environmentMap->Attach();
    l1.SetTexture(g->environmentMap);
    for (int i = 0; i < 4; i++) {
      l1.ambient[i] = material->GetAmbient()[i];
      l1.diffuse[i] = material->GetDiffuse()[i];
      l1.specular[i] = material->GetSpecular()[i];
      l1.emission[i] = material->GetEmission()[i] + g->textureDefaults.emissionBias[i];
    }
    l1.shininess = static_cast<int>(material->GetShininess());
  }
  // Set again now that the blend mode is known: 600 for a blended surface, 300 otherwise, plus the
  // global base.
  SetSortOffset(blended ? SORT_BLEND : SORT_OPAQUE);
}

// Each rule compares one key of both shaders, so the result is antisymmetric
// and transitive; a missing layer-0 texture counts as texture name 0.
int DShader::Compare(const DShader& other) const {
  // Positive means this shader comes first. Keys are tried from the most to the least significant:
  // with sort keys 300 and 600, the shader with 300 returns 1 and the later rules are not looked
  // at.
  const DShader& a = *this;
  const DShader& b = other;
  if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey ? 1 : -1;
  if (a.group != b.group) return a.group < b.group ? 1 : -1;
  const DShaderLayer& la = a.layers[0];
  const DShaderLayer& lb = b.layers[0];
  bool opaqueA = la.IsOpaque(), opaqueB = lb.IsOpaque();
  if (opaqueA != opaqueB) return opaqueA ? 1 : -1;
  bool noDepthA = (la.flags & DShaderLayer::NO_DEPTH_TEST) != 0;
  bool noDepthB = (lb.flags & DShaderLayer::NO_DEPTH_TEST) != 0;
  if (noDepthA != noDepthB) return noDepthA ? 1 : -1;
  // The result of blending depends on drawing order, so translucent shaders tie here and are not
  // regrouped by depth writes or texture.
  if (!opaqueA) return 0;
  bool writesA = (la.flags & DShaderLayer::DEPTH_WRITE) != 0;
  bool writesB = (lb.flags & DShaderLayer::DEPTH_WRITE) != 0;
  if (writesA != writesB) return writesA ? 1 : -1;
  unsigned texA = la.GetTexture() ? la.GetTexture()->GetGLName() : 0;
  unsigned texB = lb.GetTexture() ? lb.GetTexture()->GetGLName() : 0;
  if (texA != texB) return texA < texB ? 1 : -1;
  return 0;
}

bool DShader::DrawsBefore(const DShader& a, const DShader& b) {
  // Tied shaders give false both ways, as std::sort requires of a comparison.
  return a.Compare(b) > 0;
}

namespace {

// Magnification has no mipmaps: a mipmap filter named for it applies its
// first half, so that OpenGL never sees an invalid magnification filter.
int MagFilterFor(int filter) {
  switch (filter) {
    case GL_NEAREST_MIPMAP_NEAREST:
    case GL_NEAREST_MIPMAP_LINEAR:
      return GL_NEAREST;
    case GL_LINEAR_MIPMAP_NEAREST:
    case GL_LINEAR_MIPMAP_LINEAR:
      return GL_LINEAR;
    default:
      return filter;
  }
}

// Pure magenta becomes transparent; true when any pixel did.
bool KeyOutMagenta(QBitMap* bitmap) {
  bool any = false;
  std::uint8_t* p = bitmap->GetBuffer();
  long n = static_cast<long>(bitmap->GetWidth()) * bitmap->GetHeight();
  // Steps four bytes a pixel, so the bitmap must be 32 bits deep. A bitmap with no buffer skips
  // the loop and gives false.
  for (long i = 0; p && i < n; i++, p += 4) {
    if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
      p[3] = 0;
      any = true;
    }
  }
  return any;
}

bool HasTranslucentPixel(const QBitMap* bitmap) {
  const std::uint8_t* p = bitmap->GetBuffer();
  long n = static_cast<long>(bitmap->GetWidth()) * bitmap->GetHeight();
  for (long i = 0; p && i < n; i++, p += 4) {
    if (p[3] < 255) return true;
  }
  return false;
}

}  // namespace

DTexture* DShader::LoadLayerTexture(DShaderLayer* layer, const char* fileName, const char* prefix) {
  if (!layer || !fileName) return nullptr;
  DGlobal* g = zqGetDGlobal();
  qstring path;
  if (!g->searchPath.FindFile(fileName, &path)) {
    path = prefix ? prefix : "";
    path += fileName;
  }
  bool pooled = (g->flags & DGlobal::USE_TEXTURE_POOL) && g->texturePool;
  if (pooled) {
    if (DTexture* t = g->texturePool->Find(path.cstr())) {
      // This reference is for the layer. A hit keeps the filters and format chosen when the
      // texture was first loaded, whatever this layer asks for.
      t->Attach();
      t->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT);
      return t;
    }
  }
  qstring upper(path);
  upper.ToUpper();
  DTexture* texture = nullptr;
  if (upper.Contains(".DDS")) {
    DDDS dds;
    if (dds.Load(path.cstr())) {
      texture = dds.CreateTexture();
      texture->SetMinFilter(layer->minFilter);
      texture->SetMagFilter(MagFilterFor(layer->magFilter));
    } else {
      qwarn("Image '%s' loading failed (not found?) for shader %s", fileName, name.cstr());
      QBitMap* stub = DMakeStubImage(0);
      texture = new DBitMapTexture(stub);
      delete stub;
    }
  } else {
    bool loaded = false;
    QBitMap* bitmap = zqLoadTextureMap(path.cstr(), &loaded);
    if (!loaded) qwarn("Image '%s' not found for shader %s", fileName, name.cstr());
    // Files named .bmp mark holes with magenta; other images are judged by the alpha they carry.
    // The name is tested as written, so "road.Bmp" takes the second route.
    bool transparent = (std::strstr(fileName, ".bmp") || std::strstr(fileName, ".BMP"))
                           ? KeyOutMagenta(bitmap)
                           : HasTranslucentPixel(bitmap);
    DBitMapTexture* t = new DBitMapTexture();
    qstring textureName(name);
    textureName += ":";
    textureName += path;
    t->SetName(textureName.cstr());
    t->EnableMipmap((layer->flags & DShaderLayer::MIPMAP) != 0);
    t->SetMinFilter(layer->minFilter);
    t->SetMagFilter(MagFilterFor(layer->magFilter));
    if (layer->flags & DShaderLayer::COMPRESSION)
      t->EnableCompression();
    else
      t->DisableCompression();
    // Without transparent pixels the alpha channel carries nothing, so RGB storage is requested
    // before the bitmap is handed over.
    if (!transparent) t->SetInternalFormat(GL_RGB);
    t->SetBitMap(bitmap);
    delete bitmap;
    t->SetHasAlpha(transparent);
    texture = t;
  }
  texture->SetName(QGetFileName(fileName));
  texture->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT);
  // Stored under the same path that Find looked up above, so the next layer naming this image
  // shares the texture.
  if (pooled) g->texturePool->Add(path.cstr(), texture);
  return texture;
}
