/*
 * Wraps dlopen, dlsym and dlclose and keeps the reason for a failure in a buffer per thread. A
 * successful open or lookup empties that buffer, while closing a library leaves it as it was.
 */
#include "platform/os/osdynlib.h"

#include <dlfcn.h>

#include <cstdio>

namespace {
thread_local char lastError[512] = "";

void KeepError(const char* fallback) {
  const char* text = dlerror();
  snprintf(lastError, sizeof lastError, "%s", text ? text : fallback);
}
}  // namespace

void* osDynLibOpen(const char* path) {
  if (!path || !*path) {
    snprintf(lastError, sizeof lastError, "no library name");
    return nullptr;
  }
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib) {
    lastError[0] = 0;
  } else {
    KeepError("cannot load library");
  }
  return lib;
}

void* osDynLibSymbol(void* lib, const char* name) {
  if (!lib || !name) {
    snprintf(lastError, sizeof lastError, "%s", lib ? "no symbol name" : "library not loaded");
    return nullptr;
  }
  // Drops an older pending loader error, so that the dlerror() in KeepError reports the lookup
  // below.
  dlerror();
  void* address = dlsym(lib, name);
  if (!address) {
    KeepError("symbol not found");
  } else {
    lastError[0] = 0;
  }
  return address;
}

void osDynLibClose(void* lib) {
  if (lib) dlclose(lib);
}

const char* osDynLibError() {
  return lastError;
}
