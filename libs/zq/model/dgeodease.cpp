/*
 * Imports a text ASE scene into a model, with one geob for each *GEOMOBJECT block. DGeodeImportASE
 * scans the words in a flat loop that ignores braces and unknown keywords, and hands each mesh
 * block to DGeobImportASE, which reads on from the same word stream to the block's closing brace.
 * The mesh reader collects the file's indexed tables, gives every face corner a vertex of its own
 * and passes the finished arrays to the geob at the end. Order in the file matters: sizes come
 * before entries, the face count before data stored per face, and materials before the meshes that
 * refer to them.
 */
#include "zq/model/dgeodease.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/model/dtextwords.h"

namespace {

// A mesh's vertices become 3 per face and are named by 16-bit indices.
constexpr int kMaxFaces = 65536 / 3;
// Temporary tables (positions, texture vertices, colours) larger than this
// are no model this system can hold.
constexpr int kMaxTable = 1 << 20;
// Equal to DGeode::kMaxGeobs, as the next limit is to DGeode::kMaxMaterials. If these were larger,
// AddGeob or AddMaterial could refuse an object that was just allocated and nobody would own it.
constexpr int kMaxGeomObjects = 200;
constexpr int kMaxAseMaterials = 1000;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// Stops at the first number that is missing, so after false the components before it have already
// been overwritten.
bool ReadVec3(DTextWords* w, Vec3* v) {
  return w->NextFloat(&v->x) && w->NextFloat(&v->y) && w->NextFloat(&v->z);
}

// Refuses the file: the message names the keyword and the number.
bool Bad(const char* fileName, const char* what, int value, int limit) {
  // The limit is exclusive. Callers with an inclusive maximum pass one more, so kMaxTable + 1
  // prints the range 0..1048576.
  qerr("ASE import '%s': %s %d out of range (0..%d)", fileName, what, value, limit - 1);
  return false;
}

bool BadNumber(const char* fileName, const char* keyword) {
  qerr("ASE import '%s': %s without its numbers", fileName, keyword);
  return false;
}

// Keeps the trailing slash so that a file name can be appended directly: "cars/a.ase" gives
// "cars/", and a bare file name gives an empty string.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Cuts at the last slash of either kind, since the path may come from another system:
// "C:\maps\wood.tga" gives "wood.tga". The result is empty for a path that ends in a slash or in a
// dot name, and callers must test for that.
std::string DModelTextureFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") name.clear();
  return name;
}

// depth is the number of braces the caller has already consumed. With 0, the words before the
// first opening brace are skipped too; "{ a { b } c }" then counts 1, 2, 1, 0 and returns true at
// the last brace. False means that the words ran out first.
bool ASESkipBlock(DTextWords* words, int depth) {
  std::string w;
  bool opened = depth > 0;
  while (words->Next(&w)) {
    if (w == "{") {
      depth++;
      opened = true;
    } else if (w == "}") {
      depth--;
      if (opened && depth <= 0) return true;
    }
  }
  return false;
}

// Reads one mesh block, starting before its opening brace. corners receives, for each face corner,
// the file's own vertex number, which is otherwise lost when the vertices are split. The geob gets
// its arrays only after the whole block has been read, so a failure leaves it without them.
bool DGeobImportASE(DGeob* geob, DTextWords* words, std::vector<int>* corners,
                    const char* fileName) {
  // The identity matrix stands in when the block has no *TM_ROW lines. The rows are applied as
  // each normal is read, so they must come before the normals.
  Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<Vec3> tempVertex, tempTVertex, tempColour;
  std::vector<float> pos, nrm, uv, rgb;
  std::vector<std::uint16_t> idx;
  int faces = 0, normalsRead = 0, faceMapRead = 0;
  bool haveTexCoords = false, haveColours = false;
  struct Burst {
    int start, count, material;
  };
  std::vector<Burst> bursts;
  int depth = 0;
  std::string w;
  auto needFaces = [&](const char* keyword) {
    if (faces > 0) return true;
    qerr("ASE import '%s': %s before *MESH_NUMFACES", fileName, keyword);
    return false;
  };
  for (;;) {
    if (!words->Next(&w)) {
      qwarn("DGeodImportASE: unexpected EOF");
      return false;
    }
    if (w == "{") {
      depth++;
    } else if (w == "}") {
      // The brace that closes the mesh block itself brings the depth to 0 and ends the loop;
      // nested blocks only lower it.
      if (--depth <= 0) break;
    } else if (w == "*NODE_NAME") {
      words->Next(&w);
      qdbg("Node name '%s'\n", w.c_str());
    } else if (w == "*TM_ROW0" || w == "*TM_ROW1" || w == "*TM_ROW2") {
      // Character 7 of the keyword is the row digit, so "*TM_ROW2" fills row[2].
      if (!ReadVec3(words, &row[w[7] - '0'])) return BadNumber(fileName, "*TM_ROW");
    } else if (w == "*MESH_NUMVERTEX") {
      int n = 0;
      if (!words->NextInt(&n)) return BadNumber(fileName, "*MESH_NUMVERTEX");
      if (n < 0 || n > kMaxTable) return Bad(fileName, "*MESH_NUMVERTEX", n, kMaxTable + 1);
      tempVertex.assign(static_cast<size_t>(n), Vec3{});
    } else if (w == "*MESH_VERTEX") {
      int i = 0;
      Vec3 v;
      if (!words->NextInt(&i) || !ReadVec3(words, &v))
        return BadNumber(fileName, "*MESH_VERTEX");
      if (i < 0 || i >= static_cast<int>(tempVertex.size()))
        return Bad(fileName, "*MESH_VERTEX", i, static_cast<int>(tempVertex.size()));
      // Turns the file's z-up axes into y-up ones: (1, 2, 3) becomes (1, 3, -2). The normals go
      // through the same swap below and have to stay in step with it.
      tempVertex[i] = {v.x, v.z, -v.y};
    } else if (w == "*MESH_NUMFACES") {
      int f = 0;
      if (!words->NextInt(&f)) return BadNumber(fileName, "*MESH_NUMFACES");
      qdbg("%d faces\n", f);
      qdbg("%d vertices\n", static_cast<int>(tempVertex.size()));
      if (f == 0) return false;
      // A second count would resize the arrays under the faces and bursts already collected.
      if (faces > 0) {
        qerr("ASE import '%s': a second *MESH_NUMFACES in one mesh", fileName);
        return false;
      }
      // Beyond this the 16-bit indices would wrap and the mesh draw wrongly.
      if (f < 0 || f > kMaxFaces) {
        qerr("DGeodeASEImport: indices overflow (%d faces; limit is %d per mesh)", f, kMaxFaces);
        return false;
      }
      // From here on faces is above zero, which needFaces and the range checks use as proof that
      // the per-corner arrays exist. Each face takes 9 floats, for three corners of x, y and z.
      faces = f;
      pos.assign(9 * static_cast<size_t>(f), 0.0f);
      nrm.assign(9 * static_cast<size_t>(f), 0.0f);
      idx.assign(3 * static_cast<size_t>(f), 0);
      corners->assign(3 * static_cast<size_t>(f), 0);
      qdbg("ASE: allocate %d indices", 3 * f);
    } else if (w == "*MESH_FACE") {
      if (!needFaces("*MESH_FACE")) return false;
      int n = 0, c[3] = {0, 0, 0};
      std::string label;
      words->Next(&label);  // "n:"
      // atoi stops at the colon, so "12:" gives 12. The check below insists on the colon, which
      // refuses a label that is no face number.
      n = std::atoi(label.c_str());
      if (label.empty() || label.back() != ':' || n < 0 || n >= faces)
        return Bad(fileName, "*MESH_FACE", n, faces);
      for (int k = 0; k < 3; k++) {
        words->Next(&label);  // "A:", "B:", "C:"
        if (!words->NextInt(&c[k])) return BadNumber(fileName, "*MESH_FACE");
        if (c[k] < 0 || c[k] >= static_cast<int>(tempVertex.size())) {
          qerr("MESH_FACE v%d (%d) out of range (0..%d)", k + 1, c[k],
               static_cast<int>(tempVertex.size()));
          // A bad corner is reported and moved to vertex 0, so one broken face does not stop the
          // import.
          c[k] = 0;
        }
      }
      for (int k = 0; k < 3; k++) {
        (*corners)[3 * n + k] = c[k];
        // The vertex table can be empty here, because corners were set to 0 above even when there
        // is no vertex 0; the position is then the origin.
        const Vec3 v = tempVertex.empty() ? Vec3{} : tempVertex[c[k]];
        pos[9 * n + 3 * k] = v.x;
        pos[9 * n + 3 * k + 1] = v.y;
        pos[9 * n + 3 * k + 2] = v.z;
        // Vertices are not shared, so the index equals the corner's position: corner 1 of face 2
        // is vertex 7, with its floats starting at pos[21].
        idx[3 * n + k] = static_cast<std::uint16_t>(3 * n + k);
      }
      // The edge flags and smoothing groups up to the material number; a
      // face without one keeps the current material and leaves the block's
      // braces alone.
      int m = bursts.empty() ? 0 : bursts.back().material;
      for (;;) {
        // The position is taken before each word so that a brace or the next *MESH_FACE can be put
        // back for the outer loop. Swallowing a brace would upset its depth count, and swallowing
        // the keyword would lose a face.
        const size_t at = words->Tell();
        if (!words->Next(&w)) break;
        if (w == "*MESH_MTLID") {
          if (!words->NextInt(&m)) return BadNumber(fileName, "*MESH_MTLID");
          if (m < 0 || m >= kMaxAseMaterials)
            return Bad(fileName, "*MESH_MTLID", m, kMaxAseMaterials);
          break;
        }
        if (w == "}" || w == "{" || w == "*MESH_FACE") {
          words->Seek(at);
          break;
        }
      }
      // A burst is a run of faces with one material, measured in position floats, 9 per face.
      // Faces 0 to 3 with material 0 and faces 4 and 5 with material 2 give {0, 36, 0} and {36,
      // 18, 2}. The start comes from the face number but the count grows with each face read, so
      // this relies on faces coming in ascending order.
      if (bursts.empty() || m != bursts.back().material) {
        if (bursts.size() < DGeob::kMaxBursts)
          bursts.push_back({9 * n, 0, m});
        else
          qwarn("DGeode:ImportASE(): max face burst (%d) maxed out",
                static_cast<int>(bursts.size()));
      }
      // When the burst limit is reached, the face still counts towards the last burst and is drawn
      // with that burst's material.
      bursts.back().count += 9;
    } else if (w == "*MESH_VERTEXNORMAL") {
      // The vertex number i is read but not used: normals are stored in order of arrival, three
      // per face, to match the split corners.
      int i = 0;
      Vec3 v;
      if (!words->NextInt(&i) || !ReadVec3(words, &v))
        return BadNumber(fileName, "*MESH_VERTEXNORMAL");
      if (!needFaces("*MESH_VERTEXNORMAL")) return false;
      if (normalsRead >= 3 * faces) {
        qwarn("ASE: too many MESH_VERTEXNORMAL entries; current %d, max %d\n", normalsRead,
              3 * faces);
        continue;
      }
      // Multiplies the normal as a row vector by the 3x3 matrix. The rows may carry a scale, hence
      // the division by the length afterwards; a zero normal stays zero.
      Vec3 t{v.x * row[0].x + v.y * row[1].x + v.z * row[2].x,
             v.x * row[0].y + v.y * row[1].y + v.z * row[2].y,
             v.x * row[0].z + v.y * row[1].z + v.z * row[2].z};
      const float len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
      if (len > 0) t = {t.x / len, t.y / len, t.z / len};
      nrm[3 * normalsRead] = t.x;
      nrm[3 * normalsRead + 1] = t.z;
      nrm[3 * normalsRead + 2] = -t.y;
      normalsRead++;
    } else if (w == "*MESH_NUMTVERTEX") {
      int t = 0;
      if (!words->NextInt(&t)) return BadNumber(fileName, "*MESH_NUMTVERTEX");
      if (!needFaces("*MESH_NUMTVERTEX")) return false;
      qdbg("%d temporary texture vertices; actual #tvertices allocated=%d\n", t, 3 * faces);
      if (t < 0 || t > kMaxTable) return Bad(fileName, "*MESH_NUMTVERTEX", t, kMaxTable + 1);
      // A count of 0 leaves haveTexCoords false, so that a later *MESH_FACEMAPLIST can still
      // supply the coordinates.
      if (t > 0) {
        tempTVertex.assign(static_cast<size_t>(t), Vec3{});
        uv.assign(6 * static_cast<size_t>(faces), 0.0f);
        haveTexCoords = true;
      }
    } else if (w == "*MESH_TVERT") {
      int i = 0;
      Vec3 v;
      if (!words->NextInt(&i) || !ReadVec3(words, &v)) return BadNumber(fileName, "*MESH_TVERT");
      const int t = static_cast<int>(tempTVertex.size());
      if (i < 0 || i >= t) {
        qerr("ASE: MESH_TVERT %d out of range 0..%d", i, t);
        // An entry out of range goes to slot 0, or is dropped when the table has no slots.
        if (t == 0) continue;
        i = 0;
      }
      tempTVertex[i] = v;
    } else if (w == "*MESH_NUMTVFACES") {
      int n = 0;
      words->NextInt(&n);
      qdbg("ASE: %d texture faces\n", n);
    } else if (w == "*MESH_TFACE" || w == "*MESH_CFACE") {
      const bool tex = w == "*MESH_TFACE";
      int n = 0, c[3] = {0, 0, 0};
      if (!words->NextInt(&n) || !words->NextInt(&c[0]) || !words->NextInt(&c[1]) ||
          !words->NextInt(&c[2]))
        return BadNumber(fileName, tex ? "*MESH_TFACE" : "*MESH_CFACE");
      if (n < 0 || n >= faces) return Bad(fileName, tex ? "*MESH_TFACE" : "*MESH_CFACE", n, faces);
      // The index check below also guards the output array: a filled texture table means that uv
      // has been allocated, and a filled colour table means the same for rgb. A face that comes
      // before its table is refused there.
      const std::vector<Vec3>& table = tex ? tempTVertex : tempColour;
      for (int k = 0; k < 3; k++) {
        if (c[k] < 0 || c[k] >= static_cast<int>(table.size()))
          return Bad(fileName, tex ? "*MESH_TFACE vertex" : "*MESH_CFACE colour", c[k],
                     static_cast<int>(table.size()));
        const Vec3& v = table[c[k]];
        if (tex) {
          uv[6 * n + 2 * k] = v.x;
          uv[6 * n + 2 * k + 1] = v.y;
        } else {
          rgb[9 * n + 3 * k] = v.x;
          rgb[9 * n + 3 * k + 1] = v.y;
          rgb[9 * n + 3 * k + 2] = v.z;
        }
      }
    } else if (w == "*MESH_FACEMAPLIST") {
      if (!needFaces("*MESH_FACEMAPLIST")) return false;
      if (haveTexCoords) {
        qwarn("%s: has both regular texcoords (MESH_NUMTVERTEX) and MESH_FACEMAPLIST types",
              fileName);
      } else {
        uv.assign(6 * static_cast<size_t>(faces), 0.0f);
        haveTexCoords = true;
        faceMapRead = 0;
      }
    } else if (w == "*MESH_FACEMAPVERT") {
      Vec3 v;
      if (!ReadVec3(words, &v)) return BadNumber(fileName, "*MESH_FACEMAPVERT");
      if (!haveTexCoords || faceMapRead >= 3 * faces) {
        qwarn("ASE: too many MESH_FACEMAPVERT entries; current %d, max %d\n", faceMapRead,
              haveTexCoords ? 3 * faces : 0);
        continue;
      }
      // Here the second number becomes u and the first v, the reverse of *MESH_TVERT: "0.1 0.7 0"
      // stores u = 0.7 and v = 0.1.
      uv[2 * faceMapRead] = v.y;
      uv[2 * faceMapRead + 1] = v.x;
      faceMapRead++;
    } else if (w == "*MESH_NUMCVERTEX") {
      int c = 0;
      if (!words->NextInt(&c)) return BadNumber(fileName, "*MESH_NUMCVERTEX");
      if (!needFaces("*MESH_NUMCVERTEX")) return false;
      if (c < 0 || c > kMaxTable) return Bad(fileName, "*MESH_NUMCVERTEX", c, kMaxTable + 1);
      haveColours = true;
      rgb.assign(9 * static_cast<size_t>(faces), 0.0f);
      if (c > 0) tempColour.assign(static_cast<size_t>(c), Vec3{});
    } else if (w == "*MESH_VERTCOL") {
      int i = 0;
      Vec3 v;
      if (!words->NextInt(&i) || !ReadVec3(words, &v))
        return BadNumber(fileName, "*MESH_VERTCOL");
      if (i < 0 || i >= static_cast<int>(tempColour.size()))
        return Bad(fileName, "*MESH_VERTCOL", i, static_cast<int>(tempColour.size()));
      tempColour[i] = v;
    } else if (w == "*MATERIAL_REF") {
      int m = 0;
      if (!words->NextInt(&m)) return BadNumber(fileName, "*MATERIAL_REF");
      const int count = geob->GetModel() ? geob->GetModel()->GetMaterialCount() : 0;
      // Number 0 is accepted even when the model has no materials; any higher number must exist in
      // the table.
      if (m < 0 || (m > 0 && m >= count)) return Bad(fileName, "*MATERIAL_REF", m, count);
      geob->SetMaterialIndex(m);
    } else if (w == "*MESH_MAPPINGCHANNEL") {
      int channel = 0;
      words->NextInt(&channel);
      // An extra channel repeats keywords such as *MESH_TVERT, which would overwrite the main
      // coordinates if they were read here. The skip consumes both of the block's braces, so depth
      // stays right.
      if (!ASESkipBlock(words, 0)) {
        qwarn("DGeodImportASE: unexpected EOF");
        return false;
      }
    }
  }
  if (faces == 0) {
    qerr("ASE import '%s': a mesh object without faces", fileName);
    return false;
  }
  const int n = 3 * faces;
  geob->SetVertices(pos.data(), n);
  geob->SetIndices(idx.data(), n);
  geob->SetNormals(nrm.data(), n);
  if (haveColours) geob->SetVertexColors(rgb.data(), n);
  if (haveTexCoords) {
    if (const DMaterial* mat = geob->GetBurstMaterial(0)) {
      // The material's tiling and offset are worked into the coordinates, with the tiling centred
      // on 0.5. For u = 1, tiling 2 and offset 0.25 the result is 0.5 * 2 + 0.5 - 0.5 = 1. One
      // material's values apply to the whole mesh, whatever its bursts use.
      const float uTile = mat->GetUVW(2), vTile = mat->GetUVW(3);
      const float uOff = mat->GetUVW(0), vOff = mat->GetUVW(1);
      for (int i = 0; i < n; i++) {
        uv[2 * i] = (uv[2 * i] - 0.5f) * uTile + 0.5f - uTile * uOff;
        uv[2 * i + 1] = (uv[2 * i + 1] - 0.5f) * vTile + 0.5f - vTile * vOff;
      }
    }
    geob->SetTexCoords(uv.data(), n);
  } else if (geob->GetBurstMaterial(0)) {
    qwarn("DGeobImportASE: file %s has no texture coordinates", fileName);
  }
  geob->ClearBursts();
  for (const Burst& b : bursts) geob->AddBurst(b.start, b.count, b.material, 3);
  return true;
}

// Words that match no keyword are passed over, and reaching the end of the file is the normal way
// out. After false, the model keeps the materials and geobs added so far. corners is emptied for
// each mesh, so it ends up describing the last one.
bool DGeodeImportASE(DGeode* model, std::vector<int>* corners, const char* path) {
  qdbg("DGeode:ImportASE(fname=%s)\n", path);
  DTextWords words;
  if (!words.Open(path)) {
    qwarn("Can't open ASE file '%s'", path);
    return false;
  }
  const std::string dir = DirectoryOf(path);
  DMaterial* current = nullptr;
  // -1 while the material itself is being read; any other value means that its submaterial 0 is.
  int subMaterial = -1;
  std::string w;
  auto value = [&](float* v) { return words.NextFloat(v); };
  while (words.Next(&w)) {
    if (w == "*GEOMOBJECT") {
      if (model->GetGeobCount() >= kMaxGeomObjects) {
        qerr("Too many geomobjects in ASE, max=%d", kMaxGeomObjects);
        // Further meshes are dropped, but the import still succeeds with those already read.
        break;
      }
      corners->clear();
      auto* g = new DGeob(model);
      // Added before it is read, so that the model owns the geob even if the import of the mesh
      // fails.
      model->AddGeob(g);
      qdbg("new Geob @%p\n", static_cast<void*>(g));
      if (!DGeobImportASE(g, &words, corners, path)) return false;
    } else if (w == "*MATERIAL_COUNT") {
      int n = 0;
      if (!words.NextInt(&n) || n < 0) {
        qerr("ASE import '%s': bad *MATERIAL_COUNT", path);
        return false;
      }
      if (n > kMaxAseMaterials) {
        qwarn("ASE import; max #materials exceeded (%d, max %d)", n, kMaxAseMaterials);
        n = kMaxAseMaterials;
      }
      // This also refuses a model that already had materials before the import, since *MATERIAL
      // numbers would then pick the wrong entries.
      if (model->GetMaterialCount() > 0) {
        qerr("ASE import '%s': a second *MATERIAL_COUNT", path);
        return false;
      }
      for (int i = 0; i < n; i++) model->AddMaterial(new DMaterial());
      current = nullptr;
      qdbg("%d materials\n", n);
    } else if (w == "*MATERIAL") {
      int i = 0;
      if (!words.NextInt(&i) || i < 0) {
        qerr("ASE import '%s': bad *MATERIAL number", path);
        return false;
      }
      const int count = model->GetMaterialCount();
      if (count == 0) {
        qerr("ASE import '%s': *MATERIAL %d without *MATERIAL_COUNT", path, i);
        return false;
      }
      if (i >= count) {
        qwarn("ASE import; material %d out of range (0..%d)", i, count - 1);
        // A number past the end falls back to the last material, which then takes the settings:
        // with 3 materials, number 5 writes to material 2.
        i = count - 1;
      }
      current = model->GetMaterial(i);
      subMaterial = -1;
      qdbg("  material %d (@%p)\n", i, static_cast<void*>(current));
    } else if (w == "*NUMSUBMTLS") {
      int n = 0;
      words.NextInt(&n);
      qwarn("%d submaterials but multi/sub materials are flattened\n", n);
    } else if (w == "*SUBMATERIAL") {
      int k = 0;
      if (!words.NextInt(&k)) {
        qerr("ASE import '%s': bad *SUBMATERIAL number", path);
        return false;
      }
      qdbg("    submaterial %d\n", k);
      if (!current) {
        qerr("ASE import: no current material, but SUBMATERIAL seen.");
      } else if (k < 1) {
        // The block is not skipped, so the submaterial's values go into the parent material. Only
        // its name is held back, by the test at *MATERIAL_NAME.
        subMaterial = k;
        qwarn("ASE multi/sub materials: submaterial #0 read in material itself, not as a "
              "submaterial");
      } else {
        qwarn("ASE multi/sub materials: submaterial #%d skipped", k);
        if (!ASESkipBlock(&words, 0)) break;
      }
    } else if (w == "*BITMAP") {
      std::string bitmap;
      words.Next(&bitmap);
      qdbg("Bitmap '%s'\n", bitmap.c_str());
      // Only the file-name part: a path in the file never leaves the model's
      // folder (or its parent, where texture folders sit).
      const std::string name = DModelTextureFileName(bitmap);
      if (name.empty()) {
        qwarn("ASE import '%s': bitmap '%s' names no file", path, bitmap.c_str());
        continue;
      }
      std::string image = dir + name;
      qdbg("  try '%s'\n", image.c_str());
      // For "cars/a.ase" and "wood.tga" this tries cars/wood.tga and cars/../wood.tga, then leaves
      // the bare name to LoadImage.
      if (!QFileExists(image.c_str())) {
        image = dir + "../" + name;
        qdbg("  try2 '%s'\n", image.c_str());
        if (!QFileExists(image.c_str())) image = name;
      }
      qdbg("  material image %s (base %s)\n", image.c_str(), name.c_str());
      if (current) current->LoadImage(image.c_str(), nullptr, nullptr);
    } else if (w == "*UVW_U_OFFSET" || w == "*UVW_V_OFFSET" || w == "*UVW_U_TILING" ||
               w == "*UVW_V_TILING" || w == "*UVW_ANGLE") {
      // Slots 0 to 3 must keep this order, because DGeobImportASE reads offsets from 0 and 1 and
      // tiling from 2 and 3.
      const int slot = w == "*UVW_U_OFFSET"   ? 0
                       : w == "*UVW_V_OFFSET" ? 1
                       : w == "*UVW_U_TILING" ? 2
                       : w == "*UVW_V_TILING" ? 3
                                              : 4;
      float v = 0;
      if (value(&v) && current) current->SetUVW(slot, v);
    } else if (w == "*MATERIAL_NAME") {
      std::string name;
      words.Next(&name);
      if (current && subMaterial == -1) current->SetName(name.c_str());
    } else if (w == "*MATERIAL_CLASS") {
      std::string name;
      words.Next(&name);
      if (current) current->SetClassName(name.c_str());
    } else if (w == "*MATERIAL_AMBIENT" || w == "*MATERIAL_DIFFUSE" ||
               w == "*MATERIAL_SPECULAR") {
      float r = 0, g = 0, b = 0;
      if (!value(&r) || !value(&g) || !value(&b) || !current) continue;
      if (w == "*MATERIAL_AMBIENT") current->SetAmbient(r, g, b, 1);
      else if (w == "*MATERIAL_DIFFUSE") current->SetDiffuse(r, g, b, 1);
      else current->SetSpecular(r, g, b, 1);
    } else if (w == "*MATERIAL_SHINE") {
      float s = 0;
      // Scales the file's fraction to OpenGL's shininess range, which ends at 128, so 0.25 becomes
      // 32.
      if (value(&s) && current) current->SetShininess(128 * s);
    } else if (w == "*MATERIAL_TRANSPARENCY") {
      float t = 0;
      if (value(&t) && current) {
        const float* d = current->GetDiffuse();
        // Opacity goes into the diffuse alpha with the colour kept, so 0.25 gives alpha 0.75.
        // *MATERIAL_DIFFUSE sets alpha to 1, so it has to come before this keyword.
        current->SetDiffuse(d[0], d[1], d[2], 1 - t);
        current->SetTransparency(t);
      }
    }
  }
  return true;
}
