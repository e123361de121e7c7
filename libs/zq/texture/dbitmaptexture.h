// DBitMapTexture: a texture filled from a bitmap. A picture whose sides are
// not powers of two is resampled to the power-of-two texture size, so that
// texture coordinates 0..1 always span the whole picture. The bitmap stays the
// caller's; the texture keeps only the picture's own size.
#pragma once

#include "zq/texture/dtexture.h"

class QBitMap;
class QImage;

class DBitMapTexture : public DTexture {
 public:
  DBitMapTexture() = default;
  // Uploads the bitmap; the texture has no name.
  explicit DBitMapTexture(QBitMap* bitmap);
  // Named after the image, then uploaded.
  explicit DBitMapTexture(QImage* image);
  // Named after the file; reads it as an image (no search path, no size
  // limits) and uploads it, or the red/blue stub when it cannot be read.
  explicit DBitMapTexture(const char* fileName);
  ~DBitMapTexture() override = default;

  const char* GetClassName() const override { return "DBitMapTexture"; }
  const char* GetTypeName() const override { return "bitmapTexture"; }
  void DbgPrint() const override;

  // Uploads the picture (sizing the texture on the first upload).
  void SetBitMap(QBitMap* bitmap);

  int GetImageWidth() const { return imageWidth; }
  int GetImageHeight() const { return imageHeight; }

 private:
  int imageWidth = 0;
  int imageHeight = 0;
};
