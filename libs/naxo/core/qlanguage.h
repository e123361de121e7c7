// QLanguage: the user-interface texts of one language, up to 1000 key/value
// pairs read from a text file, looked up by key (or index) with a fallback
// to a parent table and at last to a visible "?key?" marker. The
// application owns an empty default table; the simulator loads
// data/locale/texts_<language>.txt as type 3. Main thread.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class QFile;
class QInfo;

class QLanguage {
 public:
  static constexpr int kMaxEntries = 1000;
  // File types: a list of values, groups of key=value, or key=value lines
  // (8-bit, or UTF-16 little-endian after an FF FE mark).
  enum Type { NO_FILE = 0, LIST = 1, GROUPS = 2, KEY_VALUE = 3 };

  // An empty table without a file.
  QLanguage();
  // Reads the file of that type (see Open).
  QLanguage(const char* path, int type);
  // Not implemented: keeps the tree's path and warns.
  explicit QLanguage(const QInfo& info);
  ~QLanguage();
  QLanguage(const QLanguage&) = delete;
  QLanguage& operator=(const QLanguage&) = delete;

  // Reads the file at the path by type, adding to the entries present; false
  // when it cannot be opened or the type is unknown.
  bool Open();
  // Reads a type-3 file from an open file into the table.
  bool ReadType3(QFile& file);
  // Forgets the entries (their texts are reused by the next read).
  void Clear() { count = 0; }
  // The table asked for keys this one lacks; not owned.
  void SetParent(QLanguage* table) { parent = table; }

  // The value of entry index; "???" (with a warning) outside the table.
  const char* GetString(int index) const;
  // The 8-bit value of a key; then the parent's value; then the default;
  // then "?key?" (a per-thread buffer that the next marker overwrites).
  const char* GetStr(const char* key, const char* def = nullptr) const;
  // The same for UCS-2 values; the marker is "QLang:GetStrUC[key]".
  const char16_t* GetStrUC(const char* key, const char16_t* def = nullptr) const;

  int GetCount() const { return count; }
  int GetType() const { return type; }
  const char* GetPath() const { return path.cstr(); }

 private:
  // Index of the entry with that key, -1 when none.
  int Lookup(const char* key) const;
  // Stores one entry; false (warned once per read) when the table is full.
  bool AddEntry(const qstring& key, const qstring& value);
  bool ReadBytes(const char* bytes, int size);

  int type = NO_FILE;
  std::unique_ptr<qstring[]> keys;
  std::unique_ptr<qstring[]> values;
  int count = 0;
  qstring path;
  QLanguage* parent = nullptr;
  bool warnedFull = false;
};
