/*
 * Keeps a fixed table of open files, each beside the name it was opened under. addFloat looks the
 * name up with Find, turns to Create when there is none, and drops the value if that fails too.
 */
#include "sim/race/rquicklog.h"

#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

RQuickLog::~RQuickLog() {
  CloseAll();
}

int RQuickLog::Find(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < kMaxLogs; i++)
    if (files[i] && std::strcmp(names[i].cstr(), name) == 0) return i;
  return -1;
}

int RQuickLog::Create(const char* name) {
  if (!name) return -1;
  int slot = -1;
  for (int i = 0; i < kMaxLogs && slot < 0; i++)
    if (!files[i]) slot = i;
  if (slot < 0) {
    qwarn("RQuickLog:Create(%s); out of log files", name);
    return -1;
  }
  // Names come from the console: only a plain name may become a file under data/dump.
  if (!QIsPlainName(name)) {
    qwarn("RQuickLog:Create(%s); not a plain file name", name);
    return -1;
  }
  const std::string path = std::string("data/dump/ql_") + name + ".log";
  files[slot] = std::fopen(path.c_str(), "w");
  if (!files[slot]) {
    qwarn("RQuickLog:Create(%s); can't make file (%s)", name, path.c_str());
    return -1;
  }
  qlog("Logging variable '%s' in '%s'", name, path.c_str());
  // The name is stored once the file is open. Find tests the file pointer first, so a failed open
  // leaves the slot free.
  names[slot] = name;
  return slot;
}

void RQuickLog::addFloat(const char* name, float value) {
  int i = Find(name);
  if (i < 0) i = Create(name);
  if (i < 0) return;
  std::fprintf(files[i], "%f\n", static_cast<double>(value));
}

void RQuickLog::addFloat(int handle) {
  (void)handle;
  qfatal("RQuickLog:addFloat(int h) nyi");
}

void RQuickLog::CloseAll() {
  for (int i = 0; i < kMaxLogs; i++) {
    if (files[i]) std::fclose(files[i]);
    // Clearing both frees the slot; a later addFloat of the same name starts its file anew.
    files[i] = nullptr;
    names[i] = "";
  }
}
