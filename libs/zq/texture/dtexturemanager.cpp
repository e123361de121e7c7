/*
 * Turns image names into DTexture objects for the integer references of QObjectManager, and gives
 * them up again through the texture's own reference count.
 */
#include "zq/texture/dtexturemanager.h"

#include <memory>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqtextureload.h"

void* DTextureManager::MakeObject(const char* name) {
  bool loaded = false;
  std::unique_ptr<QBitMap> bitmap(zqLoadTextureMap(name, &loaded));
  // A failed load only warns; a texture is still built from whatever bitmap came back. The bitmap
  // is deleted on return, so the texture must not keep the pointer.
  if (!loaded) qwarn("DTextureManager:MakeObject(%s) couldn't find image", name ? name : "");
  auto* texture = new DBitMapTexture(bitmap.get());
  texture->SetName(name);
  return texture;
}

void DTextureManager::DestroyObject(void* object) {
  auto* texture = static_cast<DTexture*>(object);
  // Other holders may have attached, in which case the last of them does the delete.
  if (texture && texture->Detach()) delete texture;
}

DTexture* DTextureManager::GetTexture(int ref) const {
  if (ref < 1 || ref > GetCount()) {
    qerr("DTextureManager:GetTexture(ref %d) out of range", ref);
    return nullptr;
  }
  return static_cast<DTexture*>(GetObject(ref));
}

void DTextureManager::DbgPrint(const char* label) {
  qdbg("DTextureManager (%s)\n", label ? label : "");
  int live = 0;
  for (int ref = 1; ref <= GetCount(); ref++) {
    if (!GetObject(ref)) continue;
    const int refs = GetGeode(ref);
    if (refs <= 0) continue;
    live++;
    // References start at 1 but the printed index at 0, so ref 1 shows as tex[0].
    qdbg("  tex[%d]=%p: '%s' (refCount %d)\n", ref - 1, GetObject(ref), GetObjectName(ref), refs);
  }
  if (live > 0)
    qdbg("DTextureManager:DbgPrint(); %d textures NOT RELEASED\n", live);
  else
    qdbg("DTextureManager:DbgPrint(); all textures released\n");
}
