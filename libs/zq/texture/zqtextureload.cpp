#include "zq/texture/zqtextureload.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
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

namespace {

// The picture within the global limits: the image itself at reduction 1 when
// it fits, else resampled to powers of two and clamped. Null when no bitmap
// for the new size could be had.
QBitMap* FitToLimits(std::unique_ptr<QImage> image, const DTextureDefaults& defaults) {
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
  if (!scaled->GetBuffer()) {
    delete scaled;
    return nullptr;
  }
  zqScaleImage(image.get(), scaled);
  return scaled;
}

// Names compare as on the file system the content was made on: '\\' is a
// separator and case does not count.
bool SameMemberName(const char* a, const char* b) {
  for (;; a++, b++) {
    const char ca =
        *a == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*a)));
    const char cb =
        *b == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*b)));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// The member of that name read from the archive as a picture (the exact
// name first, else the first entry that differs only in case or separator);
// null when the archive lacks it or it does not decode.
std::unique_ptr<QImage> ReadMember(QArchive* archive, const char* memberName) {
  char* bytes = nullptr;
  int size = 0;
  bool found = archive->ExtractToMemory(memberName, &bytes, &size);
  if (!found && archive->Rewind()) {
    qstring entry;
    while (!found && archive->GetNextEntry(&entry)) {
      if (SameMemberName(entry.cstr(), memberName))
        found = archive->ExtractToMemory(entry.cstr(), &bytes, &size);
    }
  }
  if (!found) return nullptr;
  auto image =
      std::make_unique<QImage>(memberName, reinterpret_cast<const std::uint8_t*>(bytes), size);
  if (bytes) qfree(bytes);
  return image;
}

}  // namespace

QBitMap* zqLoadTextureMap(const char* name, bool* loaded, QArchive* archive) {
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
  std::unique_ptr<QImage> image;
  if (QFileExists(path.cstr()))
    image = std::make_unique<QImage>(path.cstr());
  else if (archive && archive->IsOpen() && name && *name)
    image = ReadMember(archive, name);
  // An image read without pixels (a format that is recognised but not
  // decoded) would give a texture without a picture; it counts as missing.
  if (image && image->IsRead() && IsUsable(image.get())) {
    if (QBitMap* fitted = FitToLimits(std::move(image), defaults)) {
      *loaded = true;
      return fitted;
    }
  }
  qwarn("zqLoadTextureMap(); can't load '%s'; creating red/blue stub image\n", path.cstr());
  *loaded = false;
  return DMakeStubImage(0);
}
