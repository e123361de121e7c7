// RMotionPlugin: the plug-in that moves one track object. Its Execute gets the object's record
// (a word of its own, the plug-in, the object's model) and may read from the plug-in the
// simulation time of its previous call and the time since then.
#pragma once

#include "sim/vehicle/rplugin.h"

class RMotionPlugin : public RPlugin {
 public:
  using ExecuteFn = void (*)(void** record);

  explicit RMotionPlugin(const char* pluginName) : RPlugin(pluginName) {}

  // Finds Execute; false (with a warning) without a library or without it.
  bool ResolveExports();
  bool IsValid() const { return IsLoaded() && executeEntry; }
  // At simulation time nowMs: elapsed becomes the previous time minus now (zero or negative),
  // the plug-in goes into word 1 of the record, then Execute runs.
  void Execute(void** record, int nowMs);
  int GetLastTime() const { return lastTime; }
  int GetElapsed() const { return elapsed; }

 private:
  int lastTime = 0;
  int elapsed = 0;
  ExecuteFn executeEntry = nullptr;
};
