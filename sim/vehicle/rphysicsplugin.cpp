#include "sim/vehicle/rphysicsplugin.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdynamiclibrary.h"

RPhysicsPlugin::RPhysicsPlugin(const char* path)
    : library(std::make_unique<QDynamicLibrary>(path)) {
  if (!library->IsValid()) {
    qwarn("RPlugin: can't open '%s'", path);
    return;
  }
  using VersionFn = int (*)();
  auto version = reinterpret_cast<VersionFn>(library->GetSymbol("Version"));
  if (!version) {
    qwarn("RPlugin [%s]: no version function in plugin", path);
    flags |= REFUSED;
    return;
  }
  const int v = version();
  qdbg("Plugin version: %d, req'd: %d\n", v, kRequiredVersion);
  if (v < kRequiredVersion) {
    qwarn("RPlugin [%s]: plugin version (%d) older than required (%d)", path, v, kRequiredVersion);
    flags |= REFUSED;
    return;
  }
  if (auto init = reinterpret_cast<VoidFn>(library->GetSymbol("Init"))) {
    init();
  } else {
    qwarn("RPlugin [%s]: no Init() function in plugin", path);
  }
  stepEntry = reinterpret_cast<StepFn>(library->GetSymbol("Step"));
  if (!stepEntry) stepEntry = reinterpret_cast<StepFn>(library->GetSymbol("_Step"));
  if (!stepEntry) {
    qwarn("RPhysicsPlugin(%s): no Step() function found (fatal - plugin refused)", path);
    return;
  }
  stopEntry = reinterpret_cast<VoidFn>(library->GetSymbol("Stop"));
  if (!stopEntry) qwarn("RPhysicsPlugin: no Stop() function found (not fatal)");
  restartEntry = reinterpret_cast<VoidFn>(library->GetSymbol("Restart"));
  if (!restartEntry) qwarn("RPhysicsPlugin: no Restart() function found (not fatal)");
  getErrorEntry = reinterpret_cast<GetErrorFn>(library->GetSymbol("GetError"));
  if (!getErrorEntry) qwarn("RPhysicsPlugin(%s): no GetError() function found (not fatal)", path);
}

RPhysicsPlugin::RPhysicsPlugin() = default;

// A plug-in that was never started is not stopped.
RPhysicsPlugin::~RPhysicsPlugin() {
  if (flags & STARTED) {
    flags &= ~STARTED;
    if (stopEntry) {
      stopEntry();
    } else {
      qwarn("RPhysicsPlugin:Stop(): no Stop() function in DLL");
    }
  }
}

bool RPhysicsPlugin::IsValid() const {
  return library && library->IsValid() && stepEntry && !(flags & REFUSED);
}

void RPhysicsPlugin::Step(RCarPhysicsInput* in, RCarPhysicsOutput* out) {
  if (stepEntry) stepEntry(in, out);
}

bool RPhysicsPlugin::GetError(char (&buffer)[kErrorSize]) {
  if (!getErrorEntry) return false;
  std::memset(buffer, 0, sizeof buffer);
  const bool has = getErrorEntry(buffer);
  buffer[kErrorSize - 1] = 0;
  return has;
}

void RPhysicsPlugin::Restart() {
  if (restartEntry) {
    restartEntry();
    flags |= STARTED;
  } else {
    qwarn("RPhysicsPlugin:Restart(): no Restart() function in DLL");
  }
}

void RPhysicsPlugin::Stop() {
  if (stopEntry)
    stopEntry();
  else
    qwarn("RPhysicsPlugin:Stop(): no Stop() function in DLL");
}
