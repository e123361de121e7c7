// QPath: an ordered list of up to 20 search folders in which a relative
// file name is looked up (the graphics library keeps one for textures,
// materials, shaders and GPU programs). The first folder that holds the file
// wins; a name found nowhere comes back unchanged.
#pragma once

#include "naxo/core/qobject.h"

class qstring;

class QPath : public QObject {
 public:
  static constexpr int kMaxDirs = 20;
  static constexpr int kPathSize = 1024;

  QPath() = default;
  ~QPath() override;
  QPath(const QPath&) = delete;
  QPath& operator=(const QPath&) = delete;

  const char* GetClassName() const override { return "QPath"; }

  // Appends a copy of the folder; false (with a warning) when full.
  bool Add(const char* dir);
  // The folder at index, null (with a warning) outside 0 .. count - 1.
  const char* GetPath(int index) const;
  int GetCount() const { return count; }
  void Clear();

  // "dir/name" of the first folder that holds the file, in a per-thread
  // buffer that the next call overwrites; the name itself when none does.
  const char* FindFile(const char* fileName) const;
  // The same into out; false (out = the name) when no folder holds it.
  bool FindFile(const char* fileName, qstring* out) const;

 private:
  // Writes the first existing join into out; false when there is none.
  bool Search(const char* fileName, char* out, int outSize) const;

  char* dirs[kMaxDirs] = {};
  int count = 0;
};
