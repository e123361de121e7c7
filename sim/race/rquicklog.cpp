#include "sim/race/rquicklog.h"

RQuickLog::~RQuickLog() {
  CloseAll();
}

bool RQuickLog::Open(int n, const char* fileName) {
  if (n < 0 || n >= kMaxLogs || !fileName) return false;
  Close(n);
  files[n] = fopen(fileName, "w");
  return files[n] != nullptr;
}

void RQuickLog::Close(int n) {
  if (n < 0 || n >= kMaxLogs || !files[n]) return;
  fclose(files[n]);
  files[n] = nullptr;
}

void RQuickLog::CloseAll() {
  for (int n = 0; n < kMaxLogs; n++)
    Close(n);
}
