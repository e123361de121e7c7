// DShaderLoader: reads one "shader_" entry of a shader file (an ini tree)
// into a DShader: every key and keyword, the layer textures, the GPU
// programs. Bad values are reported and replaced by their fallbacks; parsing
// always goes on. The scene list makes one per file it loads.
#pragma once

class DShader;
class QInfo;
class qstring;

class DShaderLoader {
 public:
  using MaterialResolver = int (*)(const char* name);

  DShaderLoader() = default;

  void SetMaterialResolver(MaterialResolver r) { resolver = r; }
  MaterialResolver GetMaterialResolver() const { return resolver; }

  // "skin%d/" + prefix + the entry name without "shader_", lower case.
  static void MakeShaderName(const char* entry, const char* prefix, qstring* out);
  // False when the entry name does not begin with "shader_".
  bool Parse(QInfo* info, const char* entry, DShader* shader, const char* prefix);

 private:
  MaterialResolver resolver = nullptr;
};
