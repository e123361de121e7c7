// DGeodeManager: the library's shared cache of models by file path. Asking
// twice for one path gives the same model with a second reference; the last
// release deletes it. Paths missing on disk are read from the archive a
// loader points the manager at. The library global owns the one manager.
#pragma once

#include "naxo/core/qobjectmanager.h"
#include "naxo/core/qstring.h"

class DGeode;
class QArchive;

class DGeodeManager : public QObjectManager {
 public:
  DGeodeManager() = default;
  ~DGeodeManager() override = default;

  // Loads the DOF of the path, from disk or else from the archive; null
  // when neither holds a readable model.
  void* MakeObject(const char* path) override;
  void DestroyObject(void* object) override;
  void DbgPrint(const char* label) override;

  // The model of a ref from Attach; null (with an error) for refs out of range.
  DGeode* GetGeode(int ref) const;

  // The archive (not owned) that missing paths are read from, and the folder
  // prefix its members are named under; null clears it.
  void SetArchive(QArchive* archive, const char* prefix);
  QArchive* GetArchive() const { return archive; }
  const qstring& GetArchivePrefix() const { return archivePrefix; }

 private:
  QArchive* archive = nullptr;
  qstring archivePrefix;
};

// The library global's model manager (DGlobal::geodeManager), which the
// global owns and deletes; made here when the global has none yet.
DGeodeManager* zqGetGeodeManager();
