// The three writers of QBitMap: SGI RGB in this system's little-endian form,
// TGA (32-bit or 8-bit grey) and JPEG.
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qjpeg.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qsystem.h"

namespace {

// The largest size a 16-bit header field can hold.
constexpr int kMaxFileHeight = 65535;

std::string Expanded(const char* fileName) {
  const char* expanded = QExpandFilename(fileName);
  // Returned as a string of its own; a null result becomes an empty path.
  return expanded != nullptr ? expanded : "";
}

// Low byte first: 474 is stored as 218, 1. Higher bits are dropped, which is why the writers check
// width and height beforehand.
void Put16(std::uint8_t* at, unsigned v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t v) {
  Put16(at, v & 0xFFFF);
  Put16(at + 2, v >> 16);
}

// Renames the new file over the old one; false (and the old file kept) when any write or the
// commit failed.
bool Finish(QSafeFile* f, bool written) {
  if (!written) {
    f->Discard();
    return false;
  }
  return f->Commit();
}

}  // namespace

bool QBitMap::Write(const char* fileName, int format, int quality) const {
  const std::string path = Expanded(fileName);
  switch (format) {
    case FORMAT_RGB:
      return WriteRGB(path.c_str());
    case FORMAT_TGA:
      return WriteTGA(path.c_str(), TGA_32);
    case FORMAT_TGA_GREY:
      return WriteTGA(path.c_str(), TGA_GREY);
    case FORMAT_JPG:
      return WriteJPG(path.c_str(), quality);
    default:
      qwarn("QBitMap:Write(); unsupported format %d to write '%s'", format,
            fileName != nullptr ? fileName : "(null)");
      return false;
  }
}

bool QBitMap::WriteRGB(const char* fileName) const {
  if (width > kMaxFileWidth) {
    qerr("QBitMap:Write; image too wide");
    return false;
  }
  if (height > kMaxFileHeight) {
    qerr("QBitMap:Write; image too high");
    return false;
  }
  // An empty 0 x 0 bitmap passes and gives a file with the header alone.
  if (size > 0 && (pixels == nullptr || depth != 32)) {
    qerr("QBitMap:Write; only 32-bit bitmaps can be written");
    return false;
  }
  if (fileName == nullptr) return false;
  const std::string path = Expanded(fileName);
  QSafeFile target(path.c_str());
  std::FILE* f = target.GetStream();
  if (f == nullptr) return false;

  std::uint8_t header[512] = {};
  // 474 is the magic number of SGI images; three dimensions follow, then width, height and the
  // four channels.
  Put16(header + 0, 474);
  Put16(header + 2, 1);
  Put16(header + 4, 3);
  Put16(header + 6, static_cast<unsigned>(width));
  Put16(header + 8, static_cast<unsigned>(height));
  Put16(header + 10, 4);
  Put32(header + 12, 0);
  Put32(header + 16, 255);
  Put32(header + 20, 0);
  // Holds the name as it was passed in, before expansion here, cut to 79 characters and a
  // terminator.
  std::snprintf(reinterpret_cast<char*>(header + 24), 80, "%s", fileName);
  // Bytes past the terminator stay zero; the colour-map id and the rest too.
  bool written = std::fwrite(header, 1, sizeof header, f) == sizeof header;

  std::string row(static_cast<size_t>(width), '\0');
  // The format is planar: all red bytes first, then all green, blue and alpha. Both SGI files and
  // the bitmap start at the bottom row, so rows go out as stored. A 640 x 480 picture makes 512 +
  // 640 * 480 * 4 = 1229312 bytes. Either loop stops at the first short write.
  for (int c = 0; c < 4 && written; c++) {
    for (int y = 0; y < height && written; y++) {
      const std::uint8_t* in = GetPixelAddress(0, y) + c;
      for (int x = 0; x < width; x++)
        row[static_cast<size_t>(x)] = static_cast<char>(in[x * 4]);
      written = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
  }
  return Finish(&target, written);
}

bool QBitMap::WriteTGA(const char* fileName, int kind) const {
  if (width > kMaxFileWidth) {
    qerr("QBitMap:WriteTGA(); image too wide");
    return false;
  }
  if (height > kMaxFileHeight) {
    qerr("QBitMap:WriteTGA(); image too high");
    return false;
  }
  if (size > 0 && (pixels == nullptr || depth != 32)) {
    qerr("QBitMap:WriteTGA(); only 32-bit bitmaps can be written");
    return false;
  }
  if (fileName == nullptr) return false;
  const std::string path = Expanded(fileName);
  QSafeFile target(path.c_str());
  std::FILE* f = target.GetStream();
  if (f == nullptr) return false;

  std::uint8_t header[18] = {};
  // TGA image type 3 is uncompressed grey, type 2 uncompressed true colour.
  header[2] = kind == TGA_GREY ? 3 : 2;
  Put16(header + 12, static_cast<unsigned>(width));
  Put16(header + 14, static_cast<unsigned>(height));
  header[16] = kind == TGA_GREY ? 8 : 32;
  // The origin bits of this descriptor are clear, which means bottom left, so the stored rows need
  // no flipping.
  header[17] = 8;
  bool written = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  if (kind != TGA_32 && kind != TGA_GREY) {
    qerr("QBitMap::WriteTGA() unsupported format %d", kind);
    // The header has gone to the new file by now; discarding it keeps an existing file of that
    // name.
    target.Discard();
    return false;
  }
  const int bpp = kind == TGA_GREY ? 1 : 4;
  std::string row(static_cast<size_t>(width) * bpp, '\0');
  for (int y = 0; y < height && written; y++) {
    const std::uint8_t* in = GetPixelAddress(0, y);
    char* out = row.data();
    for (int x = 0; x < width; x++, in += 4) {
      // Grey takes the red byte alone and computes no luminance, so the picture should be grey
      // beforehand. The other kind is written as blue, green, red, alpha, the order TGA uses.
      if (bpp == 1) {
        *out++ = static_cast<char>(in[0]);
      } else {
        *out++ = static_cast<char>(in[2]);
        *out++ = static_cast<char>(in[1]);
        *out++ = static_cast<char>(in[0]);
        *out++ = static_cast<char>(in[3]);
      }
    }
    written = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return Finish(&target, written);
}

bool QBitMap::WriteJPG(const char* fileName, int quality) const {
  const char* shown = fileName != nullptr ? fileName : "(null)";
  if (pixels == nullptr || depth != 32 || fileName == nullptr) {
    qwarn("QBitMap:WriteJPG(%s); no 32-bit pixels to write", shown);
    return false;
  }
  // Three bytes a pixel, as JPEG carries no alpha: 640 x 480 needs 921600 bytes.
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  auto* rgb = static_cast<std::uint8_t*>(qmalloc(bytes));
  if (rgb == nullptr) {
    qwarn("QBitMap:WriteJPG(%s); no memory for RGB image buffer", shown);
    return false;
  }
  std::uint8_t* out = rgb;
  for (int k = 0; k < height; k++) {
    // JPEG rows run from the top, so the last stored row is taken first: with height 480, k = 0
    // reads stored row 479.
    const std::uint8_t* in = GetPixelAddress(0, height - 1 - k);
    for (int x = 0; x < width; x++, in += 4, out += 3)
      std::memcpy(out, in, 3);
  }
  const std::string path = Expanded(fileName);
  char error[256];
  const QJpegResult result =
      QJpegWrite(path.c_str(), rgb, width, height, quality, error, sizeof error);
  // Freed before the result is looked at, so that the failure returns below need no clean-up of
  // their own.
  if (rgb) qfree(rgb);
  // This case is reported without the error text; the text is read only for the other failures.
  if (result == QJPEG_CANT_OPEN) {
    qwarn("QBitMap::WriteJPG(%s); can't open file", shown);
    return false;
  }
  if (result != QJPEG_OK) {
    qwarn("QBitMap::WriteJPG(%s); %s", shown, error);
    return false;
  }
  return true;
}
