#include "zq/model/dgeodevrml.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"
#include "zq/model/dmaterial.h"
#include "zq/model/dtextwords.h"

namespace {

constexpr int kMaxShapes = 200;
constexpr int kMaxVrmlMaterials = 1000;
// Triangle corners a mesh can hold with 16-bit indices.
constexpr int kMaxCorners = 65536;
// Entries of one list beyond this are no model this system can hold.
constexpr int kMaxEntries = 1 << 22;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

}  // namespace

bool DVrmlTokens::Open(const char* path) {
  std::string all;
  if (!DReadWholeFile(path, &all)) return false;
  SetText(std::move(all));
  return true;
}

bool DVrmlTokens::Next(std::string* tok) {
  tok->clear();
  quoted = false;
  for (;;) {
    while (pos < text.size() && IsSpace(text[pos])) pos++;
    if (pos < text.size() && text[pos] == '#') {
      while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r') pos++;
      continue;
    }
    break;
  }
  if (pos >= text.size()) return false;
  const char c = text[pos];
  if (c == '[' || c == ']' || c == '{' || c == '}') {
    tok->push_back(c);
    pos++;
    return true;
  }
  if (c == '"') {
    for (pos++; pos < text.size() && text[pos] != '"'; pos++) {
      if (text[pos] == '\\' && pos + 1 < text.size()) pos++;
      if (tok->size() < kTokenSize - 1) tok->push_back(text[pos]);
    }
    if (pos < text.size()) pos++;
    quoted = true;
    return true;
  }
  while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '#' && text[pos] != '"' &&
         text[pos] != '[' && text[pos] != ']' && text[pos] != '{' && text[pos] != '}') {
    if (tok->size() < kTokenSize - 1) tok->push_back(text[pos]);
    pos++;
  }
  return true;
}

namespace {

bool ParseFloat(const std::string& s, float* v) {
  char* end = nullptr;
  *v = std::strtof(s.c_str(), &end);
  return end != s.c_str() && *end == 0 && std::isfinite(*v);
}

bool ParseInt(const std::string& s, int* v) {
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != 0 || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
  *v = static_cast<int>(x);
  return true;
}

// Skips to the list's "[" and reads its numbers up to "]".
bool ReadFloatList(DVrmlTokens* t, std::vector<float>* out, const char* field) {
  std::string tok;
  while (t->Next(&tok) && tok != "[") {
    if (tok == "]" || tok == "}") break;
  }
  if (tok != "[") {
    qerr("DGeob:ImportVRML; %s without its list", field);
    return false;
  }
  while (t->Next(&tok)) {
    if (tok == "]") return true;
    float v = 0;
    if (!ParseFloat(tok, &v) || out->size() >= static_cast<size_t>(kMaxEntries)) {
      qerr("DGeob:ImportVRML; bad entry '%s' in %s", tok.c_str(), field);
      return false;
    }
    out->push_back(v);
  }
  qerr("DGeob:ImportVRML; %s list not closed", field);
  return false;
}

bool ReadIndexList(DVrmlTokens* t, std::vector<int>* out, const char* field) {
  std::string tok;
  if (!t->Next(&tok) || tok != "[") {
    qerr("DGeob:ImportVRML; %s without its list", field);
    return false;
  }
  while (t->Next(&tok)) {
    if (tok == "]") return true;
    int v = 0;
    if (!ParseInt(tok, &v) || v < -1 || out->size() >= static_cast<size_t>(kMaxEntries)) {
      qerr("DGeob:ImportVRML; bad entry '%s' in %s", tok.c_str(), field);
      return false;
    }
    out->push_back(v);
  }
  qerr("DGeob:ImportVRML; %s list not closed", field);
  return false;
}

// Polygons (ended by -1 or the list's end) as triangle corners: a fan from
// the first corner; polygons of fewer than 3 corners are dropped.
std::vector<int> Triangulate(const std::vector<int>& list) {
  std::vector<int> corners, poly;
  auto flush = [&]() {
    const int n = static_cast<int>(poly.size());
    if (n >= 3) {
      for (int k = 1; k + 1 < n; k++) corners.insert(corners.end(), {poly[0], poly[k], poly[k + 1]});
    } else if (n > 0) {
      qwarn("DGeobImportVRML; non-3/4/6/8/16-sided polygon found (%d sides)", n);
    }
    poly.clear();
  };
  for (int v : list) {
    if (v == -1) flush();
    else poly.push_back(v);
  }
  flush();
  return corners;
}

bool CheckCorners(const std::vector<int>& corners, size_t tableEntries, const char* field) {
  for (int c : corners)
    if (c < 0 || static_cast<size_t>(c) >= tableEntries) {
      qerr("DGeob:ImportVRML; %s entry %d outside the %d entries of its table", field, c,
           static_cast<int>(tableEntries));
      return false;
    }
  return true;
}

}  // namespace

bool DGeobImportVRML(DGeob* geob, DVrmlTokens* t) {
  std::vector<float> coord, normal, tex;
  std::vector<int> coordIndex, normalIndex, texIndex;
  bool haveNormalIndex = false, haveTexIndex = false;
  std::string tok;
  for (;;) {
    const size_t at = t->Tell();
    if (!t->Next(&tok)) break;
    if (t->WasQuoted()) continue;
    if (tok == "Shape") {
      t->Seek(at);
      break;
    }
    if (tok == "DEF") {
      t->Next(&tok);
    } else if (tok == "coord") {
      if (!ReadFloatList(t, &coord, "coord")) return false;
    } else if (tok == "normal") {
      if (!ReadFloatList(t, &normal, "normal")) return false;
    } else if (tok == "texCoord") {
      if (!ReadFloatList(t, &tex, "texCoord")) return false;
    } else if (tok == "coordIndex") {
      if (!ReadIndexList(t, &coordIndex, "coordIndex")) return false;
    } else if (tok == "normalIndex") {
      if (!ReadIndexList(t, &normalIndex, "normalIndex")) return false;
      haveNormalIndex = true;
    } else if (tok == "texCoordIndex") {
      if (!ReadIndexList(t, &texIndex, "texCoordIndex")) return false;
      haveTexIndex = true;
    }
  }
  const std::vector<int> corners = Triangulate(coordIndex);
  const int n = static_cast<int>(corners.size());
  if (n > kMaxCorners) {
    qerr("DGeob:ImportVRML; %d triangle corners, more than 16-bit indices can name (%d)", n,
         kMaxCorners);
    return false;
  }
  if (!CheckCorners(corners, coord.size() / 3, "coordIndex")) return false;
  std::vector<float> pos(3 * static_cast<size_t>(n)), nrm, uv;
  std::vector<std::uint16_t> idx(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 3; k++) pos[3 * i + k] = coord[3 * corners[i] + k];
    idx[i] = static_cast<std::uint16_t>(i);
  }
  // Without an index list of their own, normals and texture coordinates
  // follow the coordinate indices.
  if (!normal.empty()) {
    const std::vector<int> nc = haveNormalIndex ? Triangulate(normalIndex) : corners;
    if (static_cast<int>(nc.size()) != n) {
      qerr("DGeob:ImportVRML; #normals (%d)!= #indices (%d)", static_cast<int>(nc.size()), n);
      return false;
    }
    if (!CheckCorners(nc, normal.size() / 3, "normalIndex")) return false;
    nrm.resize(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
      for (int k = 0; k < 3; k++) nrm[3 * i + k] = normal[3 * nc[i] + k];
  }
  if (!tex.empty()) {
    const std::vector<int> tc = haveTexIndex ? Triangulate(texIndex) : corners;
    if (static_cast<int>(tc.size()) != n) {
      qerr("DGeob:ImportVRML; #texcoords (%d)!= #indices (%d)",
           static_cast<int>(haveTexIndex ? texIndex.size() : tc.size()), n);
      return false;
    }
    if (!CheckCorners(tc, tex.size() / 2, "texCoordIndex")) return false;
    uv.resize(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
      for (int k = 0; k < 2; k++) uv[2 * i + k] = tex[2 * tc[i] + k];
  }
  geob->SetVertices(pos.data(), n);
  geob->SetIndices(idx.data(), n);
  if (!nrm.empty()) geob->SetNormals(nrm.data(), n);
  if (!uv.empty()) geob->SetTexCoords(uv.data(), n);
  geob->ClearBursts();
  geob->AddBurst(0, 3 * n, -1, 3);
  return true;
}

bool ImportVRML(DGeode* model, const char* path) {
  qdbg("ImportVRML(%s)\n", path);
  DVrmlTokens t;
  if (!t.Open(path)) return false;
  DMaterial* current = nullptr;
  std::string tok;
  auto number = [&](float* v) { return t.Next(&tok) && ParseFloat(tok, v); };
  while (t.Next(&tok)) {
    if (t.WasQuoted()) continue;
    if (tok == "DEF") {
      t.Next(&tok);
    } else if (tok == "material") {
      t.Next(&tok);  // the node type, after a DEF and its name if there is one
      if (tok == "DEF") {
        t.Next(&tok);
        t.Next(&tok);
      }
      if (model->GetMaterialCount() >= kMaxVrmlMaterials) {
        qerr("Too many materials in VRML, max=%d", kMaxVrmlMaterials);
        break;
      }
      current = new DMaterial();
      model->AddMaterial(current);
    } else if (tok == "geometry") {
      if (model->GetGeobCount() >= kMaxShapes) {
        qerr("Too many shapes in VRML, max=%d", kMaxShapes);
        break;
      }
      auto* g = new DGeob(model);
      model->AddGeob(g);
      if (!DGeobImportVRML(g, &t)) return false;
      // A shape before any material keeps material 0 (none in the model).
      const int m = model->GetMaterialCount() > 0 ? model->GetMaterialCount() - 1 : 0;
      const int start = g->GetBurstStart(0), count = g->GetBurstLength(0);
      g->ClearBursts();
      g->AddBurst(start, count, m, 3);
      g->SetMaterialIndex(m);
      if (current && current->GetTextureCount() == 0) current->LoadImage("stub.tga", nullptr, model);
    } else if (tok == "url") {
      std::string value;
      t.Next(&value);
      if (value == "[") t.Next(&value);  // the first of a list of places
      // Only the file name: the model folder and the search path find it.
      const std::string name = DModelTextureFileName(value);
      if (!current || name.empty()) continue;
      qstring resolved;
      model->ResolveTexturePath(name.c_str(), &resolved);
      current->LoadImage(resolved.cstr(), nullptr, model);
    } else if (current && tok == "ambientIntensity") {
      float a = 0;
      if (number(&a)) current->SetEmission(a, a, a, 1);
    } else if (current && (tok == "diffuseColor" || tok == "specularColor")) {
      const bool diffuse = tok == "diffuseColor";
      float r = 0, g = 0, b = 0;
      if (!number(&r) || !number(&g) || !number(&b)) continue;
      if (diffuse) current->SetDiffuse(r, g, b, 1);
      else current->SetSpecular(r, g, b, 1);
    } else if (current && tok == "shininess") {
      float s = 0;
      if (number(&s)) current->SetShininess(128 * s);
    } else if (current && tok == "transparency") {
      float tr = 0;
      if (number(&tr)) {
        const float* d = current->GetDiffuse();
        current->SetDiffuse(d[0], d[1], d[2], 1 - tr);
        current->SetTransparency(tr);
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------- export

namespace {

// Every "\n" becomes CR LF in the compatibility mode.
class VrmlOut {
 public:
  VrmlOut(std::FILE* f, bool crlf) : file(f), dos(crlf) {}
  void Put(const std::string& s) {
    for (char c : s) {
      if (c == '\n' && dos) std::fputc('\r', file);
      std::fputc(c, file);
    }
  }
  __attribute__((format(printf, 2, 3))) void Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Put(buffer);
  }
  bool Ok() const { return std::ferror(file) == 0; }

 private:
  std::FILE* file;
  bool dos;
};

// A DEF name VRML accepts: no blanks, quotes, '#', ',', '.', brackets,
// braces or backslashes, and no digit, '+' or '-' in front.
std::string VrmlName(const std::string& raw) {
  std::string out;
  for (unsigned char c : raw)
    out.push_back(c <= 0x20 || c == 0x7f || std::string("\"#',.[\\]{}").find(static_cast<char>(c)) !=
                                                 std::string::npos
                      ? '_'
                      : static_cast<char>(c));
  if (out.empty() || (out[0] >= '0' && out[0] <= '9') || out[0] == '+' || out[0] == '-')
    out.insert(out.begin(), '_');
  return out;
}

// A VRML string's contents: quotes and backslashes escaped.
std::string VrmlString(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

template <int W>
void WriteFloats(VrmlOut* o, const float* v, int count) {
  for (int i = 0; i < count; i++) {
    if (i % 3 == 0) o->Put("         ");
    if constexpr (W == 3) o->Printf("%.3f %.3f %.3f", v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    else o->Printf("%.3f %.3f", v[2 * i], v[2 * i + 1]);
    if (i != count - 1) o->Put(",");
    o->Put(i % 3 == 2 ? "\n" : " ");
  }
}

void WriteIndices(VrmlOut* o, const std::uint16_t* idx, int count) {
  for (int i = 0; i < count; i++) {
    if (i % 12 == 0) o->Put("         ");
    o->Printf("%d, ", idx[i]);
    if (i % 3 == 2) {
      o->Put("-1");
      if (i != count - 1) o->Put(", ");
    }
    if (i % 12 == 11) o->Put("\n");
  }
}

void WriteGeob(VrmlOut* o, const DGeob* g, const std::string& mesh, bool compat) {
  if (compat) {
    o->Put("DEF MASTER Transform {\n children [\n");
    o->Printf(" DEF VRL_%s_vrl Transform {\n  children [\n", mesh.c_str());
    o->Printf("DEF MESH_%s Transform {\n", mesh.c_str());
  } else {
    o->Printf("DEF %s Transform {\n", mesh.c_str());
  }
  o->Put("  children [\n    Shape {\n");
  const DMaterial* m = g->GetBurstMaterial(0);
  if (!m) {
    qwarn("No material to export.\n");
  } else {
    o->Put("      appearance Appearance {\n        material Material {\n");
    const float* d = m->GetDiffuse();
    o->Printf("        diffuseColor %.3f %.3f %.3f\n", d[0], d[1], d[2]);
    o->Printf("        ambientIntensity %.3f\n", m->GetEmission()[0]);
    const float* s = m->GetSpecular();
    o->Printf("        specularColor %.3f %.3f %.3f\n", s[0], s[1], s[2]);
    o->Printf("        shininess %.3f\n", m->GetShininess() / 128);
    o->Printf("        transparency %.3f\n", m->GetTransparency());
    o->Put("        }\n        texture ImageTexture {\n");
    std::string texture = m->GetTextureNameCount() > 0 ? m->GetTextureName(0) : "";
    if (texture.empty()) texture = "texture_not_found.jpg";
    o->Put("          url \"" + VrmlString(texture) + "\"\n");
    o->Put("        }\n      }\n");
  }
  o->Printf("      geometry DEF %s IndexedFaceSet {\n", mesh.c_str());
  o->Put("         ccw TRUE\n         solid TRUE\n");
  o->Printf("        coord DEF %s-COORD Coordinate { point [\n", mesh.c_str());
  WriteFloats<3>(o, g->GetVertices(), g->GetVertices() ? g->GetVertexCount() : 0);
  o->Put("        ] }\n");
  const bool normals = g->GetNormals() && g->GetNormalCount() > 0;
  if (normals) {
    o->Put("        normal Normal { vector [\n");
    std::vector<float> n(g->GetNormals(), g->GetNormals() + 3 * g->GetNormalCount());
    for (int i = 0; i < g->GetNormalCount(); i++) {
      float* p = &n[3 * i];
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
        qwarn("NaN's found in normals");
      } else if (len < 0.5f || len > 1.5f) {
        qwarn("Weird normal (%.3f %.3f %.3f) detected.", p[0], p[1], p[2]);
      } else {
        continue;
      }
      p[0] = 0, p[1] = 1, p[2] = 0;
    }
    WriteFloats<3>(o, n.data(), g->GetNormalCount());
    o->Put("        ] }\n         normalPerVertex TRUE\n");
  }
  o->Printf("        texCoord DEF %s-TEXCOORD TextureCoordinate { point [\n", mesh.c_str());
  WriteFloats<2>(o, g->GetTexCoords(), g->GetTexCoords() ? g->GetTexCoordCount() : 0);
  o->Put("        ] }\n");
  const std::uint16_t* idx = g->GetIndices();
  const int count = idx ? g->GetIndexCount() : 0;
  for (const char* list : {"coordIndex", "texCoordIndex", "normalIndex"}) {
    if (list[0] == 'n' && !normals) continue;
    o->Printf("        %s [\n", list);
    WriteIndices(o, idx, count);
    o->Put("        ]\n");
  }
  o->Put("       }\n     }\n   ]\n}\n");
  if (compat) o->Put(" ] }\n ] }\n");
}

}  // namespace

bool DGeodeExportVRML(const DGeode* model, const char* name, const char* path, int flags) {
  std::FILE* f = std::fopen(path, flags & VRML_APPEND ? "ab" : "wb");
  if (!f) {
    qwarn("DGeodeExportVRML(); can't open file '%s' for writing", path);
    return false;
  }
  const bool compat = (flags & VRML_COMPAT) != 0;
  VrmlOut o(f, compat);
  std::string base = DModelTextureFileName(name ? name : "");
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  base = VrmlName(base);
  if (!(flags & VRML_APPEND)) {
    o.Put("#VRML V2.0 utf8\n\n# Produced by Naxo's VRML export, version 2\n");
    if (compat) o.Put("# Compatibility mode: CR LF line ends, a wrapper per mesh\n");
    o.Put("\n");
  }
  for (int i = 0; i < model->GetGeobCount(); i++) {
    char mesh[300];
    std::snprintf(mesh, sizeof mesh, "%s_%02d", base.c_str(), i + 1);
    WriteGeob(&o, model->GetGeob(i), compat ? base : std::string(mesh), compat);
  }
  const bool ok = o.Ok();
  if (std::fclose(f) != 0 || !ok) {
    qwarn("DGeodeExportVRML(); writing '%s' failed", path);
    return false;
  }
  return true;
}
