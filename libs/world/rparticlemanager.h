// RParticleManager: the race's registry of particle systems. A group node of
// the scene under which every emitter of the race hangs, mapping each
// system's name (compared without case) to its emitter. Systems are made by
// type from the particle settings file that the race manager keeps open; the
// file and the shader folder are passed in. The manager owns the emitters.
#pragma once

#include <map>

#include "naxo/core/qstring.h"
#include "world/worldgroupnode.h"

class QInfo;
class WorldParticleEmitter;

class RParticleManager : public WorldGroupNode {
 public:

  RParticleManager(WorldScene* scene, const QInfo* settings, const char* shaderFolder);
  ~RParticleManager() override;

  // False (out null) for a type the file lacks or a name already taken.
  bool AddSystem(const char* type, const char* name, WorldParticleEmitter** out);
  WorldParticleEmitter* GetSystem(const char* name) const;
  // False for null and for an emitter that is not registered (nothing is
  // destroyed then).
  bool RemoveSystem(WorldParticleEmitter* emitter);
  // Every system rereads its type from settings (all particles die; names and
  // pointers stay).
  void Reload(const QInfo* settings);
  void DbgPrint() const;
  void RecreateSparks() { AddSystem("sparks", "sparks", &sparks); }

  int GetSystemCount() const { return static_cast<int>(systems.size()); }
  WorldParticleEmitter* GetSparks() const { return sparks; }
  const QInfo* GetSettings() const { return settings; }

 private:
  struct NoCase {
    bool operator()(const qstring& a, const qstring& b) const { return a < b; }
  };
  const QInfo* settings;  // not owned
  qstring shaderFolder;
  std::map<qstring, WorldParticleEmitter*, NoCase> systems;
  WorldParticleEmitter* sparks = nullptr;
  WorldParticleEmitter* spare = nullptr;  // a second slot nothing fills
};
