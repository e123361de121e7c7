// DWorldObject: one mesh of a scene list: the geob (not owned), its
// transform (null for the identity, not owned), the shader it is drawn with
// (owned only when this object made it), its group, minimum level and the
// distances of the latest cull. Owned by its DWorld.
#pragma once

#include <cstdint>

class DGeob;
class DMaterial;
class DMatrix4;
class DShader;

class DWorldObject {
 public:
  enum : std::uint32_t { OWNS_SHADER = 0x1 };
  enum : std::uint32_t { CULLED = 0x1 };

  DWorldObject() = default;
  // Deletes the shader when this object made it.
  ~DWorldObject();
  DWorldObject(const DWorldObject&) = delete;
  DWorldObject& operator=(const DWorldObject&) = delete;

  DMatrix4* GetTransform() const { return transform; }
  void SetTransform(DMatrix4* m) { transform = m; }
  int GetMinLevel() const { return minLevel; }
  void SetMinLevel(int level) { minLevel = static_cast<std::uint16_t>(level); }
  int GetGroup() const { return group; }
  void SetGroup(int g) { group = static_cast<std::uint16_t>(g); }
  bool IsCulled() const { return (state & CULLED) != 0; }
  void SetCulled() { state |= CULLED; }
  void ClearCulled() { state &= ~CULLED; }
  bool OwnsShader() const { return (ownership & OWNS_SHADER) != 0; }

  std::uint32_t ownership = 0;
  DGeob* geob = nullptr;
  DMatrix4* transform = nullptr;
  std::uint32_t state = 0;
  std::uint16_t group = 0;
  std::uint16_t minLevel = 1;
  float geobDistance = 0.0f;
  float modelDistance = 0.0f;
  DShader* shader = nullptr;
};
