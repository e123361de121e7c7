#include "platform/daq/daqlibrary.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/os/osdynlib.h"

namespace {

std::mutex lock;
void* handle = nullptr;
int uses = 0;
DaqEntryPoints entries;

template <typename T>
bool Find(void* lib, const char* name, T* out) {
  *out = reinterpret_cast<T>(osDynLibSymbol(lib, name));
  return *out != nullptr;
}

}  // namespace

bool daqLoad(const char* path) {
  std::lock_guard<std::mutex> guard(lock);
  if (uses > 0) {
    uses++;
    return true;
  }
  struct stat st {};
  // Only a configured absolute path is opened: no search of the loader's folders.
  if (!path || path[0] != '/' || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  void* lib = osDynLibOpen(path);
  if (!lib) return false;
  DaqEntryPoints e{};
  const bool ok = Find(lib, "cbDConfigPort", &e.cbDConfigPort) && Find(lib, "cbDeclareRevision", &e.cbDeclareRevision) &&
                  Find(lib, "cbErrHandling", &e.cbErrHandling) && Find(lib, "cbAIn", &e.cbAIn) &&
                  Find(lib, "cbAInScan", &e.cbAInScan) && Find(lib, "cbDIn", &e.cbDIn) &&
                  Find(lib, "cbStopIOBackground", &e.cbStopIOBackground) &&
                  Find(lib, "cbGetErrMsg", &e.cbGetErrMsg) && Find(lib, "cbFlashLED", &e.cbFlashLED) &&
                  Find(lib, "cbAOut", &e.cbAOut);
  if (!ok) {
    osDynLibClose(lib);
    return false;
  }
  handle = lib;
  entries = e;
  uses = 1;
  return true;
}

void daqUnload() {
  std::lock_guard<std::mutex> guard(lock);
  if (uses == 0) return;
  if (--uses > 0) return;
  osDynLibClose(handle);
  handle = nullptr;
  entries = DaqEntryPoints{};
}

const DaqEntryPoints* daqEntries() { return uses > 0 ? &entries : nullptr; }

int daqUseCount() { return uses; }
