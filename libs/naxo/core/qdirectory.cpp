/*
 * Lists a folder from a snapshot: Open reads the entry names into a vector and closes the system
 * handle, and ReadEntry then walks the vector with an index. Size and kind are not part of the
 * snapshot; GetInfo asks for them when an entry is handed out, so a file deleted since Open still
 * appears, with a zeroed record.
 */
#include "naxo/core/qdirectory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "naxo/core/qmemory.h"
#include "naxo/core/qsystem.h"

QDirectory::QDirectory(const char* dir) {
  Open(dir);
}

QDirectory::~QDirectory() {
  Close();
}

void QDirectory::Close() {
  if (dirPath) qfree(dirPath);
  dirPath = nullptr;
  entries.clear();
  next = 0;
  open = false;
}

bool QDirectory::Open(const char* dir) {
  Close();
  if (!dir) return false;
  dirPath = qstrdup(QExpandFilename(dir));
  if (!dirPath) return false;
  DIR* handle = opendir(dirPath);
  if (!handle) return false;
  // The platform's order, unsorted: callers that want an order sort
  // themselves (the list box), and the replay list shows the folder as it is.
  while (const dirent* entry = readdir(handle))
    entries.emplace_back(entry->d_name);
  closedir(handle);
  open = true;
  return true;
}

bool QDirectory::ReadEntry(char* entryName, QFileInfo* info) {
  if (!open || next >= entries.size()) return false;
  const std::string& entry = entries[next++];
  std::snprintf(entryName, kNameSize, "%s", entry.c_str());
  if (info) {
    char path[300];
    int n = std::snprintf(path, sizeof(path), "%s/%s", dirPath, entry.c_str());
    // A path that does not fit gets a zeroed record, since the cut path could name a different
    // file. The entry itself is still returned.
    if (n < 0 || n >= static_cast<int>(sizeof(path))) {
      *info = QFileInfo{};
    } else {
      GetInfo(path, info);
    }
  }
  return true;
}

bool QDirectory::GetInfo(const char* path, QFileInfo* info) {
  *info = QFileInfo{};
  struct stat st {};
  if (!path || stat(path, &st) != 0) return false;
  info->size = st.st_size >= 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  info->isDirectory = S_ISDIR(st.st_mode) ? 1 : 0;
  return true;
}
