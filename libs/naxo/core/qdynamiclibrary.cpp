#include "naxo/core/qdynamiclibrary.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osdynlib.h"

QDynamicLibrary::QDynamicLibrary(const char* fileName) : name(fileName ? fileName : "") {
  if (fileName && fileName[0]) module = osDynLibOpen(QExpandFilename(fileName));
  if (!module) qerr("QDynamicLibrary could not load: \"%s\"\n", name.cstr());
}

QDynamicLibrary::~QDynamicLibrary() {
  if (module) osDynLibClose(module);
}

void* QDynamicLibrary::GetSymbol(const char* symbol) const {
  if (!symbol) symbol = "";
  if (!module) {
    qerr("QDynamicLibrary: Didn't load symbol '%s' because library wasn't valid!\n", symbol);
    return nullptr;
  }
  void* address = osDynLibSymbol(module, symbol);
  if (!address) qerr("Failed to load symbol(%s) from library(%s)\n", symbol, name.cstr());
  return address;
}
