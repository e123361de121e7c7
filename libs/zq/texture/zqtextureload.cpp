#include "zq/texture/zqtextureload.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <memory>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "zq/texture/dglobal.h"

namespace {

void SetPixel(QBitMap* bitmap, int x, int row, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::uint8_t* p = bitmap->GetPixelAddress(x, row);
  p[0] = r;
  p[1] = g;
  p[2] = b;
  p[3] = 255;
}

// A picture the texture code can use: 32-bit with pixels.
bool IsUsable(const QBitMap* bitmap) {
  return bitmap->GetDepth() == 32 && bitmap->GetBuffer() != nullptr && bitmap->GetWidth() > 0 &&
         bitmap->GetHeight() > 0;
}

}  // namespace

QBitMap* DMakeStubImage(int type) {
  struct Colour {
    std::uint8_t r, g, b;
  };
  static constexpr Colour kCycle[8] = {{255, 0, 0},     {0, 255, 0},    {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255},  {0, 255, 255},
                                       {255, 255, 255}, {128, 128, 128}};
  // The colour cycle runs across the whole process, so that neighbouring
  // stubs differ.
  static int next = 0;
  if (type != 0 && type != 1) {
    qwarn("DMakeStubImage(%d) unknown; using type 0 instead", type);
    type = 0;
  }
  if (type == 1) {
    auto* bitmap = new QBitMap(32, 1, 1);
    const Colour& c = kCycle[next];
    next = (next + 1) % 8;
    if (bitmap->GetBuffer()) SetPixel(bitmap, 0, 0, c.r, c.g, c.b);
    return bitmap;
  }
  auto* bitmap = new QBitMap(32, 2, 2);
  if (bitmap->GetBuffer()) {
    SetPixel(bitmap, 0, 0, 255, 0, 0);
    SetPixel(bitmap, 1, 1, 255, 0, 0);
    SetPixel(bitmap, 0, 1, 0, 0, 255);
    SetPixel(bitmap, 1, 0, 0, 0, 255);
  }
  return bitmap;
}

void zqScaleImage(const QBitMap* source, QBitMap* target) {
  if (!IsUsable(source) || !IsUsable(target)) return;
  if (QCurrentGLContext()) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    const GLint result = gluScaleImage(GL_RGBA, source->GetWidth(), source->GetHeight(),
                                       GL_UNSIGNED_BYTE, source->GetBuffer(), target->GetWidth(),
                                       target->GetHeight(), GL_UNSIGNED_BYTE, target->GetBuffer());
    if (result == 0) return;
    qwarn("zqScaleImage(); GLU scaler failed (%d)", static_cast<int>(result));
  }
  QBitMap copy(*source);
  copy.Scale(target->GetWidth(), target->GetHeight());
  if (copy.GetWidth() == target->GetWidth() && copy.GetHeight() == target->GetHeight())
    target->CopyBuffer(&copy);
}

QBitMap* zqLoadTextureMap(const char* name, bool* loaded) {
  bool dummy = false;
  if (!loaded) loaded = &dummy;
  DGlobal* global = zqGetDGlobal();
  const DTextureDefaults& defaults = global->textureDefaults;
  if (!(defaults.libFlags & DGlobal::LIB_LOAD_TEXTURES)) {
    *loaded = true;
    return DMakeStubImage(1);
  }
  qstring path;
  global->searchPath.FindFile(name ? name : "", &path);
  if (QFileExists(path.cstr())) {
    auto image = std::make_unique<QImage>(path.cstr());
    // An image read without pixels (a format that is recognised but not
    // decoded) would give a texture without a picture; it counts as missing.
    if (image->IsRead() && IsUsable(image.get())) {
      *loaded = true;
      const int w = image->GetWidth();
      const int h = image->GetHeight();
      const int reduction = defaults.reduction > 1 ? defaults.reduction : 1;
      const int maxW = defaults.maxWidth > 0 ? defaults.maxWidth : 1;
      const int maxH = defaults.maxHeight > 0 ? defaults.maxHeight : 1;
      if (reduction == 1 && w <= maxW && h <= maxH) return image.release();
      int newW = QNearestPowerOf2(w / reduction);
      int newH = QNearestPowerOf2(h / reduction);
      if (newW > maxW) newW = maxW;
      if (newH > maxH) newH = maxH;
      auto* scaled = new QBitMap(32, newW, newH);
      if (scaled->GetBuffer()) {
        zqScaleImage(image.get(), scaled);
        return scaled;
      }
      delete scaled;
    }
  }
  qwarn("zqLoadTextureMap(); can't load '%s'; creating red/blue stub image\n", path.cstr());
  *loaded = false;
  return DMakeStubImage(0);
}
