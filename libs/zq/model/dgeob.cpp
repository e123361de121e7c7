/*
 * Holds one mesh: vertices, optional per-vertex arrays and 16-bit indices, split into bursts that
 * each draw a range of indices with one material. Arrays may be longer than their count, because
 * PadArrays lengthens those present with zeros to the vertex capacity, so that an index below the
 * vertex count finds an entry in each. ImportDOF reads all chunks first, then pads, repairs
 * indices, stores the bounds and generates what is missing, in that order. The setters of drawn
 * arrays and the geometry edits end in RefreshVBO, which uploads again only while the buffers are
 * on.
 */
#include "zq/model/dgeob.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "platform/os/ostime.h"
#include "zq/math/dmatrix3.h"
#include "zq/model/ddofreader.h"
#include "zq/model/ddofwriter.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/zqshaderhooks.h"

namespace {

// GetBoundingBox starts its minimum here and its maximum at the negative, so the first vertex
// inside that range replaces both.
constexpr float kBoxStart = 99999.0f;

// A zero-filled qcalloc block of `entries` entries (at least one) of `width`
// values of T each, or null.
template <class T>
T* NewArray(std::int64_t entries, int width = 1) {
  // At least one entry, so an empty array is still non-null and stays distinct from an absent one.
  if (entries < 1) entries = 1;
  const std::int64_t bytes = entries * width * static_cast<std::int64_t>(sizeof(T));
  // The size is worked out in 64 bits and refused above 2147483647 bytes, so a large count can't
  // wrap to a small block.
  if (bytes > 0x7FFFFFFF) return nullptr;
  return static_cast<T*>(qcalloc(static_cast<size_t>(bytes)));
}

template <class T>
void FreeArray(T*& p) {
  if (p) qfree(p);
  p = nullptr;
}

// Grows a zero-padded array to `need` entries of `width` floats.
bool GrowFloats(float*& p, int* capacity, int need, int width) {
  if (*capacity >= need) return true;
  float* grown = NewArray<float>(need, width);
  if (!grown) return false;
  // Copies by capacity, not count, and in entries: 10 entries of 3 floats are 120 bytes. When the
  // allocation above fails, the old array is left as it was.
  if (p) std::memcpy(grown, p, static_cast<size_t>(*capacity) * width * sizeof(float));
  FreeArray(p);
  p = grown;
  *capacity = need;
  return true;
}

const char* ModelName(const DGeode* model) {
  return model ? model->GetName() : "<no_geode>";
}

bool HasContext() {
  return QCurrentGLContext() != nullptr;
}

}  // namespace

DGeob::DGeob(DGeode* owner) : model(owner) {
  box.Clear();
  center = DVector3(0, 0, 0);
}

DGeob::~DGeob() {
  Free();
}

void DGeob::Free() {
  DisableVBO();
  FreeArray(vertices);
  FreeArray(indices);
  FreeArray(normals);
  FreeArray(texCoords);
  FreeArray(vertexColors);
  FreeArray(tangents);
  FreeArray(ovrt);
  // The counts go with the arrays: loops such as the one in ScaleVertices test only the count, not
  // the pointer.
  vertexCount = indexCount = normalCount = texCoordCount = vertexColorCount = ovrtCount = 0;
  vertexCapacity = normalCapacity = texCoordCapacity = vertexColorCapacity = 0;
  burstCount = 0;
}

// ---------------------------------------------------------------- setters

bool DGeob::SetVertices(const float* xyz, int count) {
  if (count < 0) return false;
  FreeArray(vertices);
  // Tangents are sized by the vertex count, and GenerateTangents keeps any it finds, so the old
  // ones must go here.
  FreeArray(tangents);
  vertexCount = vertexCapacity = 0;
  if (count > 0) {
    vertices = NewArray<float>(count, 3);
    if (!vertices) return false;
    if (xyz) std::memcpy(vertices, xyz, static_cast<size_t>(count) * 12);
    vertexCount = vertexCapacity = count;
  }
  // With more vertices than before, the normals, texture coordinates and colours that exist are
  // lengthened with zeros.
  PadArrays();
  RefreshVBO();
  return true;
}

bool DGeob::SetIndices(const std::uint16_t* data, int count) {
  if (count < 0) return false;
  FreeArray(indices);
  indexCount = 0;
  if (count > 0) {
    indices = NewArray<std::uint16_t>(count);
    if (!indices) return false;
    if (data) std::memcpy(indices, data, static_cast<size_t>(count) * 2);
    indexCount = count;
  }
  PadArrays();
  RefreshVBO();
  return true;
}

namespace {

// Replaces an array, and leaves it absent when n is 0. With 10 normals for 24 vertices the block
// holds 24 entries, the last 14 zero, while the count stays 10.
bool SetFloatArray(float*& p, int* count, int* capacity, const float* data, int n, int width,
                   int need) {
  FreeArray(p);
  *count = *capacity = 0;
  if (n <= 0) return true;
  const int cap = std::max(n, need);
  p = NewArray<float>(cap, width);
  if (!p) return false;
  if (data) std::memcpy(p, data, static_cast<size_t>(n) * width * sizeof(float));
  *count = n;
  *capacity = cap;
  return true;
}

}  // namespace

bool DGeob::SetVertexArray(float*& p, int* count, int* capacity, const float* data, int n,
                           int width) {
  if (n < 0) return false;
  if (!SetFloatArray(p, count, capacity, data, n, width, vertexCapacity)) return false;
  RefreshVBO();
  return true;
}

bool DGeob::SetNormals(const float* xyz, int count) {
  return SetVertexArray(normals, &normalCount, &normalCapacity, xyz, count, 3);
}

bool DGeob::SetTexCoords(const float* uv, int count) {
  return SetVertexArray(texCoords, &texCoordCount, &texCoordCapacity, uv, count, 2);
}

bool DGeob::SetVertexColors(const float* rgb, int count) {
  return SetVertexArray(vertexColors, &vertexColorCount, &vertexColorCapacity, rgb, count, 3);
}

bool DGeob::SetOVRT(const float* xyz, int count) {
  int capacity = 0;
  // Neither padded nor uploaded, since the drawing here never uses these positions; the capacity
  // is thrown away.
  return SetFloatArray(ovrt, &ovrtCount, &capacity, xyz, count, 3, 0);
}

// Stores the range as given, without comparing it with the index list; DrawBurst cuts it when
// drawing. Start and count are in the units that DrawBurst divides by vpp.
bool DGeob::AddBurst(int start, int count, int material, int vpp) {
  if (burstCount >= kMaxBursts) {
    qwarn("DGeob:AddBurst(); max (%d) reached (geode %s)", kMaxBursts, ModelName(model));
    return false;
  }
  burstStart[burstCount] = start;
  burstLength[burstCount] = count;
  burstMaterial[burstCount] = material;
  burstVPP[burstCount] = vpp;
  burstCount++;
  return true;
}

bool DGeob::PadArrays() {
  // Indices that the load sets to 0 must still find a vertex.
  const int need = std::max(vertexCount, indexCount > 0 ? 1 : 0);
  // Vertices come first, because the other arrays are grown to the vertex capacity. Six indices
  // without any vertices give a need of 1.
  if (need > 0 && !GrowFloats(vertices, &vertexCapacity, need, 3)) return false;
  if (normals && !GrowFloats(normals, &normalCapacity, vertexCapacity, 3)) return false;
  if (texCoords && !GrowFloats(texCoords, &texCoordCapacity, vertexCapacity, 2)) return false;
  if (vertexColors && !GrowFloats(vertexColors, &vertexColorCapacity, vertexCapacity, 3))
    return false;
  return true;
}

// ---------------------------------------------------------------- DOF

bool DGeob::ImportDOF(QFile* file) {
  DDOFReader reader(file);
  return ImportDOF(reader);
}

bool DGeob::ImportDOF(DDOFReader& r) {
  // The old mesh goes at once. A later false return can leave a partly loaded geob, but each count
  // is set only after its array was read in full.
  Free();
  const char* mname = ModelName(model);
  char id[4];
  std::int32_t length = 0;
  if (!r.ReadId(id) || !r.ReadInt(&length)) {
    r.SetDamaged("geob cut off");
    return false;
  }
  if (DDOFReader::IdIs(id, "GOB0")) {
    qwarn("Geode %s holds a geob in the old GOB0 layout, which can't be read", mname);
    // Skipped as a whole, so the reader stands at the next chunk and isn't marked as damaged
    // unless the length is wrong.
    r.Skip(length);
    return false;
  }

  bool outOfMemory = false;
  bool haveTexCoords = false;
  for (;;) {
    if (!r.ReadId(id)) {
      r.SetDamaged("geob ends before GEND");
      return false;
    }
    // GEND is an id alone, so it has to be tested before a length is read.
    if (DDOFReader::IdIs(id, "GEND")) break;
    if (!r.ReadInt(&length)) return false;
    std::int32_t n = 0;
    if (DDOFReader::IdIs(id, "GHDR")) {
      std::int32_t words[3];
      if (!r.ReadInts(words, 3)) return false;
      // The stored flags are read but not used: Free has dropped the buffers, and a FLAG_VBO taken
      // from the file would make EnableVBO return without uploading.
      flags = 0;
      paintFlags = words[1];
      materialIndex = words[2];
    } else if (DDOFReader::IdIs(id, "INDI")) {
      if (!r.ReadCount(&n, 2, "index")) return false;
      if (n == 0) qwarn("Geode %s has empty index geob; better to remove it.", mname);
      FreeArray(indices);
      indexCount = 0;
      indices = NewArray<std::uint16_t>(n);
      if (!indices) {
        outOfMemory = true;
        break;
      }
      if (!r.ReadShorts(indices, n)) return false;
      indexCount = n;
    } else if (DDOFReader::IdIs(id, "VERT")) {
      if (!r.ReadCount(&n, 12, "vertex")) return false;
      if (n == 0) qwarn("Geode %s has empty vertex (VERT) chunk; better to remove it.", mname);
      FreeArray(vertices);
      vertexCount = vertexCapacity = 0;
      vertices = NewArray<float>(n, 3);
      if (!vertices) {
        outOfMemory = true;
        break;
      }
      // NewArray gives at least one entry, and the capacity has to say so for PadArrays.
      vertexCapacity = std::max(n, 1);
      if (!r.ReadFloats(vertices, n * 3)) return false;
      vertexCount = n;
    } else if (DDOFReader::IdIs(id, "OVRT")) {
      // Carried through unchanged; the positions drawn are VERT's.
      if (!r.ReadCount(&n, 12, "OVRT vertex")) return false;
      FreeArray(ovrt);
      ovrtCount = 0;
      ovrt = NewArray<float>(n, 3);
      if (!ovrt) {
        outOfMemory = true;
        break;
      }
      if (!r.ReadFloats(ovrt, n * 3)) return false;
      ovrtCount = n;
    } else if (DDOFReader::IdIs(id, "NORM") || DDOFReader::IdIs(id, "VCOL") ||
               DDOFReader::IdIs(id, "TVER")) {
      const bool isNormals = DDOFReader::IdIs(id, "NORM");
      const bool isColors = DDOFReader::IdIs(id, "VCOL");
      const int width = isNormals || isColors ? 3 : 2;
      // The three optional arrays share one path: references and pointers pick the members, and
      // width is 3 floats, or 2 for texture coordinates.
      float*& array = isNormals ? normals : (isColors ? vertexColors : texCoords);
      int* count = isNormals ? &normalCount : (isColors ? &vertexColorCount : &texCoordCount);
      int* capacity =
          isNormals ? &normalCapacity : (isColors ? &vertexColorCapacity : &texCoordCapacity);
      if (!r.ReadCount(&n, width * 4, isNormals ? "normal" : (isColors ? "colour" : "tvertex")))
        return false;
      if (!isNormals && !isColors) {
        // Set even for a count of 0, so that an empty TVER chunk isn't reported as missing after
        // the loop.
        haveTexCoords = true;
        if (std::strcmp(mname, "wheel-lf.dof") == 0)
          qdbg("wheel; TVER %d v's, vertices=%d, indices=%d\n", n, vertexCount, indexCount);
      }
      FreeArray(array);
      *count = *capacity = 0;
      if (isNormals && n == 0) {
        // No normals: they are generated after the load.
      } else {
        if (n < vertexCount) {
          if (isNormals)
            qwarn("Geode %s doesn't have enough normals (%d, need %d)", mname, n, vertexCount);
          else if (isColors)
            qwarn("Geode %s doesn't have enough vertex colors (%d, need %d)", mname, n,
                  vertexCount);
          else
            qwarn("Geode %s doesn't have enough tvertices (%d, need %d)", mname, n, vertexCount);
        }
        // vertexCount is what has been read so far. When this chunk comes before VERT it is still
        // 0, and PadArrays lengthens the array after the loop.
        const int cap = std::max(n, vertexCount);
        array = NewArray<float>(cap, width);
        if (!array) {
          outOfMemory = true;
          break;
        }
        *capacity = std::max(cap, 1);
        if (!r.ReadFloats(array, n * width)) return false;
        *count = n;
      }
    } else if (DDOFReader::IdIs(id, "BRST")) {
      if (!r.ReadCount(&n, 16, "burst")) return false;
      if (n > kMaxBursts)
        qwarn("Geode %s has a geob with %d bursts but max=%d", mname, n, kMaxBursts);
      const int keep = std::min(n, static_cast<std::int32_t>(kMaxBursts));
      // The file holds four whole tables in a row: all starts, then lengths, materials and vpp
      // values. Each has to be read to its full n, even when only kMaxBursts entries are kept, or
      // the next table would start in the wrong place.
      std::vector<std::int32_t> work(static_cast<size_t>(n));
      int* tables[4] = {burstStart, burstLength, burstMaterial, burstVPP};
      for (int* table : tables) {
        if (!r.ReadInts(work.data(), n)) return false;
        std::copy(work.begin(), work.begin() + keep, table);
      }
      burstCount = keep;
    } else {
      char text[5];
      DDOFReader::IdText(id, text);
      qwarn("Skipping unknown geob chunk '%s' of length 0x%x (geode %s)\n", text,
            static_cast<unsigned>(length), mname);
      if (!r.Skip(length)) return false;
    }
  }
  // Padding waits until here because the chunks may come in any order. It precedes FixIndices,
  // which sends bad indices to vertex 0.
  if (outOfMemory || !PadArrays()) {
    qwarn("DGeob:ImportDOF(%s); out of memory", mname);
    return false;
  }

  FixIndices();
  for (int i = 0; i < burstCount; i++) {
    const int vpp = burstVPP[i];
    if (vpp != 3 && vpp != 4) continue;  // reported when drawn
    const std::int64_t first = burstStart[i] / vpp;
    const std::int64_t n = burstLength[i] / vpp;
    if (first < 0 || n < 0 || first + n > indexCount)
      qwarn("Geode %s has a burst (%d) reaching outside its %d indices; drawn cut", mname, i,
            indexCount);
  }
  StoreBounds();
  if (!haveTexCoords) {
    qwarn("Geode %s has geobs without texcoords; generating fake values", mname);
    FreeArray(texCoords);
    texCoords = NewArray<float>(vertexCapacity, 2);
    if (!texCoords) {
      qwarn("DGeob:ImportDOF(%s); out of memory", mname);
      return false;
    }
    texCoordCount = vertexCount;
    texCoordCapacity = std::max(vertexCapacity, 1);
  }
  // Last, as tangents need the repaired indices and the texture coordinates; missing normals are
  // made on the way.
  GenerateTangents();
  return true;
}

void DGeob::FixIndices() {
  for (int i = 0; i < indexCount; i++) {
    if (indices[i] >= vertexCount) {
      qwarn("Geode %s has bad indices in geob (index[%d]=%d>%d vertices.", ModelName(model), i,
            indices[i], vertexCount);
      // The triangle is bent rather than removed, which keeps the index count and so the burst
      // ranges. Vertex 0 exists because PadArrays ran before.
      indices[i] = 0;
    }
  }
}

bool DGeob::ExportDOF(QFile* file) const {
  DDOFWriter writer(file);
  return ExportDOF(writer);
}

bool DGeob::ExportDOF(DDOFWriter& w) const {
  // Sub-chunk lengths are known beforehand and written directly; only GOB1 gets its length
  // patched. Tangents aren't written, as ImportDOF makes them again.
  const int gob = w.BeginChunk("GOB1");
  w.WriteId("GHDR");
  w.WriteInt(12);
  w.WriteInt(static_cast<std::int32_t>(flags));
  w.WriteInt(paintFlags);
  w.WriteInt(materialIndex);

  w.WriteId("INDI");
  // Four bytes for the count and two for each index: 36 indices give 76.
  w.WriteInt(4 + 2 * indexCount);
  w.WriteInt(indexCount);
  w.WriteShorts(indices, indexCount);

  // VERT goes before the per-vertex arrays, because ImportDOF compares their counts with the
  // vertices it has already read.
  w.WriteId("VERT");
  w.WriteInt(4 + 12 * vertexCount);
  w.WriteInt(vertexCount);
  w.WriteFloats(vertices, vertexCount * 3);

  if (texCoords) {
    w.WriteId("TVER");
    w.WriteInt(4 + 8 * texCoordCount);
    w.WriteInt(texCoordCount);
    w.WriteFloats(texCoords, texCoordCount * 2);
  }
  if (normals) {
    w.WriteId("NORM");
    w.WriteInt(4 + 12 * normalCount);
    w.WriteInt(normalCount);
    w.WriteFloats(normals, normalCount * 3);
  }
  if (vertexColors) {
    w.WriteId("VCOL");
    w.WriteInt(4 + 12 * vertexColorCount);
    w.WriteInt(vertexColorCount);
    w.WriteFloats(vertexColors, vertexColorCount * 3);
  }
  w.WriteId("BRST");
  w.WriteInt(4 + 16 * burstCount);
  w.WriteInt(burstCount);
  w.WriteInts(burstStart, burstCount);
  w.WriteInts(burstLength, burstCount);
  w.WriteInts(burstMaterial, burstCount);
  w.WriteInts(burstVPP, burstCount);
  if (ovrt) {
    w.WriteId("OVRT");
    w.WriteInt(4 + 12 * ovrtCount);
    w.WriteInt(ovrtCount);
    w.WriteFloats(ovrt, ovrtCount * 3);
  }
  w.WriteId("GEND");
  // Called after GEND, so the GOB1 length includes that id.
  w.EndChunk(gob);
  return w.IsOK();
}

// ---------------------------------------------------------------- queries

DMaterial* DGeob::GetBurstMaterial(int b) const {
  // materialIndex picks the model's material and b one of its sub-materials, cut to the range:
  // with 3 of them, 7 gives the last, 2. A material without sub-materials is returned itself.
  if (!model || model->GetMaterialCount() <= 0) return nullptr;
  DMaterial* m = model->GetMaterial(materialIndex);
  if (!m) return nullptr;
  const int subs = m->GetSubMaterialCount();
  if (subs <= 0) return m;
  if (b < 0) b = 0;
  if (b >= subs) b = subs - 1;
  return m->GetSubMaterial(b);
}

int DGeob::FindBurst(int position) const {
  for (int i = 0; i < burstCount; i++) {
    // Only the end is tested, so the bursts have to be in ascending order, and a position in a gap
    // gives the burst after it. With bursts 0+9 and 9+18, position 9 gives 1.
    if (position < static_cast<std::int64_t>(burstStart[i]) + burstLength[i]) return i;
  }
  return -1;
}

DBox DGeob::GetBoundingBox() const {
  DBox b;
  if (vertexCount <= 0 || !vertices) {
    b.Clear();
    return b;
  }
  b.min = DVector3(kBoxStart, kBoxStart, kBoxStart);
  b.max = DVector3(-kBoxStart, -kBoxStart, -kBoxStart);
  for (int i = 0; i < vertexCount; i++) {
    const float* v = vertices + 3 * i;
    b.min.x = std::min(b.min.x, v[0]);
    b.min.y = std::min(b.min.y, v[1]);
    b.min.z = std::min(b.min.z, v[2]);
    b.max.x = std::max(b.max.x, v[0]);
    b.max.y = std::max(b.max.y, v[1]);
    b.max.z = std::max(b.max.z, v[2]);
  }
  return b;
}

void DGeob::StoreBounds() {
  // Runs after a load. The vertex setter and the edits below don't call it, so the stored bounds
  // keep their old values until it is called.
  box = GetBoundingBox();
  center = DVector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                    (box.min.z + box.max.z) * 0.5f);
  radius = box.GetRadius();
}

// ---------------------------------------------------------------- painting

void DGeob::DrawBurst(int i) const {
  const int vpp = burstVPP[i];
  if (vpp != 3 && vpp != 4) {
    qwarn("DGeob; draw poly NYI\n");
    return;
  }
  // Stored values come from files: the run is cut to the index list.
  std::int64_t first = burstStart[i] / vpp;
  // With vpp 3, a start of 9 and a length of 18 mean indices 3 to 8, two triangles; with vpp 4, 16
  // and 16 mean indices 4 to 7, one quad.
  std::int64_t n = burstLength[i] / vpp;
  if (first < 0 || n <= 0 || first >= indexCount || !indices) return;
  // The sum is taken in 64 bits. If only 8 indices exist, the run of 6 from index 3 is cut to 5,
  // and OpenGL ignores the incomplete second triangle.
  if (first + n > indexCount) n = indexCount - first;
  glDrawElements(vpp == 3 ? GL_TRIANGLES : GL_QUADS, static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                 indices + first);
}

void DGeob::Paint() {
  const int modelFlags = model ? model->GetModelFlags() : 0;
  // With a preset state the materials aren't prepared, and each burst is drawn at most once,
  // whatever its number of passes.
  const bool preset = (modelFlags & DGeode::STATE_PRESET) != 0;
  bool vertexArrayOn = false;
  bool normalArrayOn = false;
  for (int i = 0; i < burstCount; i++) {
    DMaterial* m = GetBurstMaterial(burstMaterial[i]);
    if (!m) {
      qwarn("DGeob::Paint(); no material in burst %d", i);
      continue;
    }
    if ((flags & FLAG_BLENDED_PASS) && !m->IsBlended()) continue;
    if (!vertexArrayOn) {
      glEnableClientState(GL_VERTEX_ARRAY);
      vertexArrayOn = true;
    }
    const int passes = m->GetPassCount();
    float offsetFactor = 0.0f;
    // The offset factor falls by one with each pass, also when a pass is skipped: 0, -1, -2. For
    // unblended materials with several passes this pulls each layer a little towards the viewer,
    // so that it doesn't flicker against the same surface drawn before it.
    for (int p = 0; p < passes; p++, offsetFactor -= 1.0f) {
      if (!preset) {
        if (!m->PrepareToPaint(p)) continue;
        if (m->IsBlended()) {
          // Blended surfaces don't write depth, so they don't hide what is drawn behind them
          // later.
          glDepthMask(GL_FALSE);
        } else if (passes == 1) {
          glDepthMask(GL_TRUE);
        } else {
          if (p == 0) {
            glDisable(GL_BLEND);
          } else {
            glPolygonOffset(offsetFactor, 0.0f);
            glEnable(GL_POLYGON_OFFSET_FILL);
          }
          glDepthMask(p < passes - 1 ? GL_TRUE : GL_FALSE);
        }
      }
      if (modelFlags & DGeode::FALSE_COLORS) {
        // Models and materials get different colours from their addresses.
        const auto modelBits = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(model) >> 6);
        const auto materialBits = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(m) >> 6);
        // With model bits 3, burst 2 gets (3 + 2) / 256, about 0.02; each of the material's low
        // three bits that is set raises one channel to 1.
        const float base = static_cast<float>((modelBits & 7) + static_cast<unsigned>(i)) / 256.0f;
        const float colour[4] = {(materialBits & 1) ? 1.0f : base, (materialBits & 2) ? 1.0f : base,
                                 (materialBits & 4) ? 1.0f : base, 0.0f};
        glDisable(GL_TEXTURE_2D);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, colour);
      }
      glVertexPointer(3, GL_FLOAT, 0, vertices);
      if (normals) {
        if (!normalArrayOn) {
          glEnableClientState(GL_NORMAL_ARRAY);
          normalArrayOn = true;
        }
        glNormalPointer(GL_FLOAT, 0, normals);
      } else if (normalArrayOn) {
        glDisableClientState(GL_NORMAL_ARRAY);
        normalArrayOn = false;
      }
      if (texCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
      }
      if (vertexColors && !(m->GetFlags() & DMaterial::FLAG_FLAT_COLOR)) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, vertexColors);
        glDisable(GL_LIGHTING);
      }
      DrawBurst(i);
      if (preset) break;
      m->UnprepareLayer(p);
    }
    // Puts depth writing and polygon offset back, so that the next burst starts without this one's
    // settings.
    glDepthMask(GL_TRUE);
    if (passes > 1) {
      glPolygonOffset(0.0f, 0.0f);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
  if (vertexArrayOn) {
    glDisableClientState(GL_VERTEX_ARRAY);
    if (normalArrayOn) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
}

void DGeob::PaintBurst(int i) {
  if (!InBurst(i)) return;
  // Sets only the pointer: the caller must have GL_VERTEX_ARRAY on and the material set up.
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  if (normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
  }
  if (texCoords) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  }
  if (vertexColors) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, vertexColors);
    glDisable(GL_LIGHTING);
  }
  DrawBurst(i);
  if (normals) glDisableClientState(GL_NORMAL_ARRAY);
  if (texCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (vertexColors) glDisableClientState(GL_COLOR_ARRAY);
}

void DGeob::DrawTriangles() {
  if (indexCount <= 0) return;
  if (indexBuffer && qglBindBufferARB) {
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    // With a buffer bound the last argument is an offset, so null means its start. An adjacency
    // buffer begins with the plain index list, so the same call draws from it too.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return;
  }
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

// ---------------------------------------------------------------- buffers

bool DGeob::WantsAdjacency() const {
  // The geob's material's shader asks for it (for geometry shaders that
  // draw triangles with adjacency); the shader library above this one reads
  // its flags for us.
  constexpr int kShaderWantsAdjacency = 0x400;
  if (!model) return false;
  const DMaterial* m = model->GetMaterial(materialIndex);
  return m && (zqShaderFlags(m->GetShader()) & kShaderWantsAdjacency) != 0;
}

void DGeob::EnableVBO() {
  // Data changed while the buffers are on is not uploaded by another call here; RefreshVBO is the
  // way to do that.
  if (flags & FLAG_VBO) return;
  flags |= FLAG_VBO;
  bool ok = HasContext() && qglGenBuffersARB && qglBindBufferARB && qglBufferDataARB;
  auto upload = [&ok](unsigned& name, GLenum target, const void* data, std::int64_t bytes) {
    if (!ok) return;
    if (name == 0) {
      GLuint n = 0;
      qglGenBuffersARB(1, &n);
      name = n;
    }
    if (name == 0) {
      ok = false;
      return;
    }
    qglBindBufferARB(target, name);
    qglBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
  };
  upload(vertexBuffer, GL_ARRAY_BUFFER_ARB, vertices, static_cast<std::int64_t>(vertexCount) * 12);
  // The arrays hold at least the vertex count (reads pad short ones), and a
  // renderer drawing from the buffers reads that many.
  if (normals)
    upload(normalBuffer, GL_ARRAY_BUFFER_ARB, normals,
           static_cast<std::int64_t>(normalCapacity) * 12);
  if (texCoords)
    upload(texCoordBuffer, GL_ARRAY_BUFFER_ARB, texCoords,
           static_cast<std::int64_t>(std::min(vertexCount, texCoordCapacity)) * 8);
  if (vertexColors)
    upload(colorBuffer, GL_ARRAY_BUFFER_ARB, vertexColors,
           static_cast<std::int64_t>(std::min(vertexCount, vertexColorCapacity)) * 12);
  if (indexCount > 0 && indices) {
    if (WantsAdjacency()) {
      std::vector<std::uint16_t> adjacency;
      BuildAdjacency(&adjacency);
      flags |= FLAG_ADJACENCY;
      upload(indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB, adjacency.data(),
             static_cast<std::int64_t>(adjacency.size()) * 2);
    } else {
      flags &= ~FLAG_ADJACENCY;
      upload(indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB, indices,
             static_cast<std::int64_t>(indexCount) * 2);
    }
  }
  if (qglBindBufferARB && HasContext()) {
    // While a buffer stays bound, OpenGL takes array pointers as offsets into it, which would
    // break the drawing from memory in Paint.
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  }
  if (!ok) {
    qwarn("DGeob:EnableVBO(); can't generate VBO buffers (%s)", ModelName(model));
    // Removes the buffers made before the failure and clears the flag, so a later call can try
    // again.
    DisableVBO();
  }
}

void DGeob::DisableVBO() {
  flags &= ~(FLAG_VBO | FLAG_ADJACENCY);
  unsigned* names[5] = {&vertexBuffer, &indexBuffer, &normalBuffer, &texCoordBuffer, &colorBuffer};
  for (unsigned* name : names) {
    // Without a current context the delete is left out, but the names are cleared all the same.
    if (*name != 0 && qglDeleteBuffersARB && HasContext()) {
      const GLuint n = *name;
      qglDeleteBuffersARB(1, &n);
    }
    *name = 0;
  }
}

void DGeob::RefreshVBO() {
  if (!(flags & FLAG_VBO)) return;
  // The buffers are made anew, so their names can change; don't keep them across an edit.
  DisableVBO();
  EnableVBO();
}

void DGeob::BuildAdjacency(std::vector<std::uint16_t>* out) const {
  const int n = indices ? indexCount : 0;
  // The result is the plain list followed by a corner and a neighbour for each index: 6 indices
  // give 6 + 12 = 18 entries. The neighbour is the far corner of the triangle across the edge from
  // this corner to the next, as OpenGL's triangles with adjacency expect.
  out->assign(static_cast<size_t>(n) * 3, 0);
  if (n == 0) return;
  std::copy(indices, indices + n, out->begin());
  const int triangles = n / 3;
  for (int i = 0; i < triangles * 3; i++) {
    const int t = i / 3;
    const std::uint16_t a = indices[i];
    const std::uint16_t b = indices[3 * t + (i + 1) % 3];
    const std::uint16_t c = indices[3 * t + (i + 2) % 3];
    // On an open edge the triangle's own third corner stands in. For triangles 0 1 2 and 2 1 3,
    // the first gives the pairs 0 2, 1 3 and 2 1.
    std::uint16_t neighbour = c;
    if (a != b && c != a && c != b) {
      for (int u = 0; u < triangles; u++) {
        const std::uint16_t* tri = indices + 3 * u;
        auto has = [tri](std::uint16_t v) { return tri[0] == v || tri[1] == v || tri[2] == v; };
        // A triangle that also has c is this one or has the same corners, so it is passed over.
        if (!has(a) || !has(b) || has(c)) continue;
        for (int k = 0; k < 3; k++) {
          if (tri[k] != a && tri[k] != b) {
            neighbour = tri[k];
            break;
          }
        }
        break;
      }
    }
    (*out)[static_cast<size_t>(n) + 2 * static_cast<size_t>(i)] = a;
    (*out)[static_cast<size_t>(n) + 2 * static_cast<size_t>(i) + 1] = neighbour;
  }
  // A trailing partial triangle keeps its corners as their own neighbours.
  for (int i = triangles * 3; i < n; i++) {
    (*out)[static_cast<size_t>(n) + 2 * static_cast<size_t>(i)] = indices[i];
    (*out)[static_cast<size_t>(n) + 2 * static_cast<size_t>(i) + 1] = indices[i];
  }
}

// ---------------------------------------------------------------- geometry

void DGeob::ScaleVertices(float sx, float sy, float sz) {
  if (sx == 0 && sy == 0 && sz == 0)
    qwarn("DGeob:ScaleVertices() scaling by 0; model will be invisible");
  for (int i = 0; i < vertexCount; i++) {
    vertices[3 * i] *= sx;
    vertices[3 * i + 1] *= sy;
    vertices[3 * i + 2] *= sz;
  }
  RefreshVBO();
}

void DGeob::TranslateVertices(float dx, float dy, float dz) {
  for (int i = 0; i < vertexCount; i++) {
    vertices[3 * i] += dx;
    vertices[3 * i + 1] += dy;
    vertices[3 * i + 2] += dz;
  }
  RefreshVBO();
}

void DGeob::RotateY(float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  for (int i = 0; i < vertexCount; i++) {
    float* v = vertices + 3 * i;
    // Both old values are needed for both results. A quarter turn takes (1, 0, 0) to (0, 0, -1);
    // the angle is in radians.
    const float x = v[0];
    const float z = v[2];
    v[0] = x * c + z * s;
    v[2] = z * c - x * s;
  }
  RefreshVBO();
}

void DGeob::RotateXYZ(float ax, float ay, float az) {
  const float cx = std::cos(ax), sx = std::sin(ax);
  const float cy = std::cos(ay), sy = std::sin(ay);
  const float cz = std::cos(az), sz = std::sin(az);
  for (int i = 0; i < vertexCount; i++) {
    float* v = vertices + 3 * i;
    float x = v[0], y = v[1], z = v[2];
    // Turns about x, then y, then z, each working on the result of the one before. A quarter turn
    // in ax takes (0, 1, 0) to (0, 0, 1), and one in az takes (1, 0, 0) to (0, -1, 0). Normals are
    // left alone; TransformNormals is there for them.
    const float y1 = y * cx - z * sx;
    const float z1 = y * sx + z * cx;
    y = y1;
    z = z1;
    const float x2 = x * cy + z * sy;
    const float z2 = z * cy - x * sy;
    x = x2;
    z = z2;
    const float x3 = x * cz + y * sz;
    const float y3 = y * cz - x * sz;
    v[0] = x3;
    v[1] = y3;
    v[2] = z;
  }
  RefreshVBO();
}

void DGeob::TransformNormals(const DMatrix3& m) {
  for (int i = 0; i < normalCount; i++) {
    float* n = normals + 3 * i;
    const float x = n[0], y = n[1], z = n[2];
    // The results aren't normalised, so m has to be a pure rotation if the normals are to keep
    // their length.
    n[0] = m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z;
    n[1] = m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z;
    n[2] = m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z;
  }
  RefreshVBO();
}

bool DGeob::GenerateNormals() {
  if (!normals) {
    if (vertexCount <= 0) return false;
    normals = NewArray<float>(vertexCapacity, 3);
    if (!normals) {
      qerr("No memory for normals");
      return false;
    }
    normalCount = vertexCount;
    normalCapacity = vertexCapacity;
  }
  // Face normals are summed into the array, so it starts at zero, padding included; normals
  // already there are replaced.
  std::memset(normals, 0, static_cast<size_t>(normalCapacity) * 12);
  const int limit = std::min(vertexCount, normalCapacity);
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    if (i0 >= limit || i1 >= limit || i2 >= limit) continue;
    const DVector3 p0(vertices[3 * i0], vertices[3 * i0 + 1], vertices[3 * i0 + 2]);
    const DVector3 p1(vertices[3 * i1], vertices[3 * i1 + 1], vertices[3 * i1 + 2]);
    const DVector3 p2(vertices[3 * i2], vertices[3 * i2 + 1], vertices[3 * i2 + 2]);
    DVector3 face;
    face.Cross(p0 - p2, p1 - p2);
    DVector3 unit;
    // Each face adds a unit vector, so large and small triangles weigh the same at a shared
    // corner.
    face.GetNormalized(unit);
    for (int k : {i0, i1, i2}) {
      normals[3 * k] += unit.x;
      normals[3 * k + 1] += unit.y;
      normals[3 * k + 2] += unit.z;
    }
  }
  for (int i = 0; i < normalCount; i++) {
    DVector3 n(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
    n.Normalize();
    normals[3 * i] = n.x;
    normals[3 * i + 1] = n.y;
    normals[3 * i + 2] = n.z;
  }
  RefreshVBO();
  return true;
}

void DGeob::EnsureNormals() {
  if (!normals) GenerateNormals();
}

void DGeob::DropNormals() {
  FreeArray(normals);
  normalCount = normalCapacity = 0;
  // Making the buffers anew also removes the normal buffer, as EnableVBO uploads normals only when
  // they exist.
  RefreshVBO();
}

void DGeob::GenerateTangents() {
  // Existing tangents are kept, so new texture coordinates alone don't change them; SetVertices
  // and Free discard them.
  if (tangents) return;
  EnsureNormals();
  if (!normals || vertexCount <= 0) return;
  tangents = NewArray<float>(vertexCount, 3);
  if (!tangents) return;
  auto st = [this](int v, float* s, float* t) {
    if (texCoords && v < texCoordCapacity) {
      *s = texCoords[2 * v];
      *t = texCoords[2 * v + 1];
    } else {
      *s = *t = 0.0f;
    }
  };
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    const DVector3 p0(vertices[3 * i0], vertices[3 * i0 + 1], vertices[3 * i0 + 2]);
    const DVector3 p1(vertices[3 * i1], vertices[3 * i1 + 1], vertices[3 * i1 + 2]);
    const DVector3 p2(vertices[3 * i2], vertices[3 * i2 + 1], vertices[3 * i2 + 2]);
    float s0, t0, s1, t1, s2, t2;
    st(i0, &s0, &t0);
    st(i1, &s1, &t1);
    st(i2, &s2, &t2);
    const DVector3 e1 = p1 - p0;
    const DVector3 e2 = p2 - p0;
    const float ds1 = s1 - s0, dt1 = t1 - t0, ds2 = s2 - s0, dt2 = t2 - t0;
    float det = ds1 * dt2 - ds2 * dt1;
    // Keeps the sign but holds the size at 1e-6 or more, to avoid dividing by zero. With the
    // all-zero fake coordinates both products below are 0 too, so the triangle adds nothing.
    if (std::fabs(det) < 1e-6f) det = det < 0 ? -1e-6f : 1e-6f;
    // Solves for the direction in which s grows. With edges (2, 0, 0) and (0, 2, 0) and texture
    // steps (1, 0) and (0, 1), det is 1 and the tangent is (2, 0, 0).
    const DVector3 tangent = (e1 * dt2 - e2 * dt1) / det;
    for (int k : {i0, i1, i2}) {
      tangents[3 * k] += tangent.x;
      tangents[3 * k + 1] += tangent.y;
      tangents[3 * k + 2] += tangent.z;
    }
  }
  const int withNormals = std::min(vertexCount, normalCapacity);
  for (int i = 0; i < vertexCount; i++) {
    DVector3 t(tangents[3 * i], tangents[3 * i + 1], tangents[3 * i + 2]);
    if (i < withNormals) {
      const DVector3 n(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
      // Takes out the part along the normal: with n (0, 0, 1), a sum of (3, 0, 4) becomes (3, 0,
      // 0), and then (1, 0, 0) when normalised.
      t = t - n * n.Dot(t);
    }
    t.Normalize();
    tangents[3 * i] = t.x;
    tangents[3 * i + 1] = t.y;
    tangents[3 * i + 2] = t.z;
  }
}

// ---------------------------------------------------------------- checks

bool DGeob::CheckIndexRanges() const {
  const char* mname = ModelName(model);
  // Goes on after a bad index so that every one is reported. The tests use counts, not capacities,
  // so an index into the zero padding is also an error.
  bool ok = true;
  for (int i = 0; i < indexCount; i++) {
    const int index = indices[i];
    if (index >= vertexCount) {
      qerr("DGeob (geode %s); index %d is out of vertex range 0..%d.", mname, index, vertexCount);
      ok = false;
    }
    if (normals && index >= normalCount) {
      qerr("DGeob (geode %s); index %d is out of normals range 0..%d.", mname, index, normalCount);
      ok = false;
    }
    if (texCoords && index >= texCoordCount) {
      qerr("DGeob (geode %s); index %d is out of texCoord range 0..%d.", mname, index,
           texCoordCount);
      ok = false;
    }
    if (vertexColors && index >= vertexColorCount) {
      qerr("DGeob (geode %s); index %d is out of vcolor range 0..%d.", mname, index,
           vertexColorCount);
      ok = false;
    }
  }
  return ok;
}

int DGeob::CheckDegenerate() const {
  int count = 0;
  auto close = [this](int a, int b) {
    const float* p = vertices + 3 * a;
    const float* q = vertices + 3 * b;
    return std::fabs(p[0] - q[0]) < 0.0001f && std::fabs(p[1] - q[1]) < 0.0001f &&
           std::fabs(p[2] - q[2]) < 0.0001f;
  };
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const int i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
    // Repeated indices are warned about but not counted; the result counts triangles whose indices
    // differ but whose corners coincide.
    if (i0 == i1 || i0 == i2 || i1 == i2) {
      qwarn("Degenerate vertex by indices: %d/%d/%d", i0, i1, i2);
      continue;
    }
    if (i0 >= vertexCapacity || i1 >= vertexCapacity || i2 >= vertexCapacity) continue;
    if (close(i1, i0) || close(i2, i0) || close(i2, i1)) {
      count++;
      qwarn("Degenerate vertex! index=%d, vertex=%p\n", t / 3, static_cast<const void*>(vertices));
    }
  }
  if (count > 0) qwarn("CheckDegenerate() found %d degenerate tris\n", count);
  return count;
}

void DGeob::FlipFaces(int b) {
  if (b == -1) {
    qwarn("DGeob:FlipFaces(%d) NYI", b);
    return;
  }
  if (!InBurst(b)) return;
  // Reads the burst as triangles with nine units in each: start 9 and length 18 give i0 = 3 and n
  // = 2.
  const int i0 = burstStart[b] / 3;
  const int n = burstLength[b] / 9;
  qdbg("DGeob:FlipFaces(); i0=%d, n=%d\n", i0, n);
  for (int t = 0; t < n; t++) {
    const std::int64_t at = static_cast<std::int64_t>(i0) + 3 * static_cast<std::int64_t>(t);
    if (at < 0 || at + 2 >= indexCount) break;
    std::uint16_t* tri = indices + at;
    qdbg("%d, %d, %d ->", tri[0], tri[1], tri[2]);
    // Swapping two corners reverses the winding and with it the side that faces out; the normals
    // aren't changed.
    std::swap(tri[1], tri[2]);
    qdbg(" %d, %d, %d\n", tri[0], tri[1], tri[2]);
  }
  RefreshVBO();
}

// ---------------------------------------------------------------- diagnostics

bool DGeob::DumpToFile(const char* fileName) const {
  QFile file(fileName, QFile::WRITE);
  if (!file.IsOpen()) return false;
  char line[256];
  std::snprintf(line, sizeof line, "DGeob (from geode %s)\n", ModelName(model));
  file.Write(line);
  std::snprintf(line, sizeof line, "%d vertices\n", vertexCount);
  file.Write(line);
  for (int i = 0; i < vertexCount; i++) {
    std::snprintf(line, sizeof line, "V%d: %.3f %.3f %.3f\n", i,
                  static_cast<double>(vertices[3 * i]), static_cast<double>(vertices[3 * i + 1]),
                  static_cast<double>(vertices[3 * i + 2]));
    file.Write(line);
  }
  std::snprintf(line, sizeof line, "\n%d indices\n", indexCount);
  file.Write(line);
  for (int i = 0; i < indexCount; i++) {
    std::snprintf(line, sizeof line, "I%d: %d\n", i, indices[i]);
    file.Write(line);
  }
  return true;
}

void DGeob::DbgPrint(const char* label, int maxVertices) const {
  qdbg("DGeob %d vertices (from geode %s) [%s]\n", vertexCount, ModelName(model),
       label ? label : "");
  const int n = std::min(maxVertices, vertexCount);
  for (int i = 0; i < n; i++)
    qdbg("V%d: %.3f %.3f %.3f\n", i, static_cast<double>(vertices[3 * i]),
         static_cast<double>(vertices[3 * i + 1]), static_cast<double>(vertices[3 * i + 2]));
}

void dgDbg(const DGeob* geob, const char* label) {
  if (!geob) return;
  qdbg("dgDbg(%s); vertex=%p\n", label ? label : "", static_cast<const void*>(geob->GetVertices()));
  osSleepMs(1);
  // These are places in the index list, not vertex numbers; a list of 1200 entries or fewer prints
  // nothing here.
  for (int i = 1200; i <= 1208 && i < geob->GetIndexCount(); i++) {
    const int v = geob->GetIndices()[i];
    if (v >= geob->GetVertexCount()) continue;
    const float* p = geob->GetVertices() + 3 * v;
    qdbg("vertex[%d]=%f %f %f\n", i, static_cast<double>(p[0]), static_cast<double>(p[1]),
         static_cast<double>(p[2]));
    osSleepMs(1);
  }
}
