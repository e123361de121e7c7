/*
 * Loads, saves, paints and transforms a model made of geobs, materials and further detail levels.
 * ImportDOF empties the model, walks the chunks of a DOF file and lets each material and geob read
 * its own part of the stream; ExportDOF writes the same nesting back. The tables are plain arrays
 * with a count, and whatever is removed is set to null, so slots at or above the count stay null.
 * Entry 0 of the LOD array is the model itself, which is why the loops that delete or recurse
 * start at 1.
 */
#include "zq/model/dgeode.h"

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"
#include "zq/model/ddofreader.h"
#include "zq/model/ddofwriter.h"
#include "zq/model/dgeob.h"
#include "zq/model/dmaterial.h"

namespace {

constexpr float kBoxStart = 99999.0f;
// The smallest MAT0 and GOB1 chunks: id, length and the end id.
constexpr int kMinChunk = 12;

}  // namespace

DGeode::DGeode(const char* modelName) : name(modelName ? modelName : "") {
  // With the model as its own level 0, ForEachLODGeob reaches its geobs without a special case.
  lods[0] = this;
}

DGeode::~DGeode() {
  Clear();
}

// Nulling the slots and zeroing the count makes a repeated call harmless, as when ImportDOF clears
// the model and ReadMaterials then deletes again.
void DGeode::DeleteMaterials() {
  for (int i = 0; i < materialCount; i++) {
    delete materials[i];
    materials[i] = nullptr;
  }
  materialCount = 0;
}

void DGeode::DeleteGeobs() {
  for (int i = 0; i < geobCount; i++) {
    delete geobs[i];
    geobs[i] = nullptr;
  }
  geobCount = 0;
}

void DGeode::Clear() {
  // Starting at 0 would delete this object from within its own destructor.
  for (int i = 1; i < kMaxLODs; i++) {
    if (!(modelFlags & LODS_NOT_OWNED)) delete lods[i];
    // The pointer is dropped even when the level is not owned, so its owner must hold another one.
    lods[i] = nullptr;
  }
  DeleteGeobs();
  DeleteMaterials();
}

// ---------------------------------------------------------------- DOF

bool DGeode::ImportDOF(QFile* file) {
  // The old content goes before the header is checked: a refused file leaves an empty model, and a
  // later failure leaves what was read so far.
  Clear();
  DDOFReader r(file);
  char id[4];
  if (!r.ReadId(id) || !DDOFReader::IdIs(id, "DOF1")) return false;
  std::int32_t length = 0;
  // This length is only read past; the loop ends at the EDOF id, not after a number of bytes.
  if (!r.ReadInt(&length)) return false;
  for (;;) {
    if (!r.ReadId(id)) {
      r.SetDamaged("model ends before EDOF");
      return false;
    }
    if (DDOFReader::IdIs(id, "EDOF")) break;
    // Four zero bytes count as the end of the model, and the import still succeeds with the chunks
    // read before them.
    if (std::memcmp(id, "\0\0\0\0", 4) == 0) {
      qwarn(
          "Empty chunk id in geode '%s'; probably an old ZModeler buggy export; use meshmend to "
          "correct.\n",
          name.cstr());
      break;
    }
    if (!r.ReadInt(&length)) return false;
    if (DDOFReader::IdIs(id, "MATS")) {
      if (!ReadMaterials(r)) return false;
    } else if (DDOFReader::IdIs(id, "GEOB")) {
      if (!ReadGeobs(r)) return false;
    } else {
      char text[5];
      DDOFReader::IdText(id, text);
      qwarn("Skipping unknown geode chunk '%s' of length 0x%x (in %s)\n", text,
            static_cast<unsigned>(length), name.cstr());
      if (!r.Skip(length)) return false;
    }
  }
  EnsureNormals();
  return true;
}

bool DGeode::ReadMaterials(DDOFReader& r) {
  std::int32_t count = 0;
  if (!r.ReadCount(&count, kMinChunk, "material")) return false;
  // A second MATS chunk replaces the table instead of adding to it.
  DeleteMaterials();
  if (count > kMaxMaterials) {
    qwarn("Geode contains %d materials but max=%d", count, kMaxMaterials);
    count = kMaxMaterials;
  }
  for (int i = 0; i < count; i++) {
    auto* m = new DMaterial();
    // The material is stored and counted before it is read, so after a failed import it still
    // belongs to the model and Clear deletes it.
    materials[i] = m;
    materialCount = i + 1;
    if (!m->ImportDOF(r, this)) return false;
  }
  return true;
}

bool DGeode::ReadGeobs(DDOFReader& r) {
  std::int32_t count = 0;
  if (!r.ReadCount(&count, kMinChunk, "geob")) return false;
  DeleteGeobs();
  if (count > kMaxGeobs) {
    qwarn("Geode contains %d geobs but max=%d", count, kMaxGeobs);
    count = kMaxGeobs;
  }
  for (int i = 0; i < count; i++) {
    auto* g = new DGeob(this);
    geobs[i] = g;
    geobCount = i + 1;
    if (!g->ImportDOF(r)) {
      // Unlike a material, a geob that fails is taken out again: the count goes back to i, and
      // geobs 0 to i-1 remain.
      delete g;
      geobs[i] = nullptr;
      geobCount = i;
      return false;
    }
  }
  return true;
}

bool DGeode::ExportDOF(QFile* file) const {
  DDOFWriter w(file);
  const int dof = w.BeginChunk("DOF1");
  const int mats = w.BeginChunk("MATS");
  w.WriteInt(materialCount);
  for (int i = 0; i < materialCount; i++)
    materials[i]->ExportDOF(w);
  w.EndChunk(mats);
  const int geob = w.BeginChunk("GEOB");
  w.WriteInt(geobCount);
  for (int i = 0; i < geobCount; i++)
    geobs[i]->ExportDOF(w);
  w.EndChunk(geob);
  // EDOF is written before DOF1 is closed, so the outer chunk encloses both tables and the end id.
  w.WriteId("EDOF");
  w.EndChunk(dof);
  if (!w.IsOK()) qwarn("DGeode:ExportDOF(%s); the model could not be written", name.cstr());
  return w.IsOK();
}

bool DGeode::ExportDOF(const char* path) const {
  QFile file(path, QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen()) {
    qwarn("DGeode:ExportDOF(%s); can't create the file", path ? path : "");
    return false;
  }
  if (!ExportDOF(&file)) return false;
  // Close has to be checked as well, because putting the new file in place of the old one can
  // still fail after every write has succeeded.
  if (!file.Close()) {
    qwarn("DGeode:ExportDOF(%s); the file could not be written; the old one is kept", path);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- painting

void DGeode::PaintContent() {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->Paint();
  // This pass waits until every geob has had its first one, so blended surfaces are drawn over the
  // opaque parts of later geobs too. The flag is cleared again so that the next frame's first pass
  // starts without it.
  for (int i = 0; i < geobCount; i++) {
    geobs[i]->SetFlag(DGeob::FLAG_BLENDED_PASS);
    geobs[i]->Paint();
    geobs[i]->ClearFlag(DGeob::FLAG_BLENDED_PASS);
  }
}

DBox DGeode::GetBoundingBox() {
  DBox box(DVector3(kBoxStart, kBoxStart, kBoxStart), DVector3(-kBoxStart, -kBoxStart, -kBoxStart));
  if (geobCount == 0) {
    center = DVector3(0, 0, 0);
    return box;
  }
  for (int i = 0; i < geobCount; i++)
    box.Merge(geobs[i]->GetBoundingBox());
  // The midpoint on each axis, so x from -1 to 3 gives 1. It overwrites a centre stored with
  // SetCenter.
  center = DVector3((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                    (box.min.z + box.max.z) * 0.5f);
  return box;
}

// ---------------------------------------------------------------- tables

void DGeode::KeepMaterials(const char* keep) {
  // n is the next free slot and never passes i, so no unread entry is overwritten. With keep = {1,
  // 0, 1}, material 1 is deleted, material 2 moves to slot 1 and the count becomes 2.
  int n = 0;
  for (int i = 0; i < materialCount; i++) {
    if (keep[i]) {
      materials[n++] = materials[i];
    } else {
      delete materials[i];
    }
  }
  // The moved pointers still stand in the old tail; left there, they would be second references to
  // live materials.
  for (int i = n; i < materialCount; i++) materials[i] = nullptr;
  materialCount = n;
}

DMaterial* DGeode::GetMaterial(int index) const {
  return index >= 0 && index < materialCount ? materials[index] : nullptr;
}

DMaterial* DGeode::FindMaterial(const char* text) const {
  const int i = FindMaterialIndex(text);
  DMaterial* m = GetMaterial(i);
  // Index 0 means either a match in slot 0 or no match at all, so the name is compared again to
  // tell them apart.
  return m && text && m->GetName() == text ? m : nullptr;
}

int DGeode::FindMaterialIndex(const char* text) const {
  if (!text) return 0;
  for (int i = 0; i < materialCount; i++) {
    if (materials[i] && materials[i]->GetName() == text) return i;
  }
  return 0;
}

void DGeode::ReleaseMaterials() {
  for (int i = 0; i < materialCount; i++)
    materials[i] = nullptr;
  materialCount = 0;
}

int DGeode::AddMaterial(DMaterial* m) {
  // On -1 the material was not taken over and the caller still has to delete it.
  if (!m) return -1;
  if (materialCount >= kMaxMaterials) {
    qwarn("DGeode:AddMaterial(%s); max (%d) reached", name.cstr(), kMaxMaterials);
    return -1;
  }
  materials[materialCount] = m;
  return materialCount++;
}

DGeob* DGeode::GetGeob(int index) const {
  return index >= 0 && index < geobCount ? geobs[index] : nullptr;
}

bool DGeode::AddGeob(DGeob* g) {
  if (!g) return false;
  if (geobCount >= kMaxGeobs) {
    qwarn("DGeode:AddGeob(%s); max (%d) reached", name.cstr(), kMaxGeobs);
    return false;
  }
  geobs[geobCount++] = g;
  return true;
}

void DGeode::ResolveTexturePath(const char* textureName, qstring* out) const {
  const char* texName = textureName ? textureName : "";
  char buffer[1024];
  // For the directory "cars" and the name "wood.tga" the order is cars/wood.tga, images/wood.tga,
  // then plain wood.tga, which is returned without a check that it exists.
  if (textureDir.IsNotEmpty()) {
    std::snprintf(buffer, sizeof buffer, "%s/%s", textureDir.cstr(), texName);
    if (QFileExists(buffer)) {
      *out = buffer;
      return;
    }
  }
  std::snprintf(buffer, sizeof buffer, "images/%s", texName);
  if (QFileExists(buffer)) {
    *out = buffer;
    return;
  }
  *out = texName;
}

// ---------------------------------------------------------------- LODs

DGeode* DGeode::GetLODModel(int level) const {
  return level >= 0 && level < kMaxLODs ? lods[level] : nullptr;
}

bool DGeode::SetLODModel(int level, DGeode* lod) {
  // Level 0 is fixed, and storing the model in one of its own levels would make Clear delete it
  // from inside.
  if (level < 1 || level >= kMaxLODs || lod == this) return false;
  // Storing the same pointer again must not delete it. A null lod is accepted and empties the
  // level.
  if (!(modelFlags & LODS_NOT_OWNED) && lods[level] != lod) delete lods[level];
  lods[level] = lod;
  return true;
}

// Stops at the first empty level: with levels 0, 1 and 3 filled, level 3 is not visited. It takes
// each level's own geobs and does not follow that level's LOD array.
template <class Fn>
void DGeode::ForEachLODGeob(Fn fn) {
  for (int level = 0; level < kMaxLODs && lods[level]; level++) {
    DGeode* m = lods[level];
    for (int i = 0; i < m->geobCount; i++)
      fn(m->geobs[i]);
  }
}

void DGeode::EnableVBO() {
  ForEachLODGeob([](DGeob* g) { g->EnableVBO(); });
}

void DGeode::DisableVBO() {
  ForEachLODGeob([](DGeob* g) { g->DisableVBO(); });
}

void DGeode::ScaleVertices(float sx, float sy, float sz) {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->ScaleVertices(sx, sy, sz);
  // Unlike ForEachLODGeob, this passes over gaps and recurses, so the LOD models of a LOD model
  // are changed too. The transforms below work the same way.
  for (int l = 1; l < kMaxLODs; l++)
    if (lods[l] && lods[l] != this) lods[l]->ScaleVertices(sx, sy, sz);
}

void DGeode::TranslateVertices(float dx, float dy, float dz) {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->TranslateVertices(dx, dy, dz);
  for (int l = 1; l < kMaxLODs; l++)
    if (lods[l] && lods[l] != this) lods[l]->TranslateVertices(dx, dy, dz);
}

void DGeode::RotateY(float a) {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->RotateY(a);
  for (int l = 1; l < kMaxLODs; l++)
    if (lods[l] && lods[l] != this) lods[l]->RotateY(a);
}

void DGeode::RotateXYZ(float ax, float ay, float az) {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->RotateXYZ(ax, ay, az);
  for (int l = 1; l < kMaxLODs; l++)
    if (lods[l] && lods[l] != this) lods[l]->RotateXYZ(ax, ay, az);
}

void DGeode::EnsureNormals() {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->EnsureNormals();
}

void DGeode::GenerateTangents() {
  // Existing tangents are kept, so this call does not refresh them after the vertices have
  // changed.
  for (int i = 0; i < geobCount; i++)
    if (!geobs[i]->GetTangents()) geobs[i]->GenerateTangents();
}

void DGeode::DropNormals() {
  for (int i = 0; i < geobCount; i++)
    geobs[i]->DropNormals();
}

bool DGeode::CheckIndices() const {
  bool ok = true;
  // There is no early exit, so every geob is checked even after one has failed.
  for (int i = 0; i < geobCount; i++)
    if (!geobs[i]->CheckIndexRanges()) ok = false;
  return ok;
}

void DGeode::SetFalseColours(bool on) {
  if (on)
    modelFlags |= FALSE_COLORS;
  else
    modelFlags &= ~FALSE_COLORS;
}

void DGeode::SetGeobFlag1() {
  ForEachLODGeob([](DGeob* g) { g->SetFlag(DGeob::FLAG_1); });
}

void DGeode::ClearGeobFlag1() {
  ForEachLODGeob([](DGeob* g) { g->ClearFlag(DGeob::FLAG_1); });
}

void DGeode::SetGeobFlag2(bool on) {
  ForEachLODGeob([on](DGeob* g) {
    if (on)
      g->SetFlag(DGeob::FLAG_2);
    else
      g->ClearFlag(DGeob::FLAG_2);
  });
}
