/*
 * Builds a material from a DOF chunk stream or by direct calls, writes it back, and sets OpenGL
 * state to draw it pass by pass. Import fills in colours, names and textures as their chunks
 * arrive, recurses for sub-materials, and finishes by resolving the name and adding an environment
 * layer if the flags ask for one. The header chunk has to come before the texture list, because
 * the shader found from the name decides whether images are loaded. In painting, pass 0 is the
 * material itself and higher passes are its layers; UnprepareLayer undoes state that
 * PrepareToPaint left behind. The texture pool, environment map, world and skin come from the
 * shared DGlobal.
 */
#include "zq/model/dmaterial.h"

#include "zq/texture/zqshaderhooks.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "zq/model/ddofreader.h"
#include "zq/model/ddofwriter.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmateriallayer.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/zqtextureload.h"

namespace {

constexpr int kNameBufferSize = 32768;
constexpr float kEnvironmentBlend = 0.4f;

// Both warnings are given once per process.
bool alphaWarningGiven = false;
bool envMapWarningGiven = false;

// Decides whether the environment can be added on a second texture unit during pass 0.
// PrepareToPaint and UnprepareLayer both ask this, so they must get the same answer within one
// pass. Without a current context the answer is false.
bool SingleUnitEnvironmentPossible() {
  QGLContext* ctx = QCurrentGLContext();
  return ctx && ctx->HasExtension(QGLEXT_MULTITEXTURE) && ctx->HasExtension(QGLEXT_ENV_ADD) &&
         qglActiveTextureARB != nullptr;
}

void RepeatWraps(DTexture* t) {
  t->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT);
}

// Changes the texture unit that is active at the time, so the caller has to select the unit first.
void SphereMapGeneration() {
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
}

}  // namespace

// ---------------------------------------------------------------- layer

bool DMaterialLayer::Prepare() {
  if (texture) texture->Select();
  if (type == TYPE_SPHERE_ENVIRONMENT) SphereMapGeneration();
  QGLContext* ctx = QCurrentGLContext();
  // With a constant blend colour the result is f * layer + (1 - f) * what is already drawn. For
  // the environment layer f is 0.4, so 60% of the earlier pass shows through. The function pointer
  // is tested as well as the extension, because it is called through that pointer.
  if (ctx && ctx->HasExtension(QGLEXT_BLEND_COLOR) && qglBlendColor) {
    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
    qglBlendColor(blendFactor, blendFactor, blendFactor, blendFactor);
    glEnable(GL_BLEND);
    if (ctx->HasExtension(QGLEXT_ENV_ADD)) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  }
  return true;
}

// ---------------------------------------------------------------- material

DMaterial::DMaterial() : flatColor(0, 0, 0, 255) {}

// Gives back one reference per texture slot, and deletes the sub-materials and layers, which the
// material owns. Layers start at 1 because slot 0 stands for the material's own pass.
DMaterial::~DMaterial() {
  DeleteSubMaterials();
  for (int i = 0; i < textureCount; i++)
    ZQ_DETACH_TEXTURE(textures[i]);
  textureCount = 0;
  for (int i = 1; i < passCount; i++) {
    delete layers[i];
    layers[i] = nullptr;
  }
}

// Each deleted sub-material deletes its own children through its destructor, so the whole tree
// goes. The count returns to 0, which lets import fill the array again.
void DMaterial::DeleteSubMaterials() {
  for (int i = 0; i < subMaterialCount; i++) {
    delete subMaterials[i];
    subMaterials[i] = nullptr;
  }
  subMaterialCount = 0;
}

void DMaterial::SetAmbient(float r, float g, float b, float a) {
  ambient[0] = r, ambient[1] = g, ambient[2] = b, ambient[3] = a;
}
void DMaterial::SetDiffuse(float r, float g, float b, float a) {
  diffuse[0] = r, diffuse[1] = g, diffuse[2] = b, diffuse[3] = a;
}
void DMaterial::SetSpecular(float r, float g, float b, float a) {
  specular[0] = r, specular[1] = g, specular[2] = b, specular[3] = a;
}
void DMaterial::SetEmission(float r, float g, float b, float a) {
  emission[0] = r, emission[1] = g, emission[2] = b, emission[3] = a;
}

DTexture* DMaterial::GetTexture(int i) const {
  return i >= 0 && i < textureCount ? textures[i] : nullptr;
}

// Changes the pointer alone: textureCount and the reference counts stay as they are. A slot at or
// past textureCount is therefore still not returned by GetTexture.
void DMaterial::SetTexture(int i, DTexture* texture) {
  if (i >= 0 && i < kMaxTextures) textures[i] = texture;
}

// The two counts differ when a shader was found: import then keeps the names but loads no images.
// With 2 names and 0 textures the result is 2, so export still writes both names.
int DMaterial::GetTextureNameCount() const {
  return textureCount > textureNameCount ? textureCount : textureNameCount;
}

// The name read from the file wins over the texture's own name; the latter serves textures added
// without a name, such as the stub. The result is never null.
const char* DMaterial::GetTextureName(int i) const {
  if (i < 0 || i >= GetTextureNameCount()) return "";
  if (i < textureNameCount && textureNames[i].IsNotEmpty()) return textureNames[i].cstr();
  if (i < textureCount && textures[i]) return textures[i]->GetName();
  return "";
}

// On true the material owns the layer and deletes it in the destructor. On false the caller still
// owns it, as FinishImport shows.
bool DMaterial::AddLayer(DMaterialLayer* layer) {
  if (passCount > 9) {
    qwarn("DMaterial::AddLayer(); max (%d) reached", passCount);
    return false;
  }
  layers[passCount++] = layer;
  return true;
}

DMaterialLayer* DMaterial::GetLayer(int pass) const {
  return pass >= 1 && pass < passCount ? layers[pass] : nullptr;
}

DMaterial* DMaterial::GetSubMaterial(int i) const {
  return i >= 0 && i < subMaterialCount ? subMaterials[i] : nullptr;
}

// Takes ownership on true; on false the sub-material stays with the caller.
bool DMaterial::AddSubMaterial(DMaterial* m) {
  if (subMaterialCount >= kMaxSubMaterials) {
    qwarn("DMaterial::AddSubMaterial(); max (%d) reached", kMaxSubMaterials);
    return false;
  }
  subMaterials[subMaterialCount++] = m;
  return true;
}

// True only for exactly one extra layer, since passCount includes pass 0. A material with two or
// more layers draws its environment as an ordinary pass instead of on the second unit.
bool DMaterial::HasEnvironmentLayer() const {
  return passCount == 2 && layers[1] && layers[1]->type == DMaterialLayer::TYPE_SPHERE_ENVIRONMENT;
}

// ---------------------------------------------------------------- names

const char* DMaterial::MakeName(const char* text) {
  // The result lives in a buffer of the calling thread and is overwritten by the next call there,
  // so copy it before calling again. Letters and digits are lowercased, spaces become underscores,
  // other characters are dropped, and the first dot ends the name: "Wood-Floor 01.TGA" gives
  // "woodfloor_01". Null gives an empty name.
  thread_local char buffer[kNameBufferSize];
  int n = 0;
  for (const char* s = text ? text : ""; *s && *s != '.' && n < kNameBufferSize - 1; s++) {
    const unsigned char c = static_cast<unsigned char>(*s);
    // Bytes of 128 and up are ruled out before isalnum, so the current locale cannot let them into
    // a name.
    if (c < 128 && std::isalnum(c))
      buffer[n++] = static_cast<char>(std::tolower(c));
    else if (c == ' ' || c == '_')
      buffer[n++] = '_';
  }
  buffer[n] = 0;
  return buffer;
}

void DMaterial::MakeShaderKey(const char* modelPath, const char* materialName, int skin,
                              qstring* out) {
  // The key is the skin, the model's folder and the material name without its extension, in lower
  // case. Skin 2, "Data/Cars/Body.dof" and "Wheel.TGA" give "skin2/data/cars/wheel". A model path
  // without a slash adds no folder.
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "skin%d/", skin);
  std::string key = prefix;
  std::string path = modelPath ? modelPath : "";
  const size_t slash = path.find_last_of("/\\");
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  key += path;
  const size_t fileStart = key.size();
  key += materialName ? materialName : "";
  const size_t dot = key.find_last_of('.');
  // Only a dot after the folder part counts as the start of an extension. Without this test, the
  // folder "cars.old/" with the material "wheel" would be cut to "cars".
  if (dot != std::string::npos && dot >= fileStart) key.resize(dot);
  for (char& c : key)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  *out = key.c_str();
}

// Without a loaded world the shader member is left as it was. With one, the lookup result replaces
// it, and import goes on to load images only if that is null.
void DMaterial::LookUpShader(const char* modelPath) {
  DGlobal* global = zqGetDGlobal();
  if (!global->GetWorld()) return;
  qstring key;
  MakeShaderKey(modelPath, name.cstr(), global->skin, &key);
  shader = zqFindWorldShader(global->GetWorld(), key.cstr());
}

// ---------------------------------------------------------------- textures

bool DMaterial::LoadImage(const char* pathArg, void* /*unused*/, DGeode* model) {
  qstring path(pathArg ? pathArg : "");
  // Lower case is applied before the pool key is made, so spellings that differ only in case share
  // one pooled texture.
  path.ToLower();
  // The limit is tested before anything is looked up or created, so a full material is left
  // unchanged.
  if (textureCount >= kMaxTextures) return false;
  const char* fileName = QGetFileName(path.cstr());
  // The first texture names a material that has no name yet; a name from the header is kept.
  if (textureCount == 0 && name.IsEmpty()) name = fileName;

  DGlobal* global = zqGetDGlobal();
  // A texture that is not on disk comes from the archive of the model's
  // folder. It is pooled under the folder's name for it, so that two
  // folders whose archives hold members of one name do not share a picture.
  QArchive* archive = model ? model->GetArchive() : nullptr;
  // With the prefix "cars" and the path "images/a.bmp", the key is "cars/images/a.bmp" when the
  // file is not on the search path, and plain "images/a.bmp" when it is.
  qstring poolKey = path;
  if (archive && model->GetArchivePrefix().IsNotEmpty() &&
      !QFileExists(global->searchPath.FindFile(path.cstr()))) {
    poolKey = model->GetArchivePrefix();
    poolKey += "/";
    poolKey += path;
  }
  if (global->texturePool) {
    if (DTexture* pooled = global->texturePool->Find(poolKey.cstr())) {
      // The attach pairs with the detach in the destructor or in a later texture list. Without it,
      // destroying this material would release a reference that belongs to another holder.
      pooled->Attach();
      textures[textureCount] = pooled;
      createdHere[textureCount] = false;
      RepeatWraps(pooled);
      textureCount++;
      // The magenta scan below is not repeated for a pooled texture, so blending is decided from
      // the alpha flag stored when it was first loaded.
      if (pooled->HasAlpha()) SetBlended();
      return true;
    }
  }

  bool loaded = false;
  std::unique_ptr<QBitMap> bitmap(zqLoadTextureMap(path.cstr(), &loaded, archive));
  // A failed load only warns. A texture is still made and takes a slot, so the textures after it
  // keep their positions.
  if (!loaded)
    qwarn("Material '%s' of geode '%s' failed to load image '%s'", name.cstr(),
          model ? model->GetName() : "<no_geode>", path.cstr());
  bool transparent = false;
  // Only bitmaps use magenta as the transparent colour. A single converted pixel is enough to make
  // the whole material blended.
  if (bitmap && (path.Contains(".bmp") || path.Contains(".BMP")))
    transparent = bitmap->MagentaToAlpha() > 0;

  auto* texture = new DBitMapTexture(bitmap.get());
  texture->SetName(fileName);
  RepeatWraps(texture);
  if (transparent) {
    texture->SetHasAlpha(true);
    SetBlended();
  }
  textures[textureCount] = texture;
  createdHere[textureCount] = true;
  // The lookup above needs only a pool, but adding also needs the flag; without it the texture
  // stays with this material.
  if ((global->flags & DGlobal::USE_TEXTURE_POOL) && global->texturePool)
    global->texturePool->Add(poolKey.cstr(), texture);
  textureCount++;
  return true;
}

bool DMaterial::AddStubTexture() {
  if (textureCount >= kMaxTextures) return false;
  QBitMap bitmap(32, 2, 2);
  if (bitmap.GetBuffer()) {
    // Only the diagonal pixels (0,0) and (1,1) are written.
    for (int xy = 0; xy < 2; xy++) {
      std::uint8_t* p = bitmap.GetPixelAddress(xy, xy);
      if (!p) continue;
      p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
    }
  }
  auto* texture = new DBitMapTexture(&bitmap);
  texture->SetName("q_generated");
  RepeatWraps(texture);
  textures[textureCount] = texture;
  createdHere[textureCount] = true;
  ClearBlended();
  textureCount++;
  return true;
}

// Does not attach, yet the destructor detaches: the caller's reference passes to the material on
// true. On false it remains with the caller.
bool DMaterial::AddTexture(DTexture* texture) {
  if (!texture || textureCount >= kMaxTextures) return false;
  textures[textureCount] = texture;
  createdHere[textureCount] = true;
  textureCount++;
  return true;
}

// With a model, the search path is tried first and the model resolves what is not found there.
// Without one, "wood.bmp" becomes "images/wood.bmp".
void DMaterial::LoadTextureName(const char* textureName, DGeode* model) {
  qstring path;
  if (model) {
    if (!zqGetDGlobal()->searchPath.FindFile(textureName, &path))
      model->ResolveTexturePath(textureName, &path);
  } else {
    path = "images/";
    path += textureName;
  }
  LoadImage(path.cstr(), nullptr, model);
}

// ---------------------------------------------------------------- DOF

bool DMaterial::ImportDOF(QFile* file, DGeode* model) {
  DDOFReader reader(file);
  return ImportDOF(reader, model);
}

bool DMaterial::ImportDOF(DDOFReader& r, DGeode* model) {
  // Counts nesting for as long as this call runs. The destructor lowers the count on each way out,
  // so siblings do not add up, while a file of endlessly nested sub-materials is stopped before it
  // exhausts the stack.
  struct Depth {
    explicit Depth(DDOFReader& reader) : r(reader) { r.materialDepth++; }
    ~Depth() { r.materialDepth--; }
    DDOFReader& r;
  } depth(r);
  if (r.materialDepth > DDOFReader::kMaxMaterialDepth) {
    r.SetDamaged("sub-materials nested too deep");
    return false;
  }
  const char* fileName = r.GetFileName();
  char id[4];
  std::int32_t length = 0;
  if (!r.ReadId(id) || !r.ReadInt(&length)) {
    r.SetDamaged("material cut off");
    return false;
  }
  // Cleared because FinishImport acts on these flags even when the file has no MCFL chunk.
  creationFlags = 0;
  for (;;) {
    if (!r.ReadId(id)) {
      r.SetDamaged("material ends before MEND");
      break;
    }
    if (DDOFReader::IdIs(id, "MEND")) break;
    // The known chunks below are read by their fixed layout and do not use this length; only
    // unknown chunks are skipped by it. A new chunk type must consume exactly its own data, or the
    // next id is read from the wrong place.
    if (!r.ReadInt(&length)) break;
    if (DDOFReader::IdIs(id, "MCOL")) {
      float v[17];
      if (!r.ReadFloats(v, 17)) break;
      SetAmbient(v[0], v[1], v[2], v[3]);
      SetDiffuse(v[4], v[5], v[6], v[7]);
      SetSpecular(v[8], v[9], v[10], v[11]);
      SetEmission(v[12], v[13], v[14], v[15]);
      shininess = v[16];
      // One zero alpha resets all four to 1. Alphas of 1, 0.5, 1 and 0 become 1, 1, 1 and 1, so
      // the 0.5 is lost too.
      if (ambient[3] == 0 || diffuse[3] == 0 || specular[3] == 0 || emission[3] == 0) {
        ambient[3] = diffuse[3] = specular[3] = emission[3] = 1.0f;
        if (!alphaWarningGiven) {
          alphaWarningGiven = true;
          qwarn("DOF '%s' contains alpha=0 for certain colors, which may make objects transparent!",
                fileName);
          qwarn("This warning will only be issued once.");
        }
      }
    } else if (DDOFReader::IdIs(id, "MHDR")) {
      qstring text;
      if (!r.ReadString(&text)) break;
      if (!r.ReadString(&className)) break;
      // The name has to be set before the shader lookup, which builds its key from it.
      name = MakeName(text.cstr());
      LookUpShader(fileName);
    } else if (DDOFReader::IdIs(id, "MTRA")) {
      if (!r.ReadFloat(&transparency) || !r.ReadInt(&blendMode)) break;
      if (blendMode != BLEND_NONE) SetBlended();
    } else if (DDOFReader::IdIs(id, "MCFL")) {
      if (!r.ReadInt(&creationFlags)) break;
    } else if (DDOFReader::IdIs(id, "MUVW")) {
      if (!r.ReadFloats(uvw, 7)) break;
    } else if (DDOFReader::IdIs(id, "MTEX")) {
      std::int32_t t = 0;
      if (!r.ReadCount(&t, 2, "texture name")) break;
      // A further texture list replaces the earlier one, so the old references are given back
      // before the counts are reset.
      for (int i = 0; i < textureCount; i++)
        ZQ_DETACH_TEXTURE(textures[i]);
      textureCount = 0;
      textureNameCount = 0;
      for (int i = 0; i < t; i++) {
        qstring texName;
        if (!r.ReadString(&texName)) break;
        texName.ToLower();
        // Names past the tenth layer are read and dropped.
        if (textureNameCount >= kMaxTextures) continue;
        textureNames[textureNameCount++] = texName;
        // With a shader the images are not needed, but the names are kept so that export can write
        // them back.
        if (!shader) LoadTextureName(texName.cstr(), model);
      }
      // The break inside the loop leaves only that loop; this test carries the failure out of the
      // chunk loop.
      if (r.IsDamaged()) break;
    } else if (DDOFReader::IdIs(id, "MSUB")) {
      std::int32_t s = 0;
      if (!r.ReadCount(&s, 12, "sub-material")) break;
      DeleteSubMaterials();
      if (s > kMaxSubMaterials) {
        qwarn("Material '%s' in '%s' has %d sub-materials but max=%d; the rest are skipped",
              name.cstr(), fileName, s, kMaxSubMaterials);
        // Only this many are read here. The surplus ones come up in the chunk loop as unknown ids
        // and are skipped by their length.
        s = kMaxSubMaterials;
      }
      for (int i = 0; i < s; i++) {
        auto* sub = new DMaterial();
        subMaterials[i] = sub;
        // The count is raised before the import, so a sub-material that fails halfway is still
        // owned and gets deleted.
        subMaterialCount = i + 1;
        if (!sub->ImportDOF(r, model)) break;
      }
      if (r.IsDamaged()) break;
    } else {
      char text[5];
      DDOFReader::IdText(id, text);
      qdbg("Unknown chunk '%s'\n", text);
      if (!r.Skip(length)) break;
    }
  }
  // Runs for a damaged material too, once its opening id and length were read, so partly read
  // materials are also finished.
  FinishImport(model, fileName);
  return !r.IsDamaged();
}

void DMaterial::FinishImport(DGeode* model, const char* fileName) {
  if (!shader) {
    const char* defaultName =
        textureCount > 0 && textures[0] ? textures[0]->GetName() : "<no texture>";
    qwarn("No shader found for material '%s' in '%s' (default '%s')\n", name.cstr(), fileName,
          defaultName);
    // A material without a first texture that only groups others gets this fixed name in place of
    // the one from the file.
    if ((textureCount == 0 || !textures[0]) && subMaterialCount > 0) name = "multisub";
  }
  if (creationFlags & CREATE_ENVIRONMENT_MAP) {
    DGlobal* global = zqGetDGlobal();
    if (global->environmentMap) {
      auto* layer = new DMaterialLayer(global->environmentMap,
                                       DMaterialLayer::TYPE_SPHERE_ENVIRONMENT, kEnvironmentBlend);
      // AddLayer refuses when the table is full, and the layer then has no owner but this
      // function.
      if (!AddLayer(layer)) delete layer;
    } else if (!envMapWarningGiven) {
      envMapWarningGiven = true;
      qwarn("DMaterial:ImportDOF(%s); can't create envmap; lacking default",
            model ? model->GetName() : "<no_geode>");
    }
  }
}

bool DMaterial::ExportDOF(QFile* file) const {
  DDOFWriter writer(file);
  return ExportDOF(writer);
}

bool DMaterial::ExportDOF(DDOFWriter& w) const {
  // The chunk stays open until the end, so its length covers the nested sub-materials and MEND.
  // The header goes out before MTEX because import needs the shader lookup done by then.
  const int mat = w.BeginChunk("MAT0");
  const int hdr = w.BeginChunk("MHDR");
  w.WriteString(name);
  w.WriteString(className);
  w.EndChunk(hdr);

  w.WriteId("MCOL");
  // The length counts bytes: four colours of 4 floats plus the shininess are 17 floats, 17 * 4 =
  // 68. The fixed lengths below are made the same way, and must change with the fields.
  w.WriteInt(68);
  w.WriteFloats(ambient, 4);
  w.WriteFloats(diffuse, 4);
  w.WriteFloats(specular, 4);
  w.WriteFloats(emission, 4);
  w.WriteFloat(shininess);

  w.WriteId("MUVW");
  w.WriteInt(28);
  w.WriteFloats(uvw, 7);

  w.WriteId("MTRA");
  w.WriteInt(8);
  w.WriteFloat(transparency);
  w.WriteInt(blendMode);

  w.WriteId("MCFL");
  w.WriteInt(4);
  w.WriteInt(creationFlags);

  const int tex = w.BeginChunk("MTEX");
  const int names = GetTextureNameCount();
  w.WriteInt(names);
  for (int i = 0; i < names; i++)
    w.WriteString(GetTextureName(i));
  w.EndChunk(tex);

  const int sub = w.BeginChunk("MSUB");
  w.WriteInt(subMaterialCount);
  for (int i = 0; i < subMaterialCount; i++)
    subMaterials[i]->ExportDOF(w);
  w.EndChunk(sub);

  w.WriteId("MEND");
  w.EndChunk(mat);
  return w.IsOK();
}

// ---------------------------------------------------------------- painting

bool DMaterial::PrepareToPaint(int pass) {
  if (flags & FLAG_FLAT_COLOR) {
    // The colour is set once, in the first pass; later passes leave the state alone but still
    // report true. Bytes are scaled to 0..1, so 255 gives 1.0 and 51 gives 0.2.
    if (pass <= 0) {
      const unsigned rgba = flatColor.GetRGBA();
      const float c[4] = {static_cast<float>((rgba >> 24) & 255) / 255.0f,
                          static_cast<float>((rgba >> 16) & 255) / 255.0f,
                          static_cast<float>((rgba >> 8) & 255) / 255.0f,
                          static_cast<float>(rgba & 255) / 255.0f};
      glDisable(GL_TEXTURE_2D);
      glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
    }
    return true;
  }
  DGlobal* global = zqGetDGlobal();
  if (HasEnvironmentLayer() && global->environmentMap && SingleUnitEnvironmentPossible()) {
    // Pass 0 has already drawn the environment on the second unit, so a pass of its own would add
    // it twice.
    if (pass > 0) return false;
    qglActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    global->environmentMap->Select();
    SphereMapGeneration();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, IsBlended() ? GL_DECAL : GL_ADD);
    glDisable(GL_BLEND);
    glMatrixMode(GL_TEXTURE);
    // The texture matrix belongs to the active unit, so only the environment is shifted. Loading
    // the identity first keeps the shift from growing with each call.
    glLoadIdentity();
    glTranslatef(0.5f, 0.0f, 0.5f);
    glMatrixMode(GL_MODELVIEW);
    // The code below sets up the base texture and expects unit 0 to be active.
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  if (pass > 0) {
    DMaterialLayer* layer = GetLayer(pass);
    return layer ? layer->Prepare() : false;
  }
  if (textureCount > 0) {
    if (textures[0]) textures[0]->Select();
    // With this flag the caller controls whether texturing is on, in both branches.
    if (!(flags & FLAG_KEEP_TEXTURE_ENABLE)) glEnable(GL_TEXTURE_2D);
  } else if (!(flags & FLAG_KEEP_TEXTURE_ENABLE)) {
    glDisable(GL_TEXTURE_2D);
  }
  if (!(flags & FLAG_NO_COLORS)) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
  }
  if (!(flags & FLAG_NO_BLENDING)) {
    if (blendMode == BLEND_NONE) {
      glDisable(GL_BLEND);
    } else if (blendMode == BLEND_ALPHA) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glEnable(GL_BLEND);
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      // The texture's colour is used in place of the lit one. UnprepareLayer sets GL_MODULATE
      // again, so the next material is lit normally.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      // Depth writes are off so that a see-through surface does not hide what is drawn behind it
      // later.
      glDepthMask(GL_FALSE);
    } else {
      qwarn("DMaterial:PrepareToPaint; unsupported blend mode %d", blendMode);
      glDisable(GL_BLEND);
    }
  }
  return true;
}

void DMaterial::UnprepareLayer(int pass) {
  if (HasEnvironmentLayer()) {
    if (pass > 0) {
      // The environment drawn as a pass of its own: its sphere-map
      // generation must not leak into the next burst's first pass.
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      return;
    }
    // Only the second unit's texturing is switched off, then unit 0 is made active again for the
    // calls below and for the next material.
    if (SingleUnitEnvironmentPossible()) {
      qglActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
      qglActiveTextureARB(GL_TEXTURE0_ARB);
    }
  }
  if (textureCount > 0) {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
  }
  if (blendMode == BLEND_ALPHA) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// ---------------------------------------------------------------- shader entry

bool DMaterial::WriteShader(QFile* file) const {
  // False means that no usable entry was written. Without a texture the file still gets a line
  // starting with ";shader_" that records the material's name.
  if (!file) return false;
  // A material with a shader names the shader's first-layer texture.
  DTexture* t = shader ? zqShaderFirstTexture(shader) : (textureCount > 0 ? textures[0] : nullptr);
  if (!t) {
    const std::string line = ";shader_" + std::string(name.cstr()) + " (has no texture)\n";
    file->Write(line.c_str());
    return false;
  }
  // The texture's alpha flag decides the variant, not the material's blend mode. A material
  // "glass" whose texture has alpha starts with "shader_glass~vf_standard_transparent"; without
  // alpha the suffix is "~vf_standard".
  const bool transparent = t->HasAlpha();
  std::string text = "shader_" + std::string(name.cstr()) +
                     (transparent ? "~vf_standard_transparent" : "~vf_standard") + "\n";
  text += "{\n  layer0\n  {\n    map=";
  text += t->GetName();
  text += "\n";
  if (transparent) {
    text +=
        "    ; Map has transparency so enable blending\n"
        "    alpha_to_coverage=1\n"
        "    alphafunc=gequal 128\n"
        "    ; Real blending\n"
        "    ;blendfunc=blend\n"
        "    ;depthwrite=0\n";
  }
  text += "  }\n}\n";
  file->Write(text.c_str());
  return true;
}
