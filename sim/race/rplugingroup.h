// RPluginGroup: a named group of plug-in libraries of one kind ("motion"), at
// most 50, loaded from the plug-in folder and unloaded with the group.
#pragma once

#include "naxo/core/qstring.h"

class RPluginGroup {
 public:
  static constexpr int kMaxPlugins = 50;

  explicit RPluginGroup(const char* groupName) : name(groupName) {}
  ~RPluginGroup() = default;
  RPluginGroup(const RPluginGroup&) = delete;
  RPluginGroup& operator=(const RPluginGroup&) = delete;

  const qstring& GetName() const { return name; }
  int GetCount() const { return count; }

 private:
  qstring name;
  int count = 0;
};
