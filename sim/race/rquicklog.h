// RQuickLog: up to 20 plain-text value logs in data/dump ("ql_<name>.log"), one value per
// line, opened by name on first use. The manager owns one set; deleting it closes the files.
#pragma once

#include <cstdio>

#include "naxo/core/qstring.h"

class RQuickLog {
 public:
  static constexpr int kMaxLogs = 20;

  RQuickLog() = default;
  ~RQuickLog();
  RQuickLog(const RQuickLog&) = delete;
  RQuickLog& operator=(const RQuickLog&) = delete;

  // Index of the open log of that name, or -1.
  int Find(const char* name) const;
  // Opens (truncates) the log's file in the first free slot; its index, or -1 when all are
  // used, the name is not one plain file name, or the file cannot be made.
  int Create(const char* name);
  // Writes the value as a line to the log of that name, opening it first when needed.
  void addFloat(const char* name, float value);
  // Writing by handle is not available (fatal).
  [[noreturn]] void addFloat(int handle);
  void CloseAll();
  bool IsOpen(int n) const { return n >= 0 && n < kMaxLogs && files[n] != nullptr; }

 private:
  int reserved = 0;
  FILE* files[kMaxLogs] = {};
  // The whole name is kept, so a name longer than the old 39-character field is found again.
  qstring names[kMaxLogs];
};
