// DTexturePool: the name -> texture table that lets shader layers and
// materials share one texture per image file. It holds copies of the names but
// not the textures: those stay with their holders (a texture leaves the pool
// when its last reference goes). Owned by DGlobal; rendering thread only.
#pragma once

class DTexture;

class DTexturePool {
 public:
  static constexpr int kCapacity = 3000;
  using Callback = void (*)(DTexture* texture);

  DTexturePool();
  ~DTexturePool();
  DTexturePool(const DTexturePool&) = delete;
  DTexturePool& operator=(const DTexturePool&) = delete;

  // True when the name is present already (the first texture stays) or was
  // added; false when the pool is full.
  bool Add(const char* name, DTexture* texture);
  // The texture of the first entry with exactly this name, or null.
  DTexture* Find(const char* name) const;
  // Removes the first entry holding the texture. Always false: the result
  // says nothing (Find tells whether a name is still pooled).
  bool Remove(DTexture* texture);
  // Counts the entries whose name matches the wildcard pattern, calling the
  // callback (when given) for each.
  int FindAll(const char* pattern, Callback callback = nullptr) const;
  // Forgets every name; the textures are left alone.
  void Clear();
  void DbgPrint(const char* label) const;

  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  // Name and texture of entry index (0 .. count - 1); null outside.
  const char* GetName(int index) const;
  DTexture* GetTexture(int index) const;

 private:
  char** names = nullptr;
  DTexture** textures = nullptr;
  int capacity = kCapacity;
  int count = 0;
};
