// DBatch: gathers the parts of models by their layer-0 texture, so that each
// texture's material is set up once per frame and the alpha-textured parts
// are drawn after the opaque ones. The library global owns the one batch;
// rendering thread only.
#pragma once

#include <cstdint>

class DGeob;
class DGeode;
class DMaterial;
class DTexture;

class DBatch {
 public:
  static constexpr int kMaxTextures = 200;
  static constexpr int kMaxEntries = 500;
  enum { HAS_ALPHA = 0x1 };

  struct Entry {
    Entry* next;
    DGeob* geob;
    std::int16_t burst;
    std::int16_t alpha;
  };

  DBatch();
  ~DBatch() = default;
  DBatch(const DBatch&) = delete;
  DBatch& operator=(const DBatch&) = delete;

  void Clear();
  // Index of the texture's list, made when new; -1 when the table is full.
  int FindTexture(DTexture* texture);
  void Add(DGeode* model);
  void Render();

  int GetTextureCount() const { return textureCount; }
  int GetEntryCount() const { return entryCount; }
  int GetFlags() const { return flags; }
  // Null outside 0 .. textureCount - 1.
  const Entry* GetList(int texture) const;
  DMaterial* GetMaterial(int texture) const;

 private:
  void DrawList(int texture) const;

  DMaterial* materials[kMaxTextures] = {};
  DTexture* textures[kMaxTextures] = {};
  Entry* listHeads[kMaxTextures] = {};
  Entry entries[kMaxEntries] = {};
  int textureCount = 0;
  int entryCount = 0;
  int flags = 0;
};
