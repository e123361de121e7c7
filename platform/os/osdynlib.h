// Dynamic libraries over dlopen/dlsym. A name without '/' is searched the
// way the dynamic loader does (LD_LIBRARY_PATH, the cache, the system
// folders); give a path with '/' to load a file from a folder.
#pragma once

// Loads the library (symbols resolved at once, kept local to it); null on
// failure, with the reason in osDynLibError().
void* osDynLibOpen(const char* path);
// The address of a symbol, or null (reason in osDynLibError()).
void* osDynLibSymbol(void* lib, const char* name);
// Unloads a library that osDynLibOpen returned; null is ignored.
void osDynLibClose(void* lib);
// The text of the last failure of these functions on this thread ("" when
// none). Valid until the next call on the same thread.
const char* osDynLibError();
