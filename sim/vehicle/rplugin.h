// RPlugin: a plug-in library from the program's own plug-in folder. Load opens it, requires its
// interface version (Version) to be at least the build's and calls its Init when it has one;
// the kinds (car physics, track-object motion) add their entry points.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class QDynamicLibrary;

class RPlugin {
 public:
  // The interface version the simulator requires.
  static constexpr int kRequiredVersion = 200;
  enum { REFUSED = 0x2, STARTED = 0x4 };

  explicit RPlugin(const char* pluginName);
  virtual ~RPlugin();
  RPlugin(const RPlugin&) = delete;
  RPlugin& operator=(const RPlugin&) = delete;

  // False with a warning when the library does not open, has no Version or an older one
  // (flag REFUSED); a refused library stays loaded until Unload or the end of the object.
  bool Load(const char* path, int requiredVersion = kRequiredVersion);
  // True when the library exports Type and its text equals kind.
  bool IsType(const char* kind) const;
  // The entry point of that name, or null.
  void* GetProc(const char* symbol) const;
  void Unload();
  bool IsLoaded() const;
  const qstring& GetName() const { return name; }
  int GetFlags() const { return flags; }

 protected:
  qstring name;
  std::unique_ptr<QDynamicLibrary> library;
  int flags = 0;
};

// A group of plug-ins of one kind by name, at most kMaxPlugins; it does not own them.
class RPluginGroup {
 public:
  static constexpr int kMaxPlugins = 50;

  explicit RPluginGroup(const char* groupName) : name(groupName) {}
  RPluginGroup(const RPluginGroup&) = delete;
  RPluginGroup& operator=(const RPluginGroup&) = delete;

  // False with a warning when the group is full.
  bool Add(RPlugin* plugin);
  // The first plug-in of that exact name, or null.
  RPlugin* Find(const char* pluginName) const;
  // Takes the plug-in out of the group (it is not deleted); false when it was not in it.
  bool Remove(RPlugin* plugin);
  const qstring& GetName() const { return name; }
  int GetCount() const { return count; }
  RPlugin* GetPlugin(int i) const { return i >= 0 && i < count ? plugins[i] : nullptr; }

 private:
  RPlugin* plugins[kMaxPlugins] = {};
  int count = 0;
  qstring name;
};
