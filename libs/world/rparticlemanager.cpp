/*
 * Keeps named particle emitters in a map and hangs them as child nodes under a group that adds
 * itself below the scene's root. Adding checks the type against the settings and the name against
 * the map before anything is made. Removal goes by pointer, and the destructor removes its own two
 * slots first, then warns about and deletes what callers left behind.
 */
#include "world/rparticlemanager.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "world/worldparticleemitter.h"
#include "world/worldscene.h"

RParticleManager::RParticleManager(WorldScene* s, const QInfo* ini, const char* folder)
    : WorldGroupNode(s, "particleManager"), settings(ini), shaderFolder(folder ? folder : "") {
  // The group carries the graphics bit itself, so it has it even while no emitter hangs under it.
  ownTypeBits |= TYPE_GRAPHICS;
  PropagateFlags();
  if (s) s->AddNode(this, s->GetRoot());
  // When the settings lack this type, sparks stays null and a warning is the sole sign.
  AddSystem("sparks", "sparks", &sparks);
}

RParticleManager::~RParticleManager() {
  qdbg("RParticleManager dtor\n");
  if (sparks) RemoveSystem(sparks);
  if (spare) RemoveSystem(spare);
  sparks = spare = nullptr;
  if (!systems.empty()) {
    qwarn("RParticleManager dtor: still %d undestroyed particle systems",
          static_cast<int>(systems.size()));
    int n = 1;
    for (const auto& [sysName, e] : systems)
      qwarn("- %d) id: %s, type: %s", n++, sysName.cstr(), e->GetType().cstr());
    // Owned: they go with the manager, which leaves no node of the scene
    // pointing at freed memory.
    for (auto& entry : systems)
      delete entry.second;
    systems.clear();
  }
}

bool RParticleManager::AddSystem(const char* type, const char* sysName, WorldParticleEmitter** out) {
  if (out) *out = nullptr;
  if (!type || !sysName || !settings || !settings->PathExists(type)) {
    qwarn("RParticleManager: tried to add particle system with type '%s' and name: '%s'. Not "
          "found in particles.ini",
          type ? type : "", sysName ? sysName : "");
    return false;
  }
  if (systems.count(qstring(sysName))) {
    qwarn("RParticleManager: Adding particle system failed");
    return false;
  }
  auto* e = new WorldParticleEmitter(GetScene(), settings, type, shaderFolder.cstr());
  systems.emplace(qstring(sysName), e);
  if (GetScene()) GetScene()->AddNode(e, this);
  if (out) *out = e;
  return true;
}

WorldParticleEmitter* RParticleManager::GetSystem(const char* sysName) const {
  auto it = systems.find(qstring(sysName ? sysName : ""));
  return it == systems.end() ? nullptr : it->second;
}

bool RParticleManager::RemoveSystem(WorldParticleEmitter* emitter) {
  if (!emitter) return false;
  // The pointer is compared but not followed until it is found, so an unknown address ends in the
  // error below.
  for (auto it = systems.begin(); it != systems.end(); ++it) {
    if (it->second != emitter) continue;
    // The named slots are cleared before the delete, so GetSparks cannot return a freed emitter.
    if (emitter == sparks) sparks = nullptr;
    if (emitter == spare) spare = nullptr;
    systems.erase(it);
    delete emitter;
    return true;
  }
  qerr("RParticleManager::RemoveSystem(%p): system not found", static_cast<void*>(emitter));
  return false;
}

// The settings are kept by pointer for later AddSystem calls, so the object must live until the
// next Reload or the manager's end.
void RParticleManager::Reload(const QInfo* ini) {
  settings = ini;
  for (auto& [sysName, e] : systems)
    e->Reload(settings, e->GetType().cstr(), shaderFolder.cstr());
}

void RParticleManager::DbgPrint() const {
  if (systems.empty()) {
    qdbg("RParticleManager::DbgPrint: no particle systems in manager");
    return;
  }
  qdbg("------ RParticleManager list of particle systems (count %d) ------\n",
       static_cast<int>(systems.size()));
  int n = 1;
  for (const auto& [sysName, e] : systems)
    qdbg("- %d) id: %s, type: %s\n", n++, sysName.cstr(), e->GetType().cstr());
  qdbg("------- End of Particle Manager's particle list -------\n");
}
