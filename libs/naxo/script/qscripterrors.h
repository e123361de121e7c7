// The compiler front end's diagnostics: level, line, file and text of each message, in the
// order added. The parser withdraws the messages of alternatives it abandons (Trim).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"

enum QScriptErrorLevel { QSCRIPT_WARNING = 1, QSCRIPT_ERROR = 2, QSCRIPT_FATAL = 3 };

const char* QScriptErrorLevelName(int level);

struct QScriptError {
  int level = 0;
  int line = 0;  // from 1
  std::string file;
  std::string text;
};

// Where the entries are placed: the parser's current file and token line. A parser that has
// no file open any more gives the last one it read, so that the end-of-text checks are
// reported too.
class QScriptErrorSource {
 public:
  virtual ~QScriptErrorSource() = default;
  virtual bool GetErrorPlace(std::string* file, int* line) const = 0;
};

class QScriptErrorList {
 public:
  explicit QScriptErrorList(const QScriptErrorSource* source) : owner(source) {}

  void Add(int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  int Count() const { return static_cast<int>(entries.size()); }
  void Trim(int count);
  void Clear() { entries.clear(); }
  int MaxLevel() const;
  void Report(qstring* out) const;
  const QScriptError& Get(int i) const { return *entries[static_cast<size_t>(i)]; }

 private:
  const QScriptErrorSource* owner;
  std::vector<std::unique_ptr<QScriptError>> entries;
};
