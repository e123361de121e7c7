/*
 * Binds mesh vertices to bones and moves them with the skeleton, either through arrays for a
 * shader or by computing the positions here. A skin is filled by Import or by Allocate and
 * AddInfluence; its slots fill from the first, and a null bone ends the list, which the loops rely
 * on. Bones are borrowed from the skeleton, so it must outlive the skin's use of them.
 * BuildShaderArrays needs the numbering from Prepare, while the software path reads the bones'
 * bind and world matrices directly.
 */
#include "zq/anim/dskin.h"

#include <cstdio>
#include <new>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "zq/anim/danimfile.h"
#include "zq/anim/dskeleton.h"
#include "zq/model/dgeob.h"

namespace {

// A skin binds one mesh, whose vertices are numbered in 16 bits.
constexpr int kMaxVertices = 65536;

}  // namespace

DSkin::~DSkin() { Clear(); }

void DSkin::Clear() {
  if (vertices) qfree(vertices);
  if (shaderWeights) qfree(shaderWeights);
  if (shaderIndices) qfree(shaderIndices);
  vertices = nullptr;
  shaderWeights = nullptr;
  shaderIndices = nullptr;
  count = 0;
}

// The old contents go first, so they are lost even when this fails. Zero vertices succeed with no
// array; a negative count is refused.
bool DSkin::Allocate(int n) {
  Clear();
  if (n <= 0) return n == 0;
  void* p = qcalloc(static_cast<size_t>(n) * sizeof(DSkinVertex));
  if (!p) {
    qwarn("DSkin:Allocate(); out of memory (%d vertices)", n);
    return false;
  }
  vertices = static_cast<DSkinVertex*>(p);
  for (int i = 0; i < n; i++)
    new (&vertices[i]) DSkinVertex();
  count = n;
  return true;
}

bool DSkin::IsFull(int vertex) const {
  const DSkinVertex* v = GetVertex(vertex);
  // Slots fill in order, so a bone in the last one means that all four are taken.
  return v && v->bones[3] != nullptr;
}

// A free slot takes the weight as given, so NormalizeAll is still needed after filling. With four
// bones present, the new one replaces the smallest weight only if it is larger, and the vertex is
// normalized at once. Weights 0.4, 0.3, 0.2, 0.1 with a new 0.3 become 0.4, 0.3, 0.2, 0.3, and
// dividing by 1.2 gives about 0.33, 0.25, 0.17, 0.25.
bool DSkin::AddInfluence(int vertex, DBone* bone, dfloat weight) {
  DSkinVertex* v = GetVertex(vertex);
  if (!v) return false;
  for (int s = 0; s < 4; s++) {
    if (!v->bones[s]) {
      v->bones[s] = bone;
      v->weights[s] = weight;
      return true;
    }
  }
  int smallest = 0;
  for (int s = 1; s < 4; s++)
    if (v->weights[s] < v->weights[smallest]) smallest = s;
  if (v->weights[smallest] < weight) {
    v->bones[smallest] = bone;
    v->weights[smallest] = weight;
  }
  NormalizeWeights(vertex);
  return true;
}

void DSkin::NormalizeWeights(int vertex) {
  DSkinVertex* v = GetVertex(vertex);
  if (!v) return;
  dfloat sum = 0;
  for (int s = 0; s < 4 && v->bones[s]; s++)
    sum += v->weights[s];
  // A vertex whose weights add up to nothing keeps them rather than turning them into NaN.
  if (sum == 0) return;
  // Weights 2 and 6 become 2/8 = 0.25 and 6/8 = 0.75.
  for (int s = 0; s < 4 && v->bones[s]; s++)
    v->weights[s] /= sum;
}

void DSkin::NormalizeAll() {
  for (int i = 0; i < count; i++)
    NormalizeWeights(i);
}

// Has to be repeated after weights change or Prepare renumbers the bones, since both are copied
// here.
void DSkin::BuildShaderArrays() {
  if (count == 0) return;
  if (shaderWeights) qfree(shaderWeights);
  if (shaderIndices) qfree(shaderIndices);
  const size_t bytes = static_cast<size_t>(count) * 4 * sizeof(dfloat);
  shaderWeights = static_cast<dfloat*>(qcalloc(bytes));
  shaderIndices = static_cast<dfloat*>(qcalloc(bytes));
  if (!shaderWeights || !shaderIndices) return;
  for (int i = 0; i < count; i++) {
    for (int s = 0; s < 4; s++) {
      const DBone* b = vertices[i].bones[s];
      shaderWeights[4 * i + s] = b ? vertices[i].weights[s] : 0;
      // The index counts palette rows of four values, three to a bone, so bone 5 starts at row 15.
      // An empty slot points at row 0 with weight 0 and adds nothing.
      shaderIndices[4 * i + s] = b ? static_cast<dfloat>(3 * b->GetIndex()) : 0;
    }
  }
}

// The caller provides room for GetCount() points. The stored positions stay in the bind pose, so
// repeated calls do not build on each other. A vertex without bones comes out at the origin.
void DSkin::ComputeSkinnedPositions(DVector3* out) const {
  for (int i = 0; i < count; i++) {
    const DSkinVertex& v = vertices[i];
    DVector3 sum(0, 0, 0);
    for (int s = 0; s < 4 && v.bones[s]; s++) {
      const DBone* b = v.bones[s];
      const DMatrix4& bind = b->bind;
      // Rt (p - t) of the bind matrix, then the bone's world transform.
      const DVector3 d(v.position[0] - bind.m[12], v.position[1] - bind.m[13],
                       v.position[2] - bind.m[14]);
      // The transposed rotation serves as its inverse, which holds only while the bind matrix has
      // no scale.
      const DVector3 local(bind.m[0] * d.x + bind.m[1] * d.y + bind.m[2] * d.z,
                           bind.m[4] * d.x + bind.m[5] * d.y + bind.m[6] * d.z,
                           bind.m[8] * d.x + bind.m[9] * d.y + bind.m[10] * d.z);
      DVector3 p;
      b->world.ProjectPoint(local, p);
      const dfloat w = v.weights[s];
      sum = DVector3(sum.x + w * p.x, sum.y + w * p.y, sum.z + w * p.z);
    }
    out[i] = sum;
  }
}

// The skeleton must be read first, because bones are stored by name and one unknown name refuses
// the whole skin. A wrong opening tag leaves the old skin as it was; later failures empty it.
bool DSkin::Import(QFile* file, const DSkeleton* skeleton) {
  using namespace danimfile;
  char tag[5];
  if (!ReadTag(file, tag) || !IsTag(tag, "SKIN")) return false;
  Clear();
  std::int32_t n = 0;
  file->ReadInt(&n);
  // The count comes from the file. A section may end before its count (the records left are
  // empty), so the count is held to what one mesh can have rather than to the bytes left.
  if (n < 0 || n > kMaxVertices) {
    qwarn("DSkin:Import(); vertex count %d out of range 0..%d", n, kMaxVertices);
    return false;
  }
  if (!Allocate(n)) return false;
  auto fail = [&]() {
    Clear();
    return false;
  };
  for (int i = 0; i < n; i++) {
    if (!ReadTag(file, tag)) return fail();
    // An early end keeps the declared count, and the remaining vertices have no bones.
    if (IsTag(tag, "SKIE")) return true;
    if (!IsTag(tag, "WEVR")) return fail();
    DSkinVertex& v = vertices[i];
    for (float& x : v.position)
      file->ReadFloat(&x);
    ReadTag(file, tag);
    int slots = 0;
    // The loop works one tag ahead: DACH opens another influence and a different tag ends it, so a
    // vertex may have none.
    while (IsTag(tag, "DACH") && slots < 4) {
      qstring name;
      file->Read(&name);
      DBone* bone = skeleton ? skeleton->FindBone(name.cstr()) : nullptr;
      if (!bone) return fail();
      float w = 0;
      file->ReadFloat(&w);
      v.bones[slots] = bone;
      v.weights[slots] = w;
      slots++;
      if (!ReadTag(file, tag) || !IsTag(tag, "DACE")) return fail();
      ReadTag(file, tag);
    }
  }
  if (!ReadTag(file, tag) || !IsTag(tag, "SKIE")) return fail();
  return true;
}

bool DSkin::Export(QFile* file) const {
  using namespace danimfile;
  bool ok = WriteTag(file, "SKIN") && file->WriteInt(count) == 4;
  for (int i = 0; i < count && ok; i++) {
    const DSkinVertex& v = vertices[i];
    ok = WriteTag(file, "WEVR");
    for (float x : v.position)
      ok = ok && file->WriteFloat(x) == 4;
    // Names rather than indices are written, so the file does not depend on the palette numbering.
    for (int s = 0; s < 4 && v.bones[s]; s++)
      ok = ok && WriteTag(file, "DACH") && file->WriteString(v.bones[s]->GetName(), true) >= 2 &&
           file->WriteFloat(v.weights[s]) == 4 && WriteTag(file, "DACE");
    ok = ok && WriteTag(file, "WEVE");
  }
  return ok && WriteTag(file, "SKIE");
}

void DSkin::DbgPrint() const {
  for (int i = 0; i < count; i++) {
    const DSkinVertex& v = vertices[i];
    qstring line;
    line += "v: ";
    line += i;
    line += " ";
    line += "wghts:";
    for (int s = 0; s < 4; s++) {
      if (s) line += ", ";
      line += v.weights[s];
    }
    line += "   twght:";
    // The sum of the four weights, about 1 for a normalized vertex.
    line += v.weights[0] + v.weights[1] + v.weights[2] + v.weights[3];
    line += "pos: ";
    for (int k = 0; k < 3; k++) {
      if (k) line += " ";
      line += v.position[k];
    }
    qwarn("%s", line.cstr());
  }
}

bool zqSkinGeob(const DSkin& skin, DGeob* geob) {
  // The counts must match because record i moves mesh vertex i.
  if (!geob || skin.GetCount() == 0 || geob->GetVertexCount() != skin.GetCount() ||
      !geob->GetVertices())
    return false;
  std::vector<DVector3> out(static_cast<size_t>(skin.GetCount()));
  skin.ComputeSkinnedPositions(out.data());
  // In place: the scene's paint records keep pointing at the mesh's own array.
  auto* xyz = const_cast<float*>(geob->GetVertices());
  // Three packed floats per vertex: vertex 2 fills values 6 to 8.
  for (size_t i = 0; i < out.size(); i++) {
    xyz[3 * i] = out[i].x;
    xyz[3 * i + 1] = out[i].y;
    xyz[3 * i + 2] = out[i].z;
  }
  // The buffer object holds its own copy of the vertices and would go on showing the previous
  // pose.
  if (geob->IsVBOEnabled()) geob->RefreshVBO();
  return true;
}
