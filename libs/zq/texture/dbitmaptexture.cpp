#include "zq/texture/dbitmaptexture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "zq/texture/zqtextureload.h"

namespace {

// Bilinear resampling of a 32-bit picture into another size, with the edges
// held (not wrapped round as the GLU scaler does), so that a clamped texture
// shows no seam of the opposite side.
void Stretch(const QBitMap* source, QBitMap* target) {
  const int sw = source->GetWidth();
  const int sh = source->GetHeight();
  const int tw = target->GetWidth();
  const int th = target->GetHeight();
  const double sx = static_cast<double>(sw) / tw;
  const double sy = static_cast<double>(sh) / th;
  for (int row = 0; row < th; row++) {
    const double fy = std::clamp((row + 0.5) * sy - 0.5, 0.0, static_cast<double>(sh - 1));
    const int y0 = static_cast<int>(fy);
    const int y1 = y0 + 1 < sh ? y0 + 1 : y0;
    const double wy = fy - y0;
    std::uint8_t* out = target->GetPixelAddress(0, row);
    for (int x = 0; x < tw; x++) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(sw - 1));
      const int x0 = static_cast<int>(fx);
      const int x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const double wx = fx - x0;
      const std::uint8_t* a = source->GetPixelAddress(x0, y0);
      const std::uint8_t* b = source->GetPixelAddress(x1, y0);
      const std::uint8_t* c = source->GetPixelAddress(x0, y1);
      const std::uint8_t* d = source->GetPixelAddress(x1, y1);
      for (int k = 0; k < 4; k++) {
        const double top = a[k] + (b[k] - a[k]) * wx;
        const double bottom = c[k] + (d[k] - c[k]) * wx;
        out[4 * x + k] = static_cast<std::uint8_t>(top + (bottom - top) * wy + 0.5);
      }
    }
  }
}

}  // namespace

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

  // Without a context (headless tools load models too) the texture keeps
  // its sizes and its first reference, and gets no GL object.
  if (!zqIsGLCurrent()) {
    if (refCount == 0) CreateTexture();
    return;
  }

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
    Stretch(bitmap, resized.get());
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
