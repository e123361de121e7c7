// DGeode: a model: a named, paintable scene object made of up to 200 meshes
// (DGeob) sharing a table of up to 1000 materials (DMaterial), with up to nine
// lower-detail versions of itself. Read from and written to DOF files. Owns
// its meshes, materials and (unless told otherwise) its LOD models; shared
// through DGeodeManager. Main (GL) thread.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/math/dbox.h"
#include "zq/math/dvector3.h"
#include "zq/model/dobject.h"

class DDOFReader;
class DGeob;
class DMaterial;
class QArchive;
class QFile;

class DGeode : public DObject {
 public:
  static constexpr int kMaxMaterials = 1000;
  static constexpr int kMaxGeobs = 200;
  static constexpr int kMaxLODs = 10;  // entry 0 is the model itself
  enum {
    FALSE_COLORS = 0x1,    // debug paint
    STATE_PRESET = 0x2,    // geobs draw without material set-up, one pass
    LODS_NOT_OWNED = 0x4,  // Clear leaves the LOD models alone
  };

  explicit DGeode(const char* name);
  ~DGeode() override;
  DGeode(const DGeode&) = delete;
  DGeode& operator=(const DGeode&) = delete;

  // Deletes the owned LOD models, every geob and every material.
  void Clear();

  bool ImportDOF(QFile* file);
  bool ExportDOF(QFile* file) const;
  // Writes the model to a new file beside `path` that replaces it only when complete; on
  // failure the old file stays.
  bool ExportDOF(const char* path) const;

  // Every geob, then every geob again in the blended pass.
  void PaintContent() override;

  // Box of all geobs (inverted +-99999 without geobs); stores its centre.
  DBox GetBoundingBox();

  // Null for an index outside the table.
  DMaterial* GetMaterial(int index) const;
  DMaterial* FindMaterial(const char* name) const;
  // Index of the first exact match, 0 when there is none.
  int FindMaterialIndex(const char* name) const;
  int GetMaterialCount() const { return materialCount; }
  // Appends an owned material; its index, or -1 (with a warning) when full.
  int AddMaterial(DMaterial* m);
  // Empties the material table without deleting the materials: a model that borrowed them
  // from another before it is deleted.
  void ReleaseMaterials();
  // Deletes every material whose keep[i] is 0 and moves the kept ones down
  // in order; keep has one entry per material. Geob material numbers are the
  // caller's to renumber.
  void KeepMaterials(const char* keep);

  DGeob* GetGeob(int index) const;
  int GetGeobCount() const { return geobCount; }
  // Appends an owned geob; false (with a warning) when full.
  bool AddGeob(DGeob* g);

  void SetTextureDir(const char* dir) { textureDir = dir ? dir : ""; }
  const qstring& GetTextureDir() const { return textureDir; }
  // "dir/name" when the texture directory holds it, else "images/name" when
  // that exists, else the name itself.
  void ResolveTexturePath(const char* textureName, qstring* out) const;

  void EnableVBO();
  void DisableVBO();
  void ScaleVertices(float sx, float sy, float sz);
  void TranslateVertices(float dx, float dy, float dz);
  void RotateY(float angleRad);
  void RotateXYZ(float axRad, float ayRad, float azRad);
  void EnsureNormals();
  void GenerateTangents();
  void DropNormals();
  bool CheckIndices() const;
  void SetFalseColours(bool on);
  void SetGeobFlag1();
  void ClearGeobFlag1();
  void SetGeobFlag2(bool on);

  // Levels of detail (filled by the LOD loader). Level 0 is the model itself.
  DGeode* GetLODModel(int level) const;
  // Stores a lower-detail model at level 1..9 (owned unless LODS_NOT_OWNED);
  // false for another level.
  bool SetLODModel(int level, DGeode* lod);
  int GetLODLevel() const { return lodLevel; }
  void SetLODLevel(int level) { lodLevel = level; }
  float GetLODNear() const { return lodNear; }
  float GetLODFar() const { return lodFar; }
  void SetLODDistances(float nearDistance, float farDistance) {
    lodNear = nearDistance;
    lodFar = farDistance;
  }

  // The archive of the model's folder (not owned) and the folder it stands
  // for, set by the model manager while it loads the model from there, so
  // that textures missing on disk are read from the same archive.
  void SetArchive(QArchive* a, const char* prefix) {
    archive = a;
    archivePrefix = a && prefix ? prefix : "";
  }
  QArchive* GetArchive() const { return archive; }
  const qstring& GetArchivePrefix() const { return archivePrefix; }

  const char* GetName() const { return name.cstr(); }
  void SetName(const char* text) { name = text ? text : ""; }
  int GetModelFlags() const { return modelFlags; }
  void SetModelFlags(int mask) { modelFlags |= mask; }
  void ClearModelFlags(int mask) { modelFlags &= ~mask; }
  const DVector3& GetCenter() const { return center; }
  void SetCenter(const DVector3& c) { center = c; }

 private:
  bool ReadMaterials(DDOFReader& reader);
  bool ReadGeobs(DDOFReader& reader);
  void DeleteMaterials();
  void DeleteGeobs();
  template <class Fn>
  void ForEachLODGeob(Fn fn);

  qstring name;
  qstring textureDir;
  QArchive* archive = nullptr;
  qstring archivePrefix;
  DMaterial* materials[kMaxMaterials] = {};
  int materialCount = 0;
  int modelFlags = 0;
  DVector3 center{0, 0, 0};
  DGeode* lods[kMaxLODs] = {};
  int lodLevel = 0;
  float lodNear = 0.0f;
  float lodFar = 99999.0f;
  DGeob* geobs[kMaxGeobs] = {};
  int geobCount = 0;
};
