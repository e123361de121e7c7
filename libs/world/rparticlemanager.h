// RParticleManager: the named particle systems of a race, of the types defined
// in "data/renderer/particles.ini". The race manager owns it.
#pragma once

class WorldScene;

class RParticleManager {
 public:
  explicit RParticleManager(WorldScene* s) : scene(s) {}
  ~RParticleManager() = default;
  RParticleManager(const RParticleManager&) = delete;
  RParticleManager& operator=(const RParticleManager&) = delete;

  WorldScene* GetScene() const { return scene; }
  int GetSystemCount() const { return systems; }

 private:
  WorldScene* scene;  // not owned
  int systems = 0;
};
