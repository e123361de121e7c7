/*
 * Maps names to textures with two parallel arrays, searched from the front, in which entries 0 to
 * count - 1 are in use without gaps. Names are owned copies; textures are borrowed pointers, so
 * DTexture::Detach calls Remove before the last holder deletes one.
 */
#include "zq/texture/dtexturepool.h"

#include <cstring>

#include "naxo/core/qchar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "zq/texture/dtexture.h"

DTexturePool::DTexturePool() {
  names = static_cast<char**>(qcalloc(sizeof(char*) * kCapacity));
  textures = static_cast<DTexture**>(qcalloc(sizeof(DTexture*) * kCapacity));
  // Without its tables the pool stays empty and refuses every name.
  if (!names || !textures) capacity = 0;
}

DTexturePool::~DTexturePool() {
  // Clear reads the name table to free the copies, so it must run before the tables go.
  Clear();
  if (names) qfree(names);
  if (textures) qfree(textures);
}

bool DTexturePool::Add(const char* name, DTexture* texture) {
  if (!name) return false;
  for (int i = 0; i < count; i++) {
    if (std::strcmp(names[i], name) == 0) return true;
  }
  if (count >= capacity) {
    qwarn("DTexturePool:Add(); max reached (%d)", capacity);
    return false;
  }
  // The copy is made before anything is stored, so a failed allocation leaves the table as it was.
  char* copy = qstrdup(name);
  if (!copy) return false;
  names[count] = copy;
  textures[count] = texture;
  count++;
  return true;
}

DTexture* DTexturePool::Find(const char* name) const {
  if (!name) return nullptr;
  for (int i = 0; i < count; i++) {
    if (std::strcmp(names[i], name) == 0) return textures[i];
  }
  return nullptr;
}

bool DTexturePool::Remove(DTexture* texture) {
  if (!texture) {
    qwarn("DTexturePool:Remove() null arg\n");
    return false;
  }
  for (int i = 0; i < count; i++) {
    if (textures[i] != texture) continue;
    if (names[i]) qfree(names[i]);
    // Closes the gap and keeps the order: with 4 entries and i = 1, entries 2 and 3 move to 1 and
    // 2, and slot 3 is cleared.
    for (int j = i; j < count - 1; j++) {
      names[j] = names[j + 1];
      textures[j] = textures[j + 1];
    }
    count--;
    names[count] = nullptr;
    textures[count] = nullptr;
    break;
  }
  // Callers learn nothing from the result: it is false whether or not an
  // entry went.
  return false;
}

int DTexturePool::FindAll(const char* pattern, Callback callback) const {
  qdbg("DTexturePool:FindAll(%s)\n", pattern ? pattern : "");
  if (!pattern) return 0;
  int found = 0;
  for (int i = 0; i < count; i++) {
    if (!QMatchWildcard(pattern, names[i])) continue;
    found++;
    // The callback must not drop a texture's last reference: Remove would shift the next entry
    // into slot i, and the loop would pass over it.
    if (callback) callback(textures[i]);
  }
  return found;
}

void DTexturePool::Clear() {
  for (int i = 0; i < count; i++) {
    if (names[i]) qfree(names[i]);
    names[i] = nullptr;
    textures[i] = nullptr;
  }
  count = 0;
}

void DTexturePool::DbgPrint(const char* label) const {
  qdbg("DTexturePool (%s); %d textures\n", label ? label : "", count);
  for (int i = 0; i < count; i++) {
    // Add accepts a null texture, hence the test before asking for its count.
    qdbg("  tex[%d]=%p: '%s' (refCount %d)\n", i, static_cast<void*>(textures[i]), names[i],
         textures[i] ? textures[i]->GetRefCount() : 0);
  }
}

const char* DTexturePool::GetName(int index) const {
  return index >= 0 && index < count ? names[index] : nullptr;
}

DTexture* DTexturePool::GetTexture(int index) const {
  return index >= 0 && index < count ? textures[index] : nullptr;
}
