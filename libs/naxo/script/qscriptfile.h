// A file that a script writes. Scripts reach files only inside one base folder: the path is
// relative, names no drive and no "..", and no folder or file on the way may be a symbolic
// link. A file that could not be opened still exists and writes nothing.
#pragma once

#include <string>

class QScriptFile {
 public:
  QScriptFile() = default;
  ~QScriptFile();
  QScriptFile(const QScriptFile&) = delete;
  QScriptFile& operator=(const QScriptFile&) = delete;

  // Creates or truncates base/path for writing; false (and warns) when the path is refused or
  // the file cannot be made. The base folder is created when it is missing.
  bool Open(const std::string& base, const std::string& path);
  bool IsOpen() const { return fd >= 0; }
  // Writes every byte; false when the file is not open or the write failed.
  bool Write(const char* bytes, int n);
  void Close();

  // True when the path stays inside a base folder by its text alone.
  static bool IsAcceptedPath(const std::string& path);

 private:
  int fd = -1;
};
