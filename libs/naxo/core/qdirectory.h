// QDirectory: enumerates the entries of one folder ("." and ".." included),
// optionally with each entry's size and directory flag (file lists, the
// editor's folder scans). The entries are read at Open and handed out in
// the order the platform lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "naxo/core/qobject.h"

// Size and kind of a file; zeroed when the path cannot be examined.
struct QFileInfo {
  // Bytes; files of 4 GB and more show 0xFFFFFFFF.
  uint32_t size = 0;
  uint8_t isDirectory = 0;
};

class QDirectory : public QObject {
 public:
  // Size of the name buffer ReadEntry fills (terminator included).
  static constexpr int kNameSize = 260;

  explicit QDirectory(const char* dir);
  ~QDirectory() override;
  QDirectory(const QDirectory&) = delete;
  QDirectory& operator=(const QDirectory&) = delete;

  const char* GetClassName() const override { return "QDirectory"; }

  // Ends a previous enumeration and starts one over dir; false when the
  // folder cannot be read (ReadEntry then returns false at once).
  bool Open(const char* dir);
  bool IsOpen() const { return open; }
  // The next entry's name into name (kNameSize bytes), and its size and
  // kind into info when given; false at the end or without an enumeration.
  bool ReadEntry(char* name, QFileInfo* info = nullptr);
  // Size and directory flag of a path; false with the record zeroed when the
  // path cannot be examined.
  static bool GetInfo(const char* path, QFileInfo* info);

 private:
  void Close();

  bool open = false;
  size_t next = 0;
  std::vector<std::string> entries;
  char* dirPath = nullptr;
};
