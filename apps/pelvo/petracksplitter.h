// TrackSplitter: re-cuts the loaded track's geometry for drawing and culling. For every material
// of the track's models it sorts the triangles into square cells of a grid on the ground plane
// and writes one DOF model per material and cell into the output folder, with a geometry.ini
// that lists them with the flags of the nodes they came from. One per run, main (GL) thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class DGeob;
class DMaterial;
class QInfo;
class RTrackVRML;

class TrackSplitter {
 public:
  static constexpr int kMaxMaterials = 1000;
  // A mesh's 16-bit indices name at most this many vertices; a bigger cell gets more meshes.
  static constexpr int kMaxMeshVertices = 65535;

  explicit TrackSplitter(RTrackVRML* track, const char* outputFolder = "output");
  ~TrackSplitter();
  TrackSplitter(const TrackSplitter&) = delete;
  TrackSplitter& operator=(const TrackSplitter&) = delete;

  // progress(done, total, text) is asked between cells; false stops the split. Returns false
  // when nothing could be read or written (no model, no output folder, a file not written).
  bool Split(bool (*progress)(int done, int total, const char* text) = nullptr);
  void CollectMaterials();
  // False when the split was stopped or a file could not be written.
  bool SplitByMaterial(int m);
  void SplitGeob(const DGeob* geob, float ox, float oz);
  bool MakeGeode(int m, const char* cell);

  float cellSize = 300;
  int GetMaterialCount() const { return static_cast<int>(materials.size()); }
  DMaterial* GetMaterial(int i) const { return materials[static_cast<size_t>(i)]; }
  // The material's name as it appears in file names and geometry.ini keys.
  const std::string& GetMaterialKey(int i) const { return keys[static_cast<size_t>(i)]; }
  int GetWrittenModels() const { return written; }

 private:
  bool BelongsTo(const DGeob* geob, int m) const;

  RTrackVRML* track;
  std::string folder;
  std::vector<DMaterial*> materials;
  std::vector<std::string> keys;
  std::unique_ptr<QInfo> geometry;
  bool (*progressFn)(int, int, const char*) = nullptr;
  bool cancelled = false;
  bool failed = false;
  int written = 0;
  // The cell being gathered: three separate corners per triangle.
  std::vector<float> positions, normals, texCoords;
};
