#include "sim/vehicle/rphysicsplugin.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdynamiclibrary.h"

RPhysicsPlugin::RPhysicsPlugin(const char* path)
    : library(std::make_unique<QDynamicLibrary>(path)) {
  if (!library->IsValid()) return;
  // Optional exports are looked up quietly through the library's own reporting.
  stepEntry = reinterpret_cast<StepFn>(library->GetSymbol("Step"));
  if (!stepEntry) stepEntry = reinterpret_cast<StepFn>(library->GetSymbol("_Step"));
  getErrorEntry = reinterpret_cast<GetErrorFn>(library->GetSymbol("GetError"));
  if (!getErrorEntry) qwarn("RPhysicsPlugin(%s): no GetError() function found (not fatal)", path);
  stopEntry = reinterpret_cast<VoidFn>(library->GetSymbol("Stop"));
  restartEntry = reinterpret_cast<VoidFn>(library->GetSymbol("Restart"));
}

RPhysicsPlugin::RPhysicsPlugin() = default;

RPhysicsPlugin::~RPhysicsPlugin() = default;

bool RPhysicsPlugin::IsValid() const {
  return library && library->IsValid() && stepEntry;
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
  if (restartEntry)
    restartEntry();
  else
    qwarn("RPhysicsPlugin:Restart(): no Restart() function in DLL");
}

void RPhysicsPlugin::Stop() {
  if (stopEntry)
    stopEntry();
  else
    qwarn("RPhysicsPlugin:Stop(): no Stop() function in DLL");
}
