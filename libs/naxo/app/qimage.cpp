/*
 * Turns picture files, from disk or from memory, into the pixel buffer of the bitmap base class.
 * The readers funnel into Decode, which takes a format code, loads the bytes if the caller has
 * none, and hands them to the decoder for that format. The decoders check the header and claimed
 * size first, then call Alloc for 32 bits per pixel, then write bytes in the order red, green,
 * blue, alpha. Rows are stored bottom first, so formats that start at the top are flipped while
 * copying. Failure is a false result, which the constructors record in loadFailed.
 */
#include "naxo/app/qimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "naxo/app/qimagebuffer.h"
#include "naxo/app/qjpeg.h"
#include "naxo/app/qpsd.h"
#include "naxo/core/qchar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

namespace {

// QExpandFilename answers in a buffer that the next call reuses.
std::string Expanded(const char* fileName) {
  const char* expanded = QExpandFilename(fileName);
  return expanded != nullptr ? expanded : "";
}

void Damaged(const char* reader, const char* fileName, const char* what) {
  qwarn("QImage:%s(%s); damaged file (%s)", reader, fileName, what);
}

struct JpegTarget {
  QImage* image;
  const char* fileName;
};

// Called back by the JPEG reader once it knows the picture size; user is the JpegTarget that
// DecodeJPG set up. Null tells the reader that there is no buffer to write to.
std::uint8_t* AllocForJpeg(void* user, int width, int height) {
  auto* target = static_cast<JpegTarget*>(user);
  if (width <= 0 || height <= 0 || !target->image->Alloc(32, width, height, 0)) {
    qwarn("QImage:ReadJPG(); (%s) out of memory", target->fileName);
    return nullptr;
  }
  return target->image->GetBuffer();
}

}  // namespace

QImage::QImage(const char* fileName, int depthBits, int w, int h, int flagBits)
    : QBitMap(depthBits, w, h, flagBits) {
  SetName(fileName);
  hasFileName = fileName != nullptr;
  if (!Read(fileName)) {
    qwarn("QImage ctor: can't load '%s'", fileName != nullptr ? fileName : "(null)");
    // The object still exists after a failed load, so callers have to look at this flag to tell a
    // picture from a failure. A null file name ends up here too.
    loadFailed = 1;
  }
}

QImage::QImage(const char* fileName, const std::uint8_t* bytes, int byteCount)
    : QBitMap(0, 0, 0, 0) {
  SetName(fileName);
  hasFileName = fileName != nullptr;
  if (!ReadMemory(fileName, bytes, byteCount)) {
    qwarn("QImage ctor: can't load '%s'", fileName != nullptr ? fileName : "(null)");
    loadFailed = 1;
  }
}

void QImage::DbgPrint() const {
  qdbg("@%p: Object %s (class %s) fileName='%s'\n", static_cast<const void*>(this), GetName(),
       GetClassName(), hasFileName ? GetName() : "<undefined>");
}

// Finds the format from the name alone, ignoring case and never looking at the contents. The match
// may sit anywhere in the text and the first test that hits wins, so "a.tga.png" gives TGA. ".JPE"
// also covers ".jpeg".
int QImage::GetFormat(const char* fileName) {
  char upper[256];
  std::snprintf(upper, sizeof upper, "%s", fileName != nullptr ? fileName : "");
  QStrUpper(upper);
  if (std::strstr(upper, ".RGB")) return SGI;
  if (std::strstr(upper, ".TGA")) return TGA;
  if (std::strstr(upper, ".JPG") || std::strstr(upper, ".JPE")) return JPEG;
  if (std::strstr(upper, ".PSD")) return PSD;
  if (std::strstr(upper, ".MIP")) return MIP;
  if (std::strstr(upper, ".PNG")) return PNG;
  if (std::strstr(upper, ".BMP")) return BMP;
  return UNKNOWN;
}

// Tests the expanded path for its format, and messages show that path; ReadAs keeps the name as
// the caller gave it.
bool QImage::Read(const char* fileName) {
  if (fileName == nullptr) return false;
  const std::string path = Expanded(fileName);
  return Decode(GetFormat(path.c_str()), path.c_str(), nullptr, path.c_str());
}

// The name is not expanded here: no file is opened, and it serves only to choose the format and to
// appear in messages.
bool QImage::ReadMemory(const char* fileName, const std::uint8_t* bytes, int byteCount) {
  if (fileName == nullptr) return false;
  QImageBuffer file;
  if (file.View(bytes, byteCount) != QImageBuffer::OK) return false;
  return Decode(GetFormat(fileName), nullptr, &file, fileName);
}

// Skips the look at the extension, so the ReadXXX methods decode a file in their own format
// whatever it is called.
bool QImage::ReadAs(int format, const char* fileName) {
  if (fileName == nullptr) return false;
  const std::string path = Expanded(fileName);
  return Decode(format, path.c_str(), nullptr, fileName);
}

// Either memory or path is given: a non-null memory wins and path is then unused. JPEG and PSD
// leave early because their own readers do the file loading; the other formats share the loading
// code below.
bool QImage::Decode(int format, const char* path, const QImageBuffer* memory,
                    const char* fileName) {
  switch (format) {
    case JPEG:
      return DecodeJPG(memory, path, fileName);
    case PSD: {
      // The outcome of loading is not looked at here, because RenderPSD asks the object itself
      // whether it is loaded.
      auto psd = std::make_unique<QPSD>();
      if (memory != nullptr)
        psd->LoadMemory(memory->Data(), memory->Size());
      else
        psd->Load(path);
      return RenderPSD(*psd, fileName);
    }
    case SGI:
    case TGA:
    case BMP:
    case MIP:
      break;
    default:
      // PNG is recognised but not decoded: a failure, so that the caller
      // shows its placeholder instead of an empty picture.
      return false;
  }
  if (format == MIP) qdbg("QImage:ReadMip(%s)\n", fileName);
  // Declared outside the if because memory points to it until the decoder returns.
  QImageBuffer loaded;
  if (memory == nullptr) {
    const QImageBuffer::Result result = loaded.Load(path);
    if (result == QImageBuffer::CANT_OPEN) {
      // As the JPEG reader says it; a TGA that is missing is left to the
      // caller's own message.
      if (format != TGA) qwarn("Can't open %s\n", fileName);
      return false;
    }
    if (result == QImageBuffer::NO_MEMORY) {
      // The whole file is the data each reader loads.
      if (format == TGA) qwarn("QImage:ReadTGA(); no memory to read '%s'", fileName);
      if (format == SGI) qwarn("QImage::Read: No mem for row info\n");
      if (format == BMP) qwarn("QImage:ReadBMP(); (%s) out of memory", fileName);
      if (format == MIP) qwarn("MIP out of memory while loading pixel data");
      return false;
    }
    memory = &loaded;
  }
  switch (format) {
    case SGI:
      return DecodeRGB(*memory, fileName);
    case TGA:
      return DecodeTGA(*memory, fileName);
    case BMP:
      return DecodeBMP(*memory, fileName);
    // Only MIP can get here, since the first switch let just four formats through.
    default:
      return DecodeMIP(*memory, fileName);
  }
}

// A non-null bytes must hold at least GetBufferSize() bytes in the layout of the bitmap, as the
// whole buffer is copied in one go. With null the buffer is allocated but not filled.
bool QImage::SetPixels(const std::uint8_t* bytes, int w, int h, int depthBits) {
  if (!Alloc(depthBits, w, h, 0)) return false;
  if (bytes != nullptr && GetBuffer() != nullptr)
    std::memcpy(GetBuffer(), bytes, static_cast<size_t>(GetBufferSize()));
  return true;
}

bool QImage::ReadRGB(const char* fileName) {
  return ReadAs(SGI, fileName);
}

// SGI files store each channel as a separate plane, so the decoder goes channel by channel and
// writes every fourth byte of the output. Rows come bottom first in the file, as in the buffer,
// and need no flip.
bool QImage::DecodeRGB(const QImageBuffer& file, const char* fileName) {
  if (!file.Has(0, 108)) {
    Damaged("ReadRGB", fileName, "header");
    return false;
  }
  // The magic number 0x01DA shows the byte order: 01 first means big-endian, and anything else is
  // read as little-endian. All header fields and row offsets below depend on it.
  const bool bigEndian = file.U8(0) == 0x01 && file.U8(1) == 0xDA;
  swapped = bigEndian;
  auto u16 = [&](std::int64_t at) { return bigEndian ? file.U16BE(at) : file.U16LE(at); };
  auto u32 = [&](std::int64_t at) { return bigEndian ? file.U32BE(at) : file.U32LE(at); };
  const unsigned type = u16(2);
  const int xsize = static_cast<int>(u16(6));
  const int ysize = static_cast<int>(u16(8));
  const int zsize = static_cast<int>(u16(10));
  if (xsize > kMaxFileWidth) return false;
  // Without a channel in the file the whole picture would be made up.
  if (xsize == 0 || ysize == 0 || zsize == 0) {
    Damaged("ReadRGB", fileName, "empty image");
    return false;
  }
  // The high byte of this field is the storage kind, 1 for run-length; the low byte is the number
  // of bytes per channel. 0x0101 therefore gives encoded.
  const bool encoded = (type >> 8) == 1;
  const int planes = std::min(zsize, 4);
  const std::int64_t planeBytes = static_cast<std::int64_t>(xsize) * ysize;
  const std::int64_t tableEntries = static_cast<std::int64_t>(ysize) * zsize;
  // Two tables follow the 512-byte header, row offsets and row lengths, with four bytes per row
  // and channel in each. With 64 rows and 3 channels that is 192 entries, or 1536 bytes. Only the
  // offsets are used.
  if (encoded && !file.Has(512, tableEntries * 8)) {
    qwarn("QImage::Read: No mem for row info\n");
    return false;
  }
  if (!encoded && !file.Has(512, planes * planeBytes)) {
    Damaged("ReadRGB", fileName, "truncated");
    return false;
  }
  // Refusals up to here leave the existing pixels alone. A bad run-length chunk further down
  // returns false when the image already has its new size and some of its rows.
  if (!Alloc(32, xsize, ysize, 0)) return false;
  std::uint8_t* out = GetBuffer();
  const std::uint8_t* data = file.Data();
  for (int c = 0; c < 4; c++) {
    for (int y = 0; y < ysize; y++) {
      std::uint8_t* row = out + static_cast<std::int64_t>(y) * xsize * 4 + c;
      // Channels that the file lacks are set to 255, which makes a three-channel picture opaque.
      if (c >= zsize) {
        for (int x = 0; x < xsize; x++)
          row[x * 4] = 255;
        continue;
      }
      if (!encoded) {
        const std::uint8_t* in = data + 512 + c * planeBytes + static_cast<std::int64_t>(y) * xsize;
        for (int x = 0; x < xsize; x++)
          row[x * 4] = in[x];
        continue;
      }
      // Offsets are grouped by channel: with 64 rows, row 2 of channel 1 is entry 66, at byte 512
      // + 264 = 776.
      std::int64_t at = u32(512 + (static_cast<std::int64_t>(c) * ysize + y) * 4);
      int filled = 0;
      // A row ends at its end code or when it is full.
      while (filled < xsize) {
        if (!file.Has(at, 1)) {
          qwarn("QImage::Read: can't read rle chunk\n");
          return false;
        }
        const unsigned n = data[at++];
        const int count = static_cast<int>(n & 0x7F);
        if (count == 0) break;
        // A chunk may claim more pixels than the row has left; the surplus is dropped so that the
        // write stays inside the row.
        const int fits = std::min(count, xsize - filled);
        // A set high bit means literal bytes, the reverse of TGA: 0x83 copies the next three
        // bytes, while 0x03 repeats the next byte three times.
        if ((n & 0x80) != 0) {
          if (!file.Has(at, count)) {
            qwarn("QImage::Read: can't read rle chunk\n");
            return false;
          }
          for (int k = 0; k < fits; k++)
            row[(filled + k) * 4] = data[at + k];
          at += count;
        } else {
          if (!file.Has(at, 1)) {
            qwarn("QImage::Read: can't read rle chunk\n");
            return false;
          }
          const std::uint8_t v = data[at++];
          for (int k = 0; k < fits; k++)
            row[(filled + k) * 4] = v;
        }
        filled += fits;
      }
    }
  }
  return true;
}

bool QImage::ReadTGA(const char* fileName) {
  return ReadAs(TGA, fileName);
}

// Reads true-colour images, plain (type 2) or run-length (type 10), and plain 8-bit grey (type 3).
// Other kinds and any file with a colour map are refused.
bool QImage::DecodeTGA(const QImageBuffer& file, const char* fileName) {
  if (!file.Has(0, 18)) {
    Damaged("ReadTGA", fileName, "header");
    return false;
  }
  const unsigned idLength = file.U8(0);
  const unsigned colorMapType = file.U8(1);
  const unsigned type = file.U8(2);
  const int w = static_cast<int>(file.U16LE(12));
  const int h = static_cast<int>(file.U16LE(14));
  const unsigned pixelDepth = file.U8(16);
  const bool topFirst = (file.U8(17) & 0x20) != 0;
  if (w > kMaxFileWidth) {
    qwarn("QImage:ReadTGA(%s); too wide (max width=%d)", fileName, kMaxFileWidth);
    return false;
  }
  if (colorMapType != 0) {
    qwarn("QImage:ReadTGA(%s); colormap is not supported", fileName);
    return false;
  }
  const bool grey = type == 3 && pixelDepth == 8;
  const bool color = (type == 2 || type == 10) && (pixelDepth == 24 || pixelDepth == 32);
  if (!grey && !color) {
    qwarn("QImage:ReadTGA(); no image loader for type %d, pixDepth %d", type, pixelDepth);
    return false;
  }
  if (w == 0 || h == 0) {
    Damaged("ReadTGA", fileName, "empty image");
    return false;
  }
  const int bpp = static_cast<int>(pixelDepth / 8);
  // Pixels start right after the 18-byte header and the id text, because files with a colour map
  // were turned away above.
  const std::int64_t start = 18 + idLength;
  // Every row of a run-length image needs at least one packet per 128
  // pixels; a plain image needs all its bytes.
  const std::int64_t least = type == 10
                                 ? static_cast<std::int64_t>(h) * ((w + 127) / 128) * (1 + bpp)
                                 : static_cast<std::int64_t>(h) * w * bpp;
  if (!file.Has(start, least)) {
    Damaged("ReadTGA", fileName, "truncated");
    return false;
  }
  // Passes on the flags the image already has, where the other decoders pass 0.
  if (!Alloc(32, w, h, GetFlags())) {
    qwarn("QImage:ReadTGA(); out of memory");
    return false;
  }
  const std::uint8_t* data = file.Data();
  std::uint8_t* out = GetBuffer();
  // Converts one file pixel, stored as blue, green, red and perhaps alpha. A grey value goes into
  // all four bytes, alpha included; 24-bit pixels become opaque.
  auto put = [bpp](std::uint8_t* p, const std::uint8_t* in) {
    if (bpp == 1) {
      p[0] = p[1] = p[2] = p[3] = in[0];
    } else {
      p[0] = in[2];
      p[1] = in[1];
      p[2] = in[0];
      p[3] = bpp == 4 ? in[3] : 255;
    }
  };
  std::int64_t at = start;
  for (int i = 0; i < h; i++) {
    // Files flagged top first are flipped: of 100 rows, the first one read goes to row 99.
    std::uint8_t* row = out + static_cast<std::int64_t>(topFirst ? h - 1 - i : i) * w * 4;
    if (type != 10) {
      for (int x = 0; x < w; x++, at += bpp)
        put(row + x * 4, data + at);
      continue;
    }
    int filled = 0;
    while (filled < w) {
      if (!file.Has(at, 1)) {
        Damaged("ReadTGA", fileName, "truncated");
        return false;
      }
      const unsigned b = data[at++];
      // The low seven bits hold the count less one: 0x82 repeats one pixel three times, and 0x02
      // is followed by three separate pixels.
      const int count = static_cast<int>(b & 0x7F) + 1;
      const int fits = std::min(count, w - filled);
      if ((b & 0x80) != 0) {
        if (!file.Has(at, bpp)) {
          Damaged("ReadTGA", fileName, "truncated");
          return false;
        }
        for (int k = 0; k < fits; k++)
          put(row + (filled + k) * 4, data + at);
        at += bpp;
      } else {
        if (!file.Has(at, static_cast<std::int64_t>(count) * bpp)) {
          Damaged("ReadTGA", fileName, "truncated");
          return false;
        }
        for (int k = 0; k < fits; k++)
          put(row + (filled + k) * 4, data + at + k * bpp);
        // Moves on by the full count, not by fits, so that the next packet is found even when this
        // one was cut at the row's end.
        at += static_cast<std::int64_t>(count) * bpp;
      }
      filled += fits;
    }
  }
  return true;
}

bool QImage::ReadJPG(const char* fileName) {
  return ReadAs(JPEG, fileName);
}

bool QImage::DecodeJPG(const QImageBuffer* file, const char* path, const char* fileName) {
  JpegTarget target{this, fileName};
  int oddComponents = 0;
  char error[256];
  const QJpegResult result =
      file != nullptr ? QJpegReadMemory(file->Data(), file->Size(), AllocForJpeg, &target,
                                        &oddComponents, error, sizeof error)
                      : QJpegRead(path, AllocForJpeg, &target, &oddComponents, error, sizeof error);
  switch (result) {
    case QJPEG_OK:
      break;
    case QJPEG_CANT_OPEN:
      qwarn("Can't open %s\n", fileName);
      return false;
    // Silent because AllocForJpeg has already warned when it could not provide the buffer.
    case QJPEG_NO_MEMORY:
      return false;
    default:
      qwarn("QImage:ReadJPG(%s); %s", fileName, error);
      return false;
  }
  // An unsupported component count only brings warnings; the read still counts as a success.
  if (oddComponents != 0) {
    for (int row = 0; row < GetHeight(); row++)
      qwarn("QImage:ReadJPG(%s); unsupported number of components (%d)", fileName, oddComponents);
  }
  return true;
}

bool QImage::ReadBMP(const char* fileName) {
  return ReadAs(BMP, fileName);
}

// Reads uncompressed 24-bit and 8-bit files. Their rows are stored bottom first, like the buffer,
// so they are copied in file order.
bool QImage::DecodeBMP(const QImageBuffer& file, const char* fileName) {
  if (!file.Has(0, 14 + 40)) {
    Damaged("ReadBMP", fileName, "header");
    return false;
  }
  const std::int64_t offset = file.U32LE(10);
  const int w = static_cast<std::int32_t>(file.U32LE(18));
  const int h = static_cast<std::int32_t>(file.U32LE(22));
  const int bits = static_cast<int>(file.U16LE(28));
  const int compression = static_cast<int>(file.U32LE(30));
  if ((bits != 24 && bits != 8) || compression != 0) {
    qwarn("QImage:ReadBMP(%s); unsupported #bits (%d) or compression (%d)", fileName, bits,
          compression);
    return false;
  }
  if (w < 0 || h < 0) {
    // The top-down form (negative height) is not read.
    qwarn("QImage:ReadBMP(); (%s) out of memory", fileName);
    return false;
  }
  // Must come before the size check below, which divides by h.
  if (w == 0 || h == 0) {
    Damaged("ReadBMP", fileName, "empty image");
    return false;
  }
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes at 24 bits and are
  // stored in 16, or 5 bytes at 8 bits and are stored in 8.
  const std::int64_t rowBytes = ((static_cast<std::int64_t>(w) * (bits / 8)) + 3) & ~3LL;
  // Compared per row, so that the size of a vast claimed picture cannot
  // overflow.
  if (!file.Has(offset, 0) || rowBytes > (file.Size() - offset) / h) {
    Damaged("ReadBMP", fileName, "truncated");
    return false;
  }
  if (!Alloc(32, w, h, 0)) {
    qwarn("QImage:ReadBMP(); (%s) out of memory", fileName);
    return false;
  }
  std::uint8_t* out = GetBuffer();
  for (int y = 0; y < h; y++) {
    const std::uint8_t* in = file.Data() + offset + y * rowBytes;
    std::uint8_t* row = out + static_cast<std::int64_t>(y) * w * 4;
    for (int x = 0; x < w; x++, row += 4) {
      if (bits == 24) {
        row[0] = in[x * 3 + 2];
        row[1] = in[x * 3 + 1];
        row[2] = in[x * 3];
      } else {
        // The byte itself serves as the grey level; the file's colour table is not consulted.
        row[0] = row[1] = row[2] = in[x];
      }
      row[3] = 255;
    }
  }
  return true;
}

bool QImage::ReadPSD(const char* fileName) {
  return ReadAs(PSD, fileName);
}

bool QImage::RenderPSD(const QPSD& psd, const char* fileName) {
  if (!psd.IsLoaded() || psd.GetWidth() == 0 || psd.GetHeight() == 0) {
    qwarn("QImage: can't read PSD '%s'\n", fileName);
    return false;
  }
  // The buffer must have the document's size before Render draws into this image.
  if (!Alloc(32, psd.GetWidth(), psd.GetHeight(), 0)) return false;
  psd.Render(this);
  return true;
}

bool QImage::ReadMIP(const char* fileName) {
  return ReadAs(MIP, fileName);
}

// Walks through the file block by block, with at as the read position, since optional palettes
// shift whatever follows. Without a palette the pixel type is at byte 68 and the pixels start at
// 96; a palette after the first blocks moves both on by 76, to 144 and 172.
bool QImage::DecodeMIP(const QImageBuffer& file, const char* fileName) {
  std::int64_t at = 0;
  // Steps over a block only if the file holds all of it; on failure at stays put and the ok chain
  // skips the remaining blocks.
  auto piece = [&](std::int64_t bytes) {
    if (!file.Has(at, bytes)) return false;
    at += bytes;
    return true;
  };
  if (!file.Has(0, 4) || std::memcmp(file.Data(), "PIM ", 4) != 0) {
    qwarn("MIP image doesn't have correct header");
    return false;
  }
  // Without a palette block the nibbles are shown as a grey ramp.
  std::uint8_t palette[16][4];
  for (int i = 0; i < 16; i++) {
    // The factor 17 spreads the 16 indices over the whole range: 0 stays 0 and 15 becomes 255.
    palette[i][0] = palette[i][1] = palette[i][2] = static_cast<std::uint8_t>(i * 17);
    palette[i][3] = 255;
  }
  // 0 read, 1 truncated, 2 refused (with its message).
  auto readPalette = [&]() {
    // Kept because piece moves at past the block. The 76 bytes are a 12-byte header, whose size
    // field at 8 must say 64, and 16 entries of four bytes, stored with blue first.
    const std::int64_t block = at;
    if (!piece(76)) return 1;
    if (file.U32LE(block + 8) != 64) {
      qwarn("MIP with CMAP size!=64; unexpected");
      return 2;
    }
    for (int i = 0; i < 16; i++) {
      const std::uint8_t* e = file.Data() + block + 12 + i * 4;
      palette[i][0] = e[2];
      palette[i][1] = e[1];
      palette[i][2] = e[0];
      palette[i][3] = e[3];
    }
    return 0;
  };
  bool ok = piece(12);
  const std::int64_t blockA = at;
  ok = ok && piece(13) && piece(19);
  if (ok) {
    const unsigned kindA = file.U8(blockA + 12);
    const int result = kindA == 0 || kindA == 1 ? readPalette() : 0;
    if (result == 2) return false;
    ok = result == 0;
  }
  const std::int64_t blockB = at + 12;
  ok = ok && piece(12) && piece(13);
  const unsigned pixelType = file.U8(blockB + 12);
  const std::int64_t sizes = at;
  ok = ok && piece(12) && piece(3);
  // Pixel type 2 brings a palette of its own here; it overwrites the one read earlier, if there
  // was one.
  if (ok && pixelType == 2) {
    const int result = readPalette();
    if (result == 2) return false;
    ok = result == 0;
  }
  ok = ok && piece(12);
  if (!ok) {
    Damaged("ReadMIP", fileName, "truncated");
    return false;
  }
  const std::int64_t w = static_cast<std::int32_t>(file.U32LE(sizes));
  const std::int64_t h = static_cast<std::int32_t>(file.U32LE(sizes + 4));
  const std::int64_t bytesPerRow = static_cast<std::int32_t>(file.U32LE(sizes + 8));
  if (pixelType > 2) {
    qwarn("MIP type %d not yet supported", pixelType);
    return false;
  }
  // Two pixels share a byte, so an odd width rounds up: 5 pixels take 3 bytes.
  const std::int64_t rowBytes = (w + 1) / 2;
  if (w <= 0 || h <= 0 || bytesPerRow < rowBytes) {
    Damaged("ReadMIP", fileName, "size");
    return false;
  }
  if (!file.Has(at, bytesPerRow * h)) {
    qwarn("MIP out of memory while loading pixel data");
    return false;
  }
  // The limit keeps w * 4, the byte length of an output row, within an int.
  if (w > 0x7FFFFFFF / 4 || !Alloc(32, static_cast<int>(w), static_cast<int>(h), 0)) {
    qwarn("QImage:ReadMIP(%s) out of memory", fileName);
    return false;
  }
  const std::uint8_t* in = file.Data() + at;
  for (std::int64_t k = 0; k < h; k++) {
    // The file starts with the top row, which belongs at the end of the buffer.
    std::uint8_t* row = GetPixelAddress(0, static_cast<int>(h - 1 - k));
    for (std::int64_t x = 0; x < w; x++) {
      const std::uint8_t b = in[x / 2];
      // The left pixel of each pair is in the high nibble: byte 0x3A gives index 3, then 10.
      const int index = (x & 1) == 0 ? b >> 4 : b & 0x0F;
      std::memcpy(row + x * 4, palette[index], 4);
    }
    in += rowBytes;
  }
  return true;
}
