/*
 * Owns qstrdup copies of the folders and tries them in the order they were added. Both FindFile
 * forms go through Search and differ in where the result is kept.
 */
#include "naxo/core/qpath.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"

QPath::~QPath() {
  Clear();
}

bool QPath::Add(const char* dir) {
  if (count >= kMaxDirs) {
    qwarn("QPath:Add(); maximum (%d) reached", kMaxDirs);
    return false;
  }
  dirs[count++] = qstrdup(dir ? dir : "");
  return true;
}

const char* QPath::GetPath(int index) const {
  if (index < 0 || index >= count) {
    qwarn("QPath:GetPath(%d) out of range", index);
    return nullptr;
  }
  return dirs[index];
}

void QPath::Clear() {
  for (int i = 0; i < count; i++) {
    if (dirs[i]) qfree(dirs[i]);
    dirs[i] = nullptr;
  }
  count = 0;
}

bool QPath::Search(const char* fileName, char* out, int outSize) const {
  for (int i = 0; i < count; i++) {
    // snprintf returns the length it needed without the terminator, so with a 1024-byte buffer a
    // join of 1023 characters fits and one of 1024 is skipped.
    int n = std::snprintf(out, static_cast<size_t>(outSize), "%s/%s", dirs[i], fileName);
    // A join that does not fit would name another file; skip it.
    if (n < 0 || n >= outSize) continue;
    if (QFileExists(out)) return true;
  }
  return false;
}

const char* QPath::FindFile(const char* fileName) const {
  thread_local char buffer[kPathSize];
  if (!fileName) return fileName;
  if (Search(fileName, buffer, kPathSize)) return buffer;
  return fileName;
}

bool QPath::FindFile(const char* fileName, qstring* out) const {
  // A local buffer, so this form leaves a pointer returned by the other FindFile intact.
  char buffer[kPathSize];
  if (fileName && Search(fileName, buffer, kPathSize)) {
    *out = buffer;
    return true;
  }
  *out = fileName ? fileName : "";
  return false;
}
