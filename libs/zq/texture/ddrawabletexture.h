// DDrawableTexture: a texture filled from the frame buffer. The source bitmap
// only gives the size of the rectangle copied; it is not owned.
#pragma once

#include "zq/texture/dtexture.h"

class QBitMap;

class DDrawableTexture : public DTexture {
 public:
  explicit DDrawableTexture(QBitMap* source);
  ~DDrawableTexture() override = default;

  const char* GetClassName() const override { return "DDrawableTexture"; }
  const char* GetTypeName() const override { return "drawableTexture"; }

  // Copies the rectangle at (0, 0) of the source's size from the front or
  // back buffer into level 0.
  void CopyFromBuffer(bool front);

 private:
  QBitMap* source;
};
