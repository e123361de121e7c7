// The script's "file" type. A file value is a handle into this type's table of open files,
// never a raw pointer, so a value that outlives its file (a copy in another variable, a
// stale value on the stack) finds nothing instead of a freed object. Variables count their
// references: the last variable that lets go of a file closes it, and assigning another
// file to a variable lets go of the old one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "naxo/script/qscriptfile.h"
#include "naxo/script/qscriptstacktypevalue.h"

class QScriptStackTypeFile : public QScriptStackTypeValue<int> {
 public:
  static constexpr int kMaxOpenFiles = 64;
  static constexpr const char* kDefaultBase = "data/dump/scripts";

  QScriptStackTypeFile() : QScriptStackTypeValue<int>(QSCRIPT_TYPE_FILE) {}

  qstring GetName() const override { return "file"; }
  qstring GetDescription() const override { return "Read and Write from/to a file."; }
  bool KillVar(int id) override;
  bool PopCondition(bool* out) override;
  bool Assign(int id) override;

  // The folder that scripts' paths are relative to.
  void SetBaseFolder(const std::string& path) { base = path; }
  const std::string& GetBaseFolder() const { return base; }
  // Opens a file for writing and returns its handle; 0 (the null file) when the table is full.
  // A path that is refused or cannot be opened still gets a handle whose writes do nothing.
  int Open(const qstring& path);
  // The file of a handle, or null.
  QScriptFile* Get(int handle);
  int GetOpenCount() const { return static_cast<int>(files.size()); }

 private:
  struct Held {
    std::unique_ptr<QScriptFile> file;
    int refs = 0;
  };
  void Release(int handle);

  std::map<int, Held> files;
  int nextHandle = 1;
  std::string base = kDefaultBase;
};
