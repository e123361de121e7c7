// QDynamicLibrary: a shared library loaded for the life of the object, from
// which symbols are fetched (the simulator's plug-in loader). A library
// that fails to load reports it and stays invalid.
#pragma once

#include "naxo/core/qstring.h"

class QDynamicLibrary {
 public:
  // Loads the file; a name without '/' is searched the way the system
  // loader does.
  explicit QDynamicLibrary(const char* fileName);
  virtual ~QDynamicLibrary();
  QDynamicLibrary(const QDynamicLibrary&) = delete;
  QDynamicLibrary& operator=(const QDynamicLibrary&) = delete;

  bool IsValid() const { return module != nullptr; }
  // The symbol's address, or null (reported).
  void* GetSymbol(const char* symbol) const;
  const char* GetFileName() const { return name.cstr(); }

 private:
  qstring name;
  void* module = nullptr;
};
