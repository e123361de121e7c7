/*
 * Turns one "shader_" entry of an info tree into a filled DShader. Keyword tables map words to
 * OpenGL values, with a warning and a default for unknown words, and Reader wraps the tree
 * lookups. Parse handles flags and GPU programs first, then copies entry-wide material values to
 * the layers, then reads the layers in order, since a layer may borrow from the one before it. The
 * sort key comes after that, because it depends on what layer 0 ended up with. The shader should
 * be fresh from Reset, as many absent keys leave the current value standing.
 */
#include "zq/shader/dshaderloader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/denvironmentsource.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"

namespace {

struct Keyword {
  const char* word;
  int value;
};

constexpr Keyword kWraps[] = {
    {"repeat", GL_REPEAT}, {"clamp", GL_CLAMP}, {"clamp_to_edge", GL_CLAMP_TO_EDGE}};

constexpr Keyword kBlendFactors[] = {
    {"one", GL_ONE},
    {"zero", GL_ZERO},
    {"dst_color", GL_DST_COLOR},
    {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
    {"src_color", GL_SRC_COLOR},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
    {"src_alpha", GL_SRC_ALPHA},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
    {"dst_alpha", GL_DST_ALPHA},
    {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
    {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE},
};

constexpr Keyword kCompares[] = {
    {"never", GL_NEVER},     {"always", GL_ALWAYS},     {"less", GL_LESS},
    {"lequal", GL_LEQUAL},   {"equal", GL_EQUAL},       {"gequal", GL_GEQUAL},
    {"greater", GL_GREATER}, {"notequal", GL_NOTEQUAL}, {"none", GL_ALWAYS},
};

// Matches neither GL_FRONT nor GL_BACK, so Parse sets no cull flag for it.
constexpr int kCullNone = 0;
constexpr Keyword kCulls[] = {
    {"front", GL_FRONT}, {"back", GL_BACK}, {"disable", kCullNone}, {"none", kCullNone}};

constexpr Keyword kFilters[] = {
    {"nearest", GL_NEAREST},
    {"linear", GL_LINEAR},
    {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST},
    {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR},
    {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR},
};

// One table serves environment modes, combiner functions, sources and operands, so a word that is
// valid in one role is accepted in the others too.
constexpr Keyword kTexEnvs[] = {
    {"modulate", GL_MODULATE},
    {"add", GL_ADD},
    {"add_signed", GL_ADD_SIGNED},
    {"replace", GL_REPLACE},
    {"subtract", GL_SUBTRACT},
    {"constant", GL_CONSTANT},
    {"interpolate", GL_INTERPOLATE},
    {"src_color", GL_SRC_COLOR},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
    {"src_alpha", GL_SRC_ALPHA},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
    {"texture0", GL_TEXTURE0},
    {"texture1", GL_TEXTURE1},
    {"texture2", GL_TEXTURE2},
    {"texture3", GL_TEXTURE3},
    {"texture4", GL_TEXTURE4},
    {"texture5", GL_TEXTURE5},
    {"texture6", GL_TEXTURE6},
    {"texture7", GL_TEXTURE7},
    {"previous", GL_PREVIOUS},
    {"primarycolor", GL_PRIMARY_COLOR},
    {"texture", GL_TEXTURE},
    {"dot3_rgb", GL_DOT3_RGB},
    {"dot3_rgba", GL_DOT3_RGBA},
};

// The array size is deduced, so the tables need no end marker. Matching is exact and
// case-sensitive, and a miss leaves the output value alone.
template <size_t N>
bool Find(const Keyword (&table)[N], const std::string& word, int* value) {
  for (const Keyword& k : table) {
    if (word == k.word) {
      *value = k.value;
      return true;
    }
  }
  return false;
}

int WrapValue(std::string word) {
  static constexpr const char* kSpace = " \t\r\n";
  // Example: two spaces, "clamp" and a carriage return give first 2 and last 6, so substr(2, 5) is
  // "clamp". A blank word becomes empty and falls back to repeat with a warning.
  size_t first = word.find_first_not_of(kSpace);
  size_t last = word.find_last_not_of(kSpace);
  word = first == std::string::npos ? std::string() : word.substr(first, last - first + 1);
  int v = GL_REPEAT;
  if (!Find(kWraps, word, &v)) {
    qwarn("DShaderLoader: wrap '%s' unknown (must be repeat, clamp or clamp_to_edge)",
          word.c_str());
    return GL_REPEAT;
  }
  return v;
}

int BlendValue(const std::string& word) {
  int v = GL_ONE;
  if (!Find(kBlendFactors, word, &v)) {
    qwarn("DShaderLoader: blendfunc '%s' unknown", word.c_str());
    return GL_ONE;
  }
  return v;
}

int CompareValue(const std::string& word) {
  if (word.empty()) return GL_LEQUAL;
  int v = GL_LEQUAL;
  if (!Find(kCompares, word, &v)) {
    qwarn("DShaderLoader: depth or alphafunc arg '%s' unknown", word.c_str());
    return GL_LEQUAL;
  }
  return v;
}

int CullValue(const std::string& word) {
  if (word.empty()) return GL_BACK;
  int v = GL_BACK;
  if (!Find(kCulls, word, &v)) {
    qwarn("DShaderLoader: cull arg '%s' unknown", word.c_str());
    return GL_BACK;
  }
  return v;
}

int FilterValue(const std::string& word) {
  if (word.empty()) return GL_NEAREST;
  int v = GL_NEAREST;
  if (!Find(kFilters, word, &v)) {
    qwarn("DShaderLoader: filter arg '%s' unknown", word.c_str());
    return GL_NEAREST;
  }
  return v;
}

int TexEnvValue(const std::string& word) {
  // Tests only the first eight letters, so a whole value such as "combiner modulate texture0"
  // gives GL_COMBINE, and Parse splits it afterwards.
  if (word.compare(0, 8, "combiner") == 0) return GL_COMBINE;
  int v = GL_MODULATE;
  if (!Find(kTexEnvs, word, &v)) {
    qwarn("DShaderLoader: combiner arg '%s' unknown", word.c_str());
    return GL_MODULATE;
  }
  return v;
}

// The words of a value, split at spaces (runs of spaces give no empty words).
int SplitWords(const std::string& text, std::string* words, int maxWords) {
  int n = 0;
  size_t pos = 0;
  // Words past maxWords are dropped without notice, and a tab counts as part of a word. "one
  // zero" with two spaces gives "one" and "zero".
  while (n < maxWords) {
    size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words[n++] = text.substr(start, end - start);
    pos = end;
  }
  return n;
}

// Reading helpers over one QInfo tree.
class Reader {
 public:
  explicit Reader(QInfo* i) : info(i) {}
  bool Exists(const std::string& path) const { return info->PathExists(path.c_str()); }
  int Int(const std::string& path, int def) const { return info->GetInt(path.c_str(), def); }
  bool Bool(const std::string& path, bool def) const { return info->GetBool(path.c_str(), def); }
  float Float(const std::string& path, float def) const {
    return info->GetFloat(path.c_str(), def);
  }
  void Floats(const std::string& path, float* out, const float* defaults) const {
    float def[4];
    // Callers pass the same array as output and defaults, so the defaults are copied before
    // anything is written. Both arrays must hold four floats.
    std::memcpy(def, defaults, sizeof def);
    info->GetFloats(path.c_str(), 4, out, def);
  }
  std::string String(const std::string& path, const char* def) const {
    qstring s;
    info->GetString(path.c_str(), &s, def);
    return s.cstr() ? s.cstr() : "";
  }

 private:
  QInfo* info;
};

// A 1 x 1 opaque red texture with its reference for the layer.
DTexture* MakeRedTexture() {
  QBitMap bitmap(32, 1, 1);
  if (std::uint8_t* p = bitmap.GetBuffer()) {
    p[0] = 255;
    p[1] = 0;
    p[2] = 0;
    p[3] = 255;
  }
  return new DBitMapTexture(&bitmap);
}

// The texture of a "$" map name (attached), or null; *special tells whether
// the name was one of them.
DTexture* SpecialMap(const std::string& map, const char* shaderName, bool* special) {
  DGlobal* g = zqGetDGlobal();
  DEnvironmentSource* source = g->GetEnvironmentSource();
  DEnvironmentSource* renderer = g->GetRenderer();
  DTexture* t = nullptr;
  // Tells a missing provider from a provider that has no such map; only the first case is warned
  // about.
  bool registered = source || renderer;
  *special = true;
  if (map == "$cubemap0" || map == "$trackenvmap") {
    registered |= g->environmentCubeMap != nullptr;
    // The global cube map wins, then the environment source, then the renderer. The renderer is
    // asked only when there is no source, not when the source returns null.
    if (g->environmentCubeMap)
      t = g->environmentCubeMap;
    else if (source)
      t = source->GetEnvironmentCubeMap();
    else if (renderer)
      t = renderer->GetEnvironmentCubeMap();
  } else if (map == "$cubemap1" || map == "$tracksunmap") {
    t = source ? source->GetSunCubeMap() : renderer ? renderer->GetSunCubeMap() : nullptr;
  } else if (map == "$cubemap2" || map == "$normalizemap") {
    t = source     ? source->GetNormalizeCubeMap()
        : renderer ? renderer->GetNormalizeCubeMap()
                   : nullptr;
  } else if (map == "$mirror") {
    t = source ? source->GetMirrorTexture() : renderer ? renderer->GetMirrorTexture() : nullptr;
  } else {
    *special = false;
    return nullptr;
  }
  if (!registered) qwarn("DShaderLoader: could not resolve %s (for %s)", map.c_str(), shaderName);
  // The layer takes over one reference, so an existing texture is attached; the red one is new and
  // already has its own. Other names can return null with the special flag true, so the caller
  // does not go looking for a file called "$cubemap1".
  if (t) {
    t->Attach();
  } else if (map == "$mirror") {
    qlog("No $mirror texture was created (shader '%s')", shaderName);
    t = MakeRedTexture();
  }
  return t;
}

void SetFlag(int* flags, int bit, bool on) {
  if (on)
    *flags |= bit;
  else
    *flags &= ~bit;
}

}  // namespace

void DShaderLoader::MakeShaderName(const char* entry, const char* prefix, qstring* out) {
  if (!out) return;
  const char* rest = entry ? entry : "";
  // Example: skin 2, prefix "Track_" and entry "shader_Road" give "skin2/track_road". An entry
  // that does not start with "shader_" is used whole.
  if (std::strncmp(rest, "shader_", 7) == 0) rest += 7;
  std::string text =
      "skin" + std::to_string(zqGetDGlobal()->skin) + "/" + (prefix ? prefix : "") + rest;
  *out = text.c_str();
  out->ToLower();
}

// Returns false only for a null argument or an entry that does not start with "shader_"; in the
// second case the flags and sort key have already been touched. Bad values inside the entry are at
// most warned about, and the result is still true.
bool DShaderLoader::Parse(QInfo* info, const char* entry, DShader* shader, const char* prefix) {
  if (!info || !entry || !shader) return false;
  if (!prefix) prefix = "";
  DGlobal* g = zqGetDGlobal();
  shader->flags |= DShader::FROM_FILE;
  shader->SetSortOffset(DShader::SORT_OPAQUE);
  if (std::strncmp(entry, "shader_", 7) != 0) {
    qwarn("DShaderLoader:Parse(); shader path doesn't start with 'shader_'");
    qwarn("  shader %s%s ignored", prefix, entry);
    return false;
  }
  MakeShaderName(entry, prefix, &shader->name);
  // Points into the shader's own name, so it is taken after the name is built, and the name must
  // not change while it is in use.
  const char* shaderName = shader->GetName();
  Reader r(info);
  const std::string e = entry;

  shader->sortOffset = r.Int(e + ".sort_offset", 0);
  bool compression = r.Bool(e + ".compression", true);
  shader->materialId = 0;
  if (resolver) {
    std::string key = e + ".material";
    std::string text = r.String(key, "");
    // The resolver gets null when the key is absent and a string, possibly empty, when it is
    // present, so it can tell the two apart.
    shader->materialId = resolver(r.Exists(key) ? text.c_str() : nullptr);
  }
  // The current values act as defaults, so missing keys keep Reset's 0.15, 0.85 and 2.
  shader->fresnelBias = r.Float(e + ".fresnel.bias", shader->fresnelBias);
  shader->fresnelScale = r.Float(e + ".fresnel.scale", shader->fresnelScale);
  shader->fresnelPower = r.Float(e + ".fresnel.power", shader->fresnelPower);
  int cull = CullValue(r.String(e + ".cull", ""));
  // Both bits are cleared first, so "none" or "disable" leaves the surface two-sided and "front"
  // does not keep the back bit from Reset.
  shader->flags &= ~(DShader::CULL_BACK | DShader::CULL_FRONT);
  if (cull == GL_BACK) shader->flags |= DShader::CULL_BACK;
  if (cull == GL_FRONT) shader->flags |= DShader::CULL_FRONT;
  SetFlag(&shader->flags, DShader::FOG, r.Int(e + ".fog", 1) != 0);
  SetFlag(&shader->flags, DShader::TANGENTS, r.Int(e + ".tangents", 0) != 0);
  // Motion blur is only turned off here and sky only turned on. This counts on the Reset state,
  // where blur is set and sky is clear.
  if (!r.Bool(e + ".motion_blur", true)) shader->flags &= ~DShader::MOTION_BLUR;
  if (r.Int(e + ".sky", 0) != 0) shader->flags |= DShader::SKY;
  shader->scale = r.Float(e + ".scale", 1.0f);

  DGPUShaderManager* manager = nullptr;
  if (g->textureDefaults.libFlags & DGlobal::LIB_GPU_PROGRAMS) {
    manager = zqGetGPUShaderManager();
    struct ProgramKey {
      const char* key;
      int* ref;
      int (DGPUShaderManager::*load)(const char*);
    };
    const ProgramKey programs[] = {
        {".vertex_shader.file", &shader->vertexProgram, &DGPUShaderManager::LoadVertexShader},
        {".fragment_shader.file", &shader->fragmentProgram, &DGPUShaderManager::LoadFragmentShader},
        {".geometry_shader.file", &shader->geometryProgram, &DGPUShaderManager::LoadGeometryShader},
    };
    for (const ProgramKey& p : programs) {
      std::string file = r.String(e + p.key, "");
      if (file.empty()) continue;
      // A refill without Reset must not leak the old reference.
      if (*p.ref) manager->Release(*p.ref);
      *p.ref = (manager->*p.load)(file.c_str());
    }
  }

  int layerCount = 0;
  // Layers must be numbered without gaps: layer0, layer1 and layer3 give a count of 2, and layer3
  // is ignored.
  while (layerCount < DShader::kMaxLayers &&
         info->IsTree((e + ".layer" + std::to_string(layerCount)).c_str()))
    layerCount++;
  shader->layerCount = layerCount;

  if (layerCount > 0) {
    // Entry-wide material values go into each layer first, so that a layer's own keys, read
    // further down, can override them.
    for (int i = 0; i < layerCount; i++) {
      DShaderLayer& l = shader->layers[i];
      if (r.Exists(e + ".shininess")) l.shininess = r.Int(e + ".shininess", 0);
      if (r.Exists(e + ".reflect")) l.reflect = r.Float(e + ".reflect", 1.0f);
      // Diffuse has to be read before ambient, which takes the layer's diffuse colour as its
      // defaults.
      if (r.Exists(e + ".diffuse")) r.Floats(e + ".diffuse", l.diffuse, l.diffuse);
      if (r.Exists(e + ".ambient")) r.Floats(e + ".ambient", l.ambient, l.diffuse);
      if (r.Exists(e + ".specular")) r.Floats(e + ".specular", l.specular, l.specular);
      if (r.Exists(e + ".emission")) r.Floats(e + ".emission", l.emission, l.emission);
    }
  }

  // A geometry program alone does not count here. The result decides how an upper layer without a
  // blendfunc is blended.
  bool hasPrograms = shader->vertexProgram != 0 || shader->fragmentProgram != 0;
  for (int i = 0; i < layerCount; i++) {
    DShaderLayer& layer = shader->layers[i];
    const DShaderLayer* previous = i > 0 ? &shader->layers[i - 1] : nullptr;
    const std::string L = e + ".layer" + std::to_string(i);

    if (r.Int(L + ".mipmap", 1) != 0) {
      layer.flags |= DShaderLayer::MIPMAP;
      layer.minLod = r.Float(L + ".mipmap_minlod", 0.0f);
      layer.maxLod = r.Float(L + ".mipmap_maxlod", 1000.0f);
      layer.lodBias = r.Float(L + ".mipmap_lod_bias", 0.0f);
    } else {
      layer.flags &= ~DShaderLayer::MIPMAP;
    }
    layer.magFilter = FilterValue(r.String(L + ".mag_filter", "linear"));
    // The mipmap flag has to be settled by now, as it picks the default filter below. Flag,
    // filters and compression must in turn be set before LoadLayerTexture, which reads them from
    // the layer.
    bool mipmapped = (layer.flags & DShaderLayer::MIPMAP) != 0;
    layer.minFilter =
        FilterValue(r.String(L + ".min_filter", mipmapped ? "linear_mipmap_linear" : "nearest"));
    if (compression && r.Bool(L + ".compression", true)) layer.flags |= DShaderLayer::COMPRESSION;

    std::string map = r.String(L + ".map", "");
    // A layer without a map ends the loop, so neither its remaining keys nor later layers are
    // read.
    if (map.empty()) {
      if (i == 0) qwarn("Shader %s: no layers defined (need layer0.map)", shaderName);
      break;
    }
    bool special = false;
    DTexture* texture = SpecialMap(map, shaderName, &special);
    if (!special) texture = shader->LoadLayerTexture(&layer, map.c_str(), prefix);
    // The layer takes over the texture's reference, so nothing is attached here. A null texture
    // releases the one the layer had.
    layer.SetTexture(texture);

    static constexpr const char* kWrapKeys[4] = {".wrap_s", ".wrap_t", ".wrap_r", ".wrap_q"};
    for (int w = 0; w < 4; w++)
      layer.wrap[w] = WrapValue(r.String(L + kWrapKeys[w], "repeat"));

    const std::string blendKey = L + ".blendfunc";
    if (r.Exists(blendKey)) {
      layer.flags |= DShaderLayer::BLEND;
      std::string value = r.String(blendKey, "");
      while (!value.empty() && value.back() == ' ')
        value.pop_back();
      // "filter" multiplies the frame buffer by the layer colour: 0.5 on screen and 0.4 in the
      // layer give 0.4 * 0 + 0.5 * 0.4 = 0.2.
      if (value == "filter") {
        layer.blendSrc = GL_ZERO;
        layer.blendDst = GL_SRC_COLOR;
      } else if (value == "add") {
        layer.blendSrc = GL_ONE;
        layer.blendDst = GL_ONE;
      } else if (value == "blend") {
        layer.blendSrc = GL_SRC_ALPHA;
        layer.blendDst = GL_ONE_MINUS_SRC_ALPHA;
      } else {
        std::string words[2];
        int n = SplitWords(value, words, 2);
        if (n >= 1) layer.blendSrc = BlendValue(words[0]);
        if (n >= 2)
          layer.blendDst = BlendValue(words[1]);
        else
          qwarn("Bad blendfunc; need source & dest parameter (%s=%s)", blendKey.c_str(),
                value.c_str());
      }
    } else if (previous) {
      // Layer 0 does not get here and stays at Reset's GL_ONE, GL_ZERO. The same factors on an
      // upper layer would paint over the layers below, so alpha blending is assumed. With GPU
      // programs the layer copies the blending of its predecessor instead.
      if (!hasPrograms) {
        qwarn("DShaderLoader: %s has no blendfunc for layer %d; implicitly added", shaderName, i);
        layer.flags |= DShaderLayer::BLEND;
        layer.blendSrc = GL_SRC_ALPHA;
        layer.blendDst = GL_ONE_MINUS_SRC_ALPHA;
      } else {
        SetFlag(&layer.flags, DShaderLayer::BLEND, (previous->flags & DShaderLayer::BLEND) != 0);
        layer.blendSrc = previous->blendSrc;
        layer.blendDst = previous->blendDst;
      }
    }

    const std::string depthKey = L + ".depthfunc";
    if (r.Exists(depthKey)) {
      layer.depthFunc = CompareValue(r.String(depthKey, ""));
      // Both "always" and "none" arrive here. Compare reads this flag when ordering shaders.
      if (layer.depthFunc == GL_ALWAYS) layer.flags |= DShaderLayer::NO_DEPTH_TEST;
    } else {
      layer.depthFunc = GL_LEQUAL;
    }
    SetFlag(&layer.flags, DShaderLayer::DEPTH_WRITE, r.Int(L + ".depthwrite", 1) != 0);
    SetFlag(&layer.flags, DShaderLayer::ALPHA_TO_COVERAGE, r.Int(L + ".alpha_to_coverage", 0) != 0);

    const std::string alphaKey = L + ".alphafunc";
    if (r.Exists(alphaKey)) {
      std::string value = r.String(alphaKey, "");
      std::string words[2];
      int n = SplitWords(value, words, 2);
      if (n < 1) {
        qwarn("Alpha func syntax error (%s)", value.c_str());
      } else {
        layer.alphaFunc = CompareValue(words[0]);
        if (layer.alphaFunc == GL_ALWAYS || layer.alphaFunc == GL_NEVER) {
          layer.alphaRef = 0.0f;
        } else if (n < 2) {
          qwarn("Alpha func syntax error (%s)", value.c_str());
        } else {
          errno = 0;
          long v = std::strtol(words[1].c_str(), nullptr, 10);
          if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = LONG_MAX;
          // The file gives 0 to 255 while OpenGL compares on a scale of 0 to 1: 128 becomes 128 /
          // 255, about 0.502. For a number out of range ALPHA_TEST is not set here.
          layer.alphaRef = static_cast<float>(static_cast<double>(v) / 255.0);
          if (v >= 0 && v <= 255)
            layer.flags |= DShaderLayer::ALPHA_TEST;
          else
            qwarn("Alpha reference value (%s) out of range 0..255", words[1].c_str());
        }
      }
    } else if (previous) {
      layer.alphaFunc = previous->alphaFunc;
      layer.alphaRef = previous->alphaRef;
    }

    std::string texenv = r.String(L + ".texenv", "");
    if (texenv.empty()) {
      layer.texEnvMode = GL_MODULATE;
    } else {
      layer.texEnvMode = TexEnvValue(texenv);
      if (layer.texEnvMode == GL_COMBINE) {
        std::string words[4];
        int n = SplitWords(texenv, words, 4);
        // The first word is the combiner keyword itself, so three words mean two arguments.
        // Falling back to GL_REPLACE keeps an incomplete line from leaving GL_COMBINE active.
        if (n < 3) {
          qwarn("Combine '%s' syntax error", texenv.c_str());
          layer.texEnvMode = GL_REPLACE;
        } else {
          layer.combineArg[0] = TexEnvValue(words[1]);
          layer.combineOperand[0] = TexEnvValue(words[2]);
          if (n >= 4) layer.combineArg[1] = TexEnvValue(words[3]);
        }
      }
    }

    static constexpr char kAxes[4] = {'s', 't', 'r', 'q'};
    for (int a = 0; a < 4; a++)
      layer.texScale[a] = r.Float(L + ".texscale_" + kAxes[a], 1.0f);
    // A plain texscale overrides the s, t and r values just read, but not q: texscale 2 with
    // texscale_s 4 gives 2 for s.
    if (r.Exists(L + ".texscale")) {
      float s = r.Float(L + ".texscale", 1.0f);
      layer.texScale[0] = layer.texScale[1] = layer.texScale[2] = s;
    }
    for (int a = 0; a < 4; a++) {
      std::string gen = r.String(L + ".texgen_" + kAxes[a], "");
      // Stays 0, meaning no generation, for an absent or unknown word; an unknown one is not
      // reported.
      int mode = 0;
      if (gen == "object_linear") {
        mode = GL_OBJECT_LINEAR;
      } else if (gen == "eye_linear") {
        mode = GL_EYE_LINEAR;
      } else if (gen == "sphere_map") {
        // OpenGL defines sphere mapping for s and t alone.
        if (a < 2)
          mode = GL_SPHERE_MAP;
        else
          qwarn("Shader %s: sphere_map only allowed for texgen_s and _t", shaderName);
      } else if (gen == "reflection_map") {
        mode = GL_REFLECTION_MAP;
      } else if (gen == "normal_map") {
        mode = GL_NORMAL_MAP;
      }
      layer.texGen[a] = mode;
    }

    // The layer's current values serve as defaults, so entry-wide settings from above remain when
    // the layer has no key of its own.
    layer.shininess = r.Int(L + ".shininess", layer.shininess);
    layer.reflect = r.Float(L + ".reflect", layer.reflect);
    if (r.Exists(L + ".diffuse")) r.Floats(L + ".diffuse", layer.diffuse, layer.diffuse);
    if (r.Exists(L + ".ambient")) r.Floats(L + ".ambient", layer.ambient, layer.diffuse);
    if (r.Exists(L + ".specular")) r.Floats(L + ".specular", layer.specular, layer.specular);
    if (r.Exists(L + ".emission")) r.Floats(L + ".emission", layer.emission, layer.emission);
    for (int c = 0; c < 4; c++)
      layer.emission[c] += g->textureDefaults.emissionBias[c];
  }

  int base = DShader::SORT_BLEND;
  const DShaderLayer& first = shader->layers[0];
  // The first match wins: sky, opaque, alpha-tested, and blended for the rest. With sort_offset 5,
  // a layer 0 that blends with src_alpha and has ALPHA_TEST gives 5 + 500, plus the global base.
  // The layers are a fixed array, so layer 0 can be read even when the entry defines none.
  if (shader->flags & DShader::SKY)
    base = DShader::SORT_SKY;
  else if (first.blendSrc == GL_ONE)
    base = DShader::SORT_OPAQUE;
  else if (first.flags & DShaderLayer::ALPHA_TEST)
    base = DShader::SORT_ALPHA_TEST;
  shader->SetSortOffset(shader->sortOffset + base);

  if (manager) {
    const int refs[3] = {shader->vertexProgram, shader->fragmentProgram, shader->geometryProgram};
    for (int ref : refs) {
      if (!ref) continue;
      DGPUShader* program = manager->GetGPUShader(ref);
      if (program && program->WantsAdjacency()) {
        shader->flags |= DShader::ADJACENCY;
        break;
      }
    }
  }
  // The simulator makes no programs and so does not report them missing.
  const bool editor = zqGetBuild() == ZQBuild::Editor;
  if ((g->textureDefaults.libFlags & DGlobal::LIB_REPORT_MISSING_PROGRAMS) && editor &&
      !(shader->vertexProgram && shader->fragmentProgram)) {
    // Reached when at least one of the two is missing, so a set vertex ref means that the fragment
    // program is the absent one.
    const char* missing = shader->vertexProgram     ? "fragment"
                          : shader->fragmentProgram ? "vertex"
                                                    : "vertex and fragment";
    qwarn("Shader '%s' doesn't have a %s shader", shaderName, missing);
  }
  return true;
}
