#include "zq/texture/dbitmaptexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>

#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "zq/texture/zqtextureload.h"

DBitMapTexture::DBitMapTexture(QBitMap* bitmap) {
  SetBitMap(bitmap);
}

DBitMapTexture::DBitMapTexture(QImage* image) {
  if (image) SetName(image->GetName());
  SetBitMap(image);
}

DBitMapTexture::DBitMapTexture(const char* fileName) {
  SetName(fileName);
  QImage image(fileName ? fileName : "");
  if (image.IsRead() && image.GetBuffer()) {
    SetBitMap(&image);
    return;
  }
  std::unique_ptr<QBitMap> stub(DMakeStubImage(0));
  SetBitMap(stub.get());
}

void DBitMapTexture::DbgPrint() const {
  qdbg("@%p %s (class %s) size %dx%d, refs %d\n", static_cast<const void*>(this), GetName(),
       GetClassName(), width, height, refCount);
}

void DBitMapTexture::SetBitMap(QBitMap* bitmap) {
  if (!bitmap || bitmap->GetDepth() != 32 || !bitmap->GetBuffer() || bitmap->GetWidth() <= 0 ||
      bitmap->GetHeight() <= 0) {
    // A texture is never left without a picture.
    qwarn("DBitMapTexture:SetBitMap(%s); no 32-bit picture; using the red/blue stub", GetName());
    std::unique_ptr<QBitMap> stub(DMakeStubImage(0));
    SetBitMap(stub.get());
    return;
  }
  imageWidth = bitmap->GetWidth();
  imageHeight = bitmap->GetHeight();
  if (!glName && width == 0 && height == 0)
    SetSize(QNearestPowerOf2(imageWidth), QNearestPowerOf2(imageHeight));

  // A picture of another size is resampled to the texture size rather than
  // padded: models, fonts and dashboards address pictures with coordinates
  // 0..1 over the whole picture, which a padded copy would not hold.
  const std::uint8_t* pixels = bitmap->GetBuffer();
  std::unique_ptr<QBitMap> resized;
  if (imageWidth != width || imageHeight != height) {
    resized = std::make_unique<QBitMap>(32, width, height);
    if (!resized->GetBuffer()) {
      qwarn("DBitMapTexture:SetBitMap(%s); no memory for %dx%d", GetName(), width, height);
      return;
    }
    zqScaleImage(bitmap, resized.get());
    pixels = resized->GetBuffer();
  }

  if (glName)
    Select();
  else
    CreateTexture();
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  if (flags & MIPMAP) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
  }
}
