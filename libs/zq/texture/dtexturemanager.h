// DTextureManager: textures by file name with integer references (the object
// cache of the core library). A name is loaded once through zqLoadTextureMap;
// the last Release detaches the texture. Owned by DGlobal.
#pragma once

#include "naxo/core/qobjectmanager.h"

class DTexture;

class DTextureManager : public QObjectManager {
 public:
  DTextureManager() = default;
  ~DTextureManager() override = default;

  void* MakeObject(const char* name) override;
  void DestroyObject(void* object) override;
  void DbgPrint(const char* label) override;

  // The texture of a live ref, null (with an error for refs out of range).
  DTexture* GetTexture(int ref) const;
};
