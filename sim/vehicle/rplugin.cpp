/*
 * Loading runs in a fixed order: the library is opened, its Version is compared with the required
 * one, and Init is called after that check, so a plug-in with an older interface runs no code of
 * its own beyond Version. IsType and other lookups go through GetProc, which answers null without
 * a valid library. RPluginGroup is a fixed array of borrowed pointers, packed from slot 0 to count
 * - 1.
 */
#include "sim/vehicle/rplugin.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdynamiclibrary.h"

RPlugin::RPlugin(const char* pluginName) : name(pluginName ? pluginName : "") {}

RPlugin::~RPlugin() = default;

bool RPlugin::Load(const char* path, int requiredVersion) {
  library = std::make_unique<QDynamicLibrary>(path);
  if (!library->IsValid()) {
    qwarn("RPlugin: can't open '%s'", path);
    return false;
  }
  using VersionFn = int (*)();
  auto version = reinterpret_cast<VersionFn>(library->GetSymbol("Version"));
  if (!version) {
    qwarn("RPlugin [%s]: no version function in plugin", name.cstr());
    flags |= REFUSED;
    return false;
  }
  const int v = version();
  qdbg("Plugin version: %d, req'd: %d\n", v, requiredVersion);
  if (v < requiredVersion) {
    qwarn("RPlugin [%s]: plugin version (%d) older than required (%d)", name.cstr(), v,
          requiredVersion);
    flags |= REFUSED;
    return false;
  }
  if (auto init = reinterpret_cast<void (*)()>(library->GetSymbol("Init"))) {
    init();
  } else {
    qwarn("RPlugin [%s]: no Init() function in plugin", name.cstr());
  }
  return true;
}

bool RPlugin::IsType(const char* kind) const {
  auto type = reinterpret_cast<const char* (*)()>(GetProc("Type"));
  const char* text = type ? type() : nullptr;
  return text && kind && std::strcmp(text, kind) == 0;
}

void* RPlugin::GetProc(const char* symbol) const {
  return library && library->IsValid() ? library->GetSymbol(symbol) : nullptr;
}

// Entry points handed out by GetProc belong to the library, so drop them before this call. The
// flags keep their value.
void RPlugin::Unload() {
  library.reset();
}

bool RPlugin::IsLoaded() const {
  return library && library->IsValid();
}

bool RPluginGroup::Add(RPlugin* plugin) {
  if (count == kMaxPlugins) {
    qwarn("RPluginGroup %s: out of plugin space (max=%d)", name.cstr(), kMaxPlugins);
    return false;
  }
  plugins[count++] = plugin;
  return true;
}

RPlugin* RPluginGroup::Find(const char* pluginName) const {
  for (int i = 0; i < count; i++)
    if (pluginName && plugins[i] && std::strcmp(plugins[i]->GetName().cstr(), pluginName) == 0)
      return plugins[i];
  return nullptr;
}

bool RPluginGroup::Remove(RPlugin* plugin) {
  for (int i = 0; i < count; i++) {
    if (plugins[i] != plugin) continue;
    // Closing the gap keeps the remaining plug-ins in the order they were added, which decides
    // whom Find returns when two share a name.
    for (int j = i + 1; j < count; j++)
      plugins[j - 1] = plugins[j];
    plugins[--count] = nullptr;
    return true;
  }
  return false;
}
