/*
 * Rebuilds the loaded track as one DOF model per material and grid cell. SplitTrack asks for the
 * cell size and runs Split, which gathers the materials and hands them one by one to
 * SplitByMaterial. That lays a grid over the material's bounding box and, for each cell, lets
 * SplitGeob append the matching triangles to shared corner buffers, which MakeGeode turns into a
 * file and empties again. Split also owns the geometry.ini object that SplitByMaterial fills, so
 * the later steps rely on Split having set it up.
 */
#include "apps/pelvo/petracksplitter.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "apps/pelvo/peasecut.h"
#include "apps/pelvo/pebatchdialog.h"
#include "apps/pelvo/peditor.h"
#include "apps/pelvo/petools.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dtexture.h"

TrackSplitter::TrackSplitter(RTrackVRML* t, const char* outputFolder)
    : track(t), folder(outputFolder ? outputFolder : "output") {}

// Defined here, where QInfo is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
TrackSplitter::~TrackSplitter() = default;

// Materials match by name and not by pointer, since CollectMaterials keeps one entry for equal
// names found in several models. A geob counts wholly under the material of its first burst.
bool TrackSplitter::BelongsTo(const DGeob* geob, int m) const {
  const DMaterial* mat = geob ? geob->GetBurstMaterial(0) : nullptr;
  return mat && mat->GetName() == materials[static_cast<size_t>(m)]->GetName();
}

// Fills materials and keys in step, so index i means the same material in both. The pointers stay
// the track's property and must not outlive it.
void TrackSplitter::CollectMaterials() {
  materials.clear();
  keys.clear();
  std::set<std::string> used;
  for (int n = 0; track && n < track->GetNodeCount(); n++) {
    const DGeode* model = track->GetNode(n)->model.get();
    for (int i = 0; model && i < model->GetMaterialCount(); i++) {
      DMaterial* mat = model->GetMaterial(i);
      if (!mat) continue;
      const bool known = std::any_of(materials.begin(), materials.end(), [&](DMaterial* k) {
        return k->GetName() == mat->GetName();
      });
      if (known) continue;
      if (static_cast<int>(materials.size()) >= kMaxMaterials) {
        qwarn("TrackSplitter: more than %d materials; '%s' and the rest are not split",
              kMaxMaterials, mat->GetName().cstr());
        return;
      }
      // One file-name component, and no '.' that would open a level in geometry.ini; two
      // names that come out alike are told apart.
      std::string key = ASESafeName(mat->GetName().cstr());
      std::replace(key.begin(), key.end(), '.', '_');
      const std::string base = key;
      // Three materials that all come out as "road" get the keys road, road_2 and road_3. The set
      // holds finished keys, so a suffixed name that is already taken is passed over too.
      for (int k = 2; used.count(key); k++)
        key = base + "_" + std::to_string(k);
      used.insert(key);
      materials.push_back(mat);
      keys.push_back(key);
    }
  }
  qdbg("Found %d materials\n", GetMaterialCount());
  for (int i = 0; i < GetMaterialCount(); i++)
    qdbg("mat[%d]=%s\n", i, materials[static_cast<size_t>(i)]->GetName().cstr());
}

// True once at least one model was written and no write failed, also when progress ended the run
// early; geometry.ini then lists the models finished so far.
bool TrackSplitter::Split(bool (*progress)(int, int, const char*)) {
  progressFn = progress;
  cancelled = failed = false;
  written = 0;
  QFileInfo info;
  // The folder has to exist already; nothing here creates it.
  if (!QDirectory::GetInfo(folder.c_str(), &info) || !info.isDirectory) {
    qwarn("TrackSplitter: the output folder '%s' is missing", folder.c_str());
    return false;
  }
  const std::string ini = folder + "/geometry.ini";
  geometry = std::make_unique<QInfo>(ini.c_str(), QInfo::QUIET);
  CollectMaterials();
  if (materials.empty()) {
    qwarn("TrackSplitter: the track has no model to split");
    geometry.reset();
    return false;
  }
  for (int i = 0; i < GetMaterialCount() && !cancelled; i++) {
    if (progressFn && !progressFn(i + 1, GetMaterialCount(), materials[static_cast<size_t>(i)]->GetName().cstr()))
      break;
    glFinish();
    SplitByMaterial(i);
  }
  if (written > 0 && !geometry->Write()) failed = true;
  geometry.reset();
  return !failed && written > 0;
}

bool TrackSplitter::SplitByMaterial(int m) {
  // The floor of 2 also keeps zero and negative sizes out of the divisions below.
  if (cellSize < 2) cellSize = 2;
  qdbg("SplitByMaterial(%d) (%s)\n", m, materials[static_cast<size_t>(m)]->GetName().cstr());
  DBox box;
  bool any = false;
  for (int n = 0; n < track->GetNodeCount(); n++) {
    const DGeode* model = track->GetNode(n)->model.get();
    for (int g = 0; model && g < model->GetGeobCount(); g++) {
      const DGeob* geob = model->GetGeob(g);
      if (!BelongsTo(geob, m) || geob->GetVertexCount() <= 0) continue;
      const DBox b = geob->GetBoundingBox();
      // The first geob seeds the box, so the result does not depend on what a fresh DBox holds.
      if (!any) {
        box = b;
        any = true;
      } else {
        box.min = DVector3(std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y),
                           std::min(box.min.z, b.min.z));
        box.max = DVector3(std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y),
                           std::max(box.max.z, b.max.z));
      }
    }
  }
  // A material can be listed although no geob has it in its first burst. That leaves nothing to
  // write and is no failure.
  if (!any) return true;
  // The cells start 1 m before the box; counted from there they reach past its far side, so
  // that no triangle centre falls behind the last cell.
  const int columns = static_cast<int>((box.max.x - box.min.x + 1) / cellSize) + 1;
  const int rows = static_cast<int>((box.max.z - box.min.z + 1) / cellSize) + 1;
  for (int x = 0; x < columns && !cancelled; x++) {
    // Every cell walks all geobs of the track again, so halving the cell size makes about four
    // times the work.
    for (int z = 0; z < rows && !cancelled; z++) {
      // With cellSize 300 and a box from x 0 to 600, 601 / 300 truncates to 2, so there are three
      // columns, starting at -1, 299 and 599.
      const float ox = cellSize * static_cast<float>(x) + box.min.x - 1;
      const float oz = cellSize * static_cast<float>(z) + box.min.z - 1;
      int flags = 0;
      for (int n = 0; n < track->GetNodeCount(); n++) {
        const RTrackNode* node = track->GetNode(n);
        const DGeode* model = node->model.get();
        for (int g = 0; model && g < model->GetGeobCount(); g++) {
          if (!BelongsTo(model->GetGeob(g), m)) continue;
          SplitGeob(model->GetGeob(g), ox, oz);
          flags |= node->flags;
        }
      }
      if (positions.empty()) continue;
      char cell[64];
      std::snprintf(cell, sizeof cell, "cell_%d_%d", x, z);
      if (MakeGeode(m, cell)) {
        // Key "road" and cell "cell_0_2" give the file road_cell_0_2.dof under the entry
        // objects.roadcell_0_2.
        const std::string& name = keys[static_cast<size_t>(m)];
        const std::string key = "objects." + name + cell;
        geometry->SetString((key + ".file").c_str(), (name + "_" + cell + ".dof").c_str());
        geometry->SetInt((key + ".flags").c_str(), flags);
      }
      // Cancel is asked between cells too: a material of many cells is long work.
      if (progressFn && !progressFn(m + 1, GetMaterialCount(), cell)) cancelled = true;
    }
  }
  return !cancelled;
}

// A triangle goes whole into the cell that holds its centre and is not cut at the border, so a
// model may reach past its cell.
void TrackSplitter::SplitGeob(const DGeob* geob, float ox, float oz) {
  const int n = geob->GetIndexCount() / 3, vertices = geob->GetVertexCount();
  const float* v = geob->GetVertices();
  const std::uint16_t* idx = geob->GetIndices();
  // Normals and texture coordinates are used only when they cover all vertices, so the one index
  // check below serves all three arrays.
  const float* nrm = geob->GetNormalCount() >= vertices ? geob->GetNormals() : nullptr;
  const float* uv = geob->GetTexCoordCount() >= vertices ? geob->GetTexCoords() : nullptr;
  if (!v || !idx) return;
  for (int t = 0; t < n; t++) {
    const int c[3] = {idx[3 * t], idx[3 * t + 1], idx[3 * t + 2]};
    if (c[0] >= vertices || c[1] >= vertices || c[2] >= vertices) continue;
    const float x = (v[3 * c[0]] + v[3 * c[1]] + v[3 * c[2]]) / 3;
    const float z = (v[3 * c[0] + 2] + v[3 * c[1] + 2] + v[3 * c[2] + 2]) / 3;
    // The upper bounds are exclusive: a centre at x 299 goes to the cell starting there, not to
    // the one from -1 to 299. Written as a negated test, it also drops triangles whose centre is
    // NaN.
    if (!(x >= ox && x < ox + cellSize && z >= oz && z < oz + cellSize)) continue;
    for (int k : c) {
      positions.insert(positions.end(), v + 3 * k, v + 3 * k + 3);
      // Missing normals point straight up and missing texture coordinates are zero, which keeps
      // the three buffers at the same corner count.
      if (nrm)
        normals.insert(normals.end(), nrm + 3 * k, nrm + 3 * k + 3);
      else
        normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
      if (uv)
        texCoords.insert(texCoords.end(), uv + 2 * k, uv + 2 * k + 2);
      else
        texCoords.insert(texCoords.end(), {0.0f, 0.0f});
    }
  }
}

bool TrackSplitter::MakeGeode(int m, const char* cell) {
  DMaterial* mat = materials[static_cast<size_t>(m)];
  const std::string& name = keys[static_cast<size_t>(m)];
  const int count = static_cast<int>(positions.size() / 3);
  qdbg("MakeGeode(%s) with %d vertices\n", mat->GetName().cstr(), count);
  DGeode geode((name + "_" + cell).c_str());
  // Whole triangles per mesh, as many meshes as the 16-bit indices need.
  const int perMesh = kMaxMeshVertices / 3 * 3;
  std::vector<std::uint16_t> indices;
  // A cell of 90000 corners becomes two meshes, of 65535 and 24465 corners.
  for (int start = 0; start < count; start += perMesh) {
    const int n = std::min(perMesh, count - start);
    auto* geob = new DGeob(&geode);
    geob->SetVertices(positions.data() + 3 * start, n);
    geob->SetNormals(normals.data() + 3 * start, n);
    geob->SetTexCoords(texCoords.data() + 2 * start, n);
    indices.resize(static_cast<size_t>(n));
    // Corners are not shared, so the indices simply count up; the highest possible, 65534, still
    // fits 16 bits.
    for (int i = 0; i < n; i++)
      indices[static_cast<size_t>(i)] = static_cast<std::uint16_t>(i);
    geob->SetIndices(indices.data(), n);
    geob->AddBurst(0, n * 3, 0, 3);
    geob->SetMaterialIndex(0);
    if (!geode.AddGeob(geob)) {
      delete geob;
      break;
    }
  }
  // Emptied before the export, so the next cell starts clear whether or not this file gets
  // written.
  positions.clear();
  normals.clear();
  texCoords.clear();
  if (mat->GetTextureCount() == 0 && !mat->LoadImage("stub.tga", nullptr, nullptr)) {
    mat->AddStubTexture();
    if (DTexture* t = mat->GetTexture(0)) t->SetName("stub.tga");
  }
  geode.AddMaterial(mat);
  DGeodeOptimize(&geode);
  const std::string path = folder + "/" + name + "_" + cell + ".dof";
  const bool ok = geode.ExportDOF(path.c_str());
  // The material is the track's.
  geode.ReleaseMaterials();
  // A failed file does not stop the run: the other cells are still made, and Split reports the
  // failure at the end.
  if (ok)
    written++;
  else
    failed = true;
  return ok;
}

bool SplitTrack() {
  RTrackVRML* track = EditorTrack();
  if (!track) return false;
  int size = 300;
  if (!AskIntValue("Split track", "Enter cellsize in meters", 300, &size)) return false;
  TrackSplitter splitter(track);
  splitter.cellSize = static_cast<float>(size);
  bool ok;
  {
    // The block closes the progress dialog before the result message appears.
    PBatchDialog dialog("Splitting...", "Splitting DOF files by material and location.");
    ok = splitter.Split(ProgressCallback);
  }
  if (ok)
    EditorMessage("Success", "Track has been split succesfully; check output/*.dof");
  else
    EditorMessage("Error", "The track could not be split; see the log (is there a folder 'output'?)");
  return ok;
}
