// RQuickLog: the set of quick value logs, text files that the console and the
// car open to record a few values per step. Deleting the set closes them all.
#pragma once

#include <cstdio>

class RQuickLog {
 public:
  static constexpr int kMaxLogs = 10;

  RQuickLog() = default;
  ~RQuickLog();
  RQuickLog(const RQuickLog&) = delete;
  RQuickLog& operator=(const RQuickLog&) = delete;

  // Opens (truncates) log n to the file; false on a bad index or when it cannot be opened.
  bool Open(int n, const char* fileName);
  void Close(int n);
  bool IsOpen(int n) const { return n >= 0 && n < kMaxLogs && files[n] != nullptr; }
  void CloseAll();

 private:
  FILE* files[kMaxLogs] = {};
};
