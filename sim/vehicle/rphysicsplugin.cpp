/*
 * Resolves a physics library's entry points once, at construction, and forwards the car's calls to
 * them. Only Step is required, so callers check IsValid before using the object; the other calls
 * cope with a missing export. Restart marks the plug-in as started, and the destructor relies on
 * that mark.
 */
#include "sim/vehicle/rphysicsplugin.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdynamiclibrary.h"

RPhysicsPlugin::RPhysicsPlugin(const char* path) : RPlugin(path) {
  // Either early return leaves stepEntry null, which IsValid reports as false.
  if (!Load(path)) return;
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

RPhysicsPlugin::RPhysicsPlugin() : RPlugin("") {}

// A plug-in that was never started is not stopped.
RPhysicsPlugin::~RPhysicsPlugin() {
  // The library belongs to the base class, which is destroyed after this body, so stopEntry still
  // points into loaded code.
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

// Clearing the buffer and setting its last byte keeps the text terminated whatever the plug-in
// writes within it. Without the export the buffer is left untouched.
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
