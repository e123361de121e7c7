// PTirFile: a tyre property file (.tir, the key = value text of MF-Tyre property files) read
// into a table of lower-cased keys and their values, which the Magic Formula import queries by
// name. The object owns its table.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class PTirFile {
 public:
  static constexpr int kMaxProperties = 1000;
  // Tyre property files are a few kilobytes; anything far larger is no tyre file.
  static constexpr int kMaxFileSize = 1 << 20;

  // Stores the name and loads the file at once.
  explicit PTirFile(const char* path);
  ~PTirFile();
  PTirFile(const PTirFile&) = delete;
  PTirFile& operator=(const PTirFile&) = delete;

  // False (with a warning) when the file cannot be opened or is no plain file of at most
  // kMaxFileSize bytes.
  bool Load();
  // The value of the first key equal to `name` read as a decimal number, or `def` when absent
  // or not a finite number (with a warning naming the file and key).
  float GetFloat(const char* name, float def) const;
  int GetCount() const { return count; }

 private:
  qstring fileName;
  std::unique_ptr<qstring> key[kMaxProperties];
  std::unique_ptr<qstring> value[kMaxProperties];
  int count = 0;
};
