// QSafeFile: writes a file so that the old one survives any failure. The data goes to a new
// temporary file in the target's own folder (created without following links); Commit checks
// every write, flushes, syncs and closes it, and only then renames it over the target. A file
// that is not committed is removed, so a crash, a full disk or a size limit leaves the old file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class QSafeFile {
 public:
  QSafeFile() = default;
  // Opens at once (see Open).
  explicit QSafeFile(const char* path);
  // Removes the temporary file unless it was committed.
  ~QSafeFile();
  QSafeFile(const QSafeFile&) = delete;
  QSafeFile& operator=(const QSafeFile&) = delete;

  // Creates the temporary file for `path` (expanded as every file name is). The new file takes
  // the old file's permission bits, or the usual ones for a new file. False when it cannot be
  // created.
  bool Open(const char* path);
  bool IsOpen() const { return stream != nullptr; }
  // The stream of the temporary file, for writers that use stdio directly; its errors count.
  std::FILE* GetStream() const { return stream; }
  // False (and the file is marked failed) when not all n bytes could be written.
  bool Write(const void* data, std::size_t n);
  // Marks the file failed: Commit then discards it.
  void Fail() { failed = true; }
  // Flush, sync, close and rename over the target; false when any step failed, in which case
  // the temporary file is removed and the target is untouched.
  bool Commit();
  // Closes and removes the temporary file.
  void Discard();
  // The expanded target name.
  const char* GetPath() const { return target.c_str(); }
  // errno of the step that failed, 0 when none did.
  int GetError() const { return error; }

 private:
  std::string target;
  std::string temp;
  std::FILE* stream = nullptr;
  bool failed = false;
  int error = 0;
};
