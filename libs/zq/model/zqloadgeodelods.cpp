#include "zq/model/zqloadgeodelods.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"
#include "zq/texture/dglobal.h"

bool zqLoadGeodeLODs(const char* path, QArchive* archive, const float* distances, float visibility,
                     int* refs, bool loadLevels) {
  if (!path || !refs) return false;
  const float factor = zqGetDGlobal()->textureDefaults.lodFactor;
  DGeodeManager* manager = zqGetGeodeManager();
  const std::string full(path);
  const size_t slash = full.find_last_of("/\\");
  const std::string dir = slash == std::string::npos ? "." : full.substr(0, slash);
  const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);

  DGeode* base = nullptr;
  DGeode* previous = nullptr;
  const int levels = loadLevels ? DGeode::kMaxLODs : 1;
  for (int i = 0; i < levels; i++) {
    const std::string fileName = i == 0 ? name : stem + "_lod" + std::to_string(i) + ".dof";
    const std::string filePath = dir + "/" + fileName;
    // The model is cached under its path in the folder also when it comes
    // from the archive, so that folders whose archives hold members of one
    // name do not share a model.
    if (!QFileExists(filePath.c_str())) manager->SetArchive(archive, dir.c_str());
    refs[i] = manager->Attach(filePath.c_str());
    manager->SetArchive(nullptr, nullptr);
    DGeode* model = refs[i] > 0 ? manager->GetGeode(refs[i]) : nullptr;
    if (!model) {
      if (i > 0) break;
      qwarn("Can't import DOF '%s'", fileName.c_str());
      qwarn("Highest LOD failed to load; skipping model");
      return false;
    }
    const float nearDistance = distances ? distances[i] * factor : 0.0f;
    model->SetName(fileName.c_str());
    model->SetLODLevel(i);
    model->SetLODDistances(nearDistance, visibility * factor);
    if (i == 0) {
      base = model;
      // A cached base model may hold the levels of an earlier load; they
      // are linked afresh. The levels are the manager's, held by their refs:
      // the base model must not delete them with itself.
      for (int level = 1; level < DGeode::kMaxLODs; level++)
        base->SetLODModel(level, nullptr);
      base->SetModelFlags(DGeode::LODS_NOT_OWNED);
    } else {
      previous->SetLODDistances(previous->GetLODNear(), nearDistance);
      base->SetLODModel(i, model);
    }
    previous = model;
  }
  base->GetBoundingBox();
  for (int i = 1; i < DGeode::kMaxLODs; i++) {
    if (DGeode* lod = base->GetLODModel(i)) lod->SetCenter(base->GetCenter());
  }
  return true;
}
