/*
 * Reads a DDS picture into one heap buffer per mipmap level, turned so that the bottom row comes
 * first, and makes textures from those buffers. Load checks the header and the total size against
 * the file before it allocates, then reads the levels in file order. Compressed levels are never
 * decoded: whole block rows change places, and then the lines inside each block do. CreateTexture
 * only reads what Load stored, so it needs a Load that returned true. The buffers belong to the
 * object until the next Load or its destruction.
 */
#include "zq/texture/ddds.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "zq/texture/dtexture.h"

namespace {

constexpr int kHeaderSize = 124;
constexpr int kDataOffset = 4 + kHeaderSize;
constexpr std::uint32_t kFourCCFlag = 0x4;

// A little-endian word of the header at its offset from the start of the file.
std::uint32_t HeaderWord(const std::uint8_t* header, int fileOffset) {
  // The header array begins after the 4-byte magic, hence the 4 taken off: the height at file
  // offset 12 is read from header[8] on. Joining single bytes gives the same result on any host
  // byte order and needs no alignment. The bytes 00 02 00 00 give 512.
  const std::uint8_t* p = header + fileOffset - 4;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Flips the first `rows` pixel rows of a block upside down (a level lower
// than 4 pixels only fills the first rows of its blocks).
void FlipColourBlock(std::uint8_t* block, int rows) {
  // Bytes 0 to 3 hold the two end colours, which apply to the whole block and stay put. Bytes 4 to
  // 7 hold one line of four 2-bit indices each, so with 4 rows byte 4 swaps with 7 and 5 with 6;
  // with 2 rows only 4 and 5 swap.
  for (int i = 0; i < rows / 2; i++) {
    const std::uint8_t t = block[4 + i];
    block[4 + i] = block[4 + rows - 1 - i];
    block[4 + rows - 1 - i] = t;
  }
}

void FlipExplicitAlpha(std::uint8_t* block, int rows) {
  // Each line of four 4-bit alphas takes two bytes, so with 4 rows bytes 0-1 swap with 6-7 and 2-3
  // with 4-5.
  for (int i = 0; i < rows / 2; i++) {
    const int j = rows - 1 - i;
    for (int k = 0; k < 2; k++) {
      const std::uint8_t t = block[2 * i + k];
      block[2 * i + k] = block[2 * j + k];
      block[2 * j + k] = t;
    }
  }
}

void FlipInterpolatedAlpha(std::uint8_t* block, int rows) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; i++)
    bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  std::uint64_t row[4];
  for (int i = 0; i < 4; i++)
    row[i] = (bits >> (12 * i)) & 0xFFF;
  for (int i = 0; i < rows / 2; i++) {
    const std::uint64_t t = row[i];
    row[i] = row[rows - 1 - i];
    row[rows - 1 - i] = t;
  }
  bits = 0;
  for (int i = 0; i < 4; i++)
    bits |= row[i] << (12 * i);
  for (int i = 0; i < 6; i++)
    block[2 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

DDDS::~DDDS() {
  FreeLevels();
}

void DDDS::FreeLevels() {
  // Clearing each pointer and size lets Load and the destructor both call this without freeing a
  // buffer twice.
  for (int i = 0; i < kMaxLevels; i++) {
    if (levels[i]) qfree(levels[i]);
    levels[i] = nullptr;
    levelSize[i] = 0;
  }
}

// The buffer remains the object's; the pointer is good until the next Load or destruction.
const std::uint8_t* DDDS::GetLevel(int level) const {
  return level >= 0 && level < kMaxLevels ? levels[level] : nullptr;
}

int DDDS::GetLevelSize(int level) const {
  return level >= 0 && level < kMaxLevels ? levelSize[level] : 0;
}

bool DDDS::Load(const char* name) {
  // A null name returns before the reset, so a picture loaded earlier is kept. Any other name
  // discards it, even when the file then fails to open.
  if (!name) return false;
  FreeLevels();
  width = height = mipmapCount = 0;
  format = FORMAT_NONE;
  glFormat = blockFormat = blockSize = 0;

  QFile file(name, QFile::READ);
  if (!file.IsOpen()) return false;
  char magic[4];
  if (file.Read(magic, 4) != 4 || std::memcmp(magic, "DDS ", 4) != 0) return false;
  std::uint8_t header[kHeaderSize];
  if (file.Read(header, kHeaderSize) != kHeaderSize) {
    qwarn("DDDS:Load(%s); file too short for its header", name);
    return false;
  }
  const std::uint32_t fileHeight = HeaderWord(header, 12);
  const std::uint32_t fileWidth = HeaderWord(header, 16);
  const std::uint32_t fileMipmaps = HeaderWord(header, 28);
  const std::uint32_t pixelFlags = HeaderWord(header, 80);
  const std::uint32_t rgbBits = HeaderWord(header, 88);

  // Format and block size stay in locals until the size checks have passed, so a refused header
  // leaves width, height and format at their reset values.
  int fileFormat = FORMAT_RGBA;
  int fileBlockSize = 16;
  if (pixelFlags & kFourCCFlag) {
    char code[5];
    std::memcpy(code, header + 84 - 4, 4);
    code[4] = 0;
    fileFormat = FORMAT_COMPRESSED;
    if (std::memcmp(code, "DXT1", 4) == 0) {
      fileBlockSize = 8;
      blockFormat = BLOCK_DXT1;
      glFormat = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    } else if (std::memcmp(code, "DXT3", 4) == 0) {
      blockFormat = BLOCK_DXT3;
      glFormat = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    } else if (std::memcmp(code, "DXT5", 4) == 0) {
      blockFormat = BLOCK_DXT5;
      glFormat = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    } else {
      // Bytes that cannot be printed become '?' so that a damaged code does not garble the log.
      // The test also catches bytes above 126 whether char is signed or not.
      for (char& c : code) {
        if (c != 0 && (c < 32 || c > 126)) c = '?';
      }
      qwarn("DDDS:Load(%s); unknown compressed format (%s)", name, code);
      return false;
    }
  } else if (rgbBits != 32) {
    qwarn("DDDS:Load(%s); unknown DDS format (rgb bitcount not 32, not DXT5)", name);
    return false;
  }

  // Sizes come from the file: each is checked before anything is allocated.
  if (fileWidth == 0 || fileHeight == 0 || fileWidth > 0x7FFFFFFFu || fileHeight > 0x7FFFFFFFu) {
    qwarn("DDDS:Load(%s); bad image size %ux%u", name, fileWidth, fileHeight);
    return false;
  }
  if (fileMipmaps > static_cast<std::uint32_t>(kMaxDeclaredLevels)) {
    qwarn("DDDS:Load(%s); bad mipmap count %u", name, fileMipmaps);
    return false;
  }
  // A count of 0 means the file has just its one level.
  const int declared = fileMipmaps == 0 ? 1 : static_cast<int>(fileMipmaps);
  // Levels beyond kMaxLevels are not read, although mipmapCount below still records the declared
  // number.
  const int loadLevels = declared < kMaxLevels ? declared : kMaxLevels;
  std::int64_t sizes[kMaxLevels] = {};
  std::int64_t total = 0;
  std::int64_t w = fileWidth;
  std::int64_t h = fileHeight;
  for (int level = 0; level < loadLevels; level++) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    // Counts pixels, or 4x4 blocks with partly filled ones rounded up. A 10x6 DXT1 level has 2 * 3
    // = 6 blocks, 48 bytes; the next, 5x3, has 1 * 2 = 2 blocks, 16 bytes. Both sides fit 31 bits,
    // so the product fits 64.
    const std::int64_t units = fileFormat == FORMAT_RGBA ? w * h : ((h + 3) / 4) * ((w + 3) / 4);
    const std::int64_t unitBytes = fileFormat == FORMAT_RGBA ? 4 : fileBlockSize;
    // No file holds 2 GiB of pixels; a larger level only comes from a damaged
    // header, and its byte count would not even fit 64 bits.
    if (units > (std::int64_t{1} << 31) / unitBytes) {
      // A total of 1 TiB stands for "too large" and makes the comparison with the file size fail.
      total = std::int64_t{1} << 40;
      break;
    }
    sizes[level] = units * unitBytes;
    total += sizes[level];
    w /= 2;
    h /= 2;
  }
  const std::int64_t available = static_cast<std::int64_t>(file.Size()) - kDataOffset;
  // Only a shortage is refused; extra bytes after the last level are ignored.
  if (total > available) {
    qwarn("DDDS:Load(%s); %dx%d with %d levels needs %lld bytes, the file holds %lld", name,
          static_cast<int>(fileWidth), static_cast<int>(fileHeight), loadLevels,
          static_cast<long long>(total), static_cast<long long>(available < 0 ? 0 : available));
    return false;
  }

  width = static_cast<int>(fileWidth);
  height = static_cast<int>(fileHeight);
  mipmapCount = declared;
  format = fileFormat;
  blockSize = fileBlockSize;

  std::uint8_t* scratch = nullptr;
  bool ok = true;
  int lw = width;
  int lh = height;
  for (int level = 0; level < loadLevels && ok; level++) {
    if (lw == 0) lw = 1;
    if (lh == 0) lh = 1;
    const int size = static_cast<int>(sizes[level]);
    levelSize[level] = size;
    // Compressed levels are read here and copied out in reversed block order. The buffer made for
    // level 0 serves all later levels, as none is larger. RGBA data is read straight into its own
    // level and changed in place.
    if (format == FORMAT_COMPRESSED && level == 0) {
      scratch = static_cast<std::uint8_t*>(qmalloc(static_cast<size_t>(size)));
      if (!scratch) {
        qerr("DDDS:Load(%s); out of memory for mipmap level %d", name, level);
        ok = false;
        break;
      }
    }
    levels[level] = static_cast<std::uint8_t*>(qmalloc(static_cast<size_t>(size)));
    if (!levels[level]) {
      qerr("DDDS:Load(%s); out of memory for mipmap level %d", name, level);
      ok = false;
      break;
    }
    std::uint8_t* out = levels[level];
    std::uint8_t* in = format == FORMAT_RGBA ? out : scratch;
    // Levels follow each other in the file without gaps, so each read has to take its full size
    // for the next to start in the right place.
    if (file.Read(in, size) != size) {
      qwarn("DDDS:Load(%s); file too short for mipmap level %d", name, level);
      ok = false;
      break;
    }
    if (format == FORMAT_RGBA) {
      // The file's bytes are taken as blue, green, red, alpha; swapping the first and third gives
      // the RGBA order that the upload names.
      for (int i = 0; i < size; i += 4) {
        const std::uint8_t t = out[i];
        out[i] = out[i + 2];
        out[i + 2] = t;
      }
      // The file stores the top row first; pictures here start at the bottom.
      const int rowBytes = lw * 4;
      for (int top = 0, bottom = lh - 1; top < bottom; top++, bottom--) {
        std::uint8_t* a = out + static_cast<std::int64_t>(top) * rowBytes;
        std::uint8_t* b = out + static_cast<std::int64_t>(bottom) * rowBytes;
        for (int i = 0; i < rowBytes; i++) {
          const std::uint8_t t = a[i];
          a[i] = b[i];
          b[i] = t;
        }
      }
    } else {
      const int blocksWide = (lw + 3) / 4;
      const int blockRows = (lh + 3) / 4;
      const int rowBytes = blocksWide * blockSize;
      const int rowsInBlock = lh < 4 ? lh : 4;
      for (int r = 0; r < blockRows; r++) {
        // With a height of 16 there are 4 block rows, and block row 0 goes to 3. The flips below
        // then reverse the lines inside each block, so pixel row 0 ends as row 15; either step
        // alone would leave the picture scrambled.
        std::uint8_t* dst = out + static_cast<std::int64_t>(blockRows - 1 - r) * rowBytes;
        std::memcpy(dst, in + static_cast<std::int64_t>(r) * rowBytes,
                    static_cast<size_t>(rowBytes));
        for (int b = 0; b < blocksWide; b++) {
          std::uint8_t* block = dst + b * blockSize;
          if (blockFormat == BLOCK_DXT1) {
            FlipColourBlock(block, rowsInBlock);
            continue;
          }
          if (blockFormat == BLOCK_DXT3)
            FlipExplicitAlpha(block, rowsInBlock);
          else
            FlipInterpolatedAlpha(block, rowsInBlock);
          // DXT3 and DXT5 blocks are 16 bytes, 8 of alpha followed by a colour block laid out as
          // in DXT1.
          FlipColourBlock(block + 8, rowsInBlock);
        }
      }
    }
    lw /= 2;
    lh /= 2;
  }
  if (scratch) qfree(scratch);
  // After a failure here the levels read so far stay allocated until the next Load or the
  // destructor, so the result must be tested before the levels are used.
  return ok;
}

DTexture* DDDS::CreateTexture() const {
  auto* texture = new DTexture();
  texture->SetSize(width, height);
  texture->EnableMipmap(true);
  texture->DisableCompression();
  texture->SetInternalFormat(GL_RGBA);
  texture->CreateTexture();
  texture->Select();
  // Ten declared levels give the range 0 to 9; a count of 0 would give a last level of -1, so the
  // call is skipped.
  if (mipmapCount > 0) texture->SetLevels(0, mipmapCount - 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // Levels past the largest that OpenGL takes are refused by it (with an
  // error for the next check); no real picture has them.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  int maxLevel = 0;
  // Finds the largest power of two within the limit: 16384 gives level 14. Stopping at 30 keeps
  // the shift inside an int.
  while (maxLevel < 30 && (1 << (maxLevel + 1)) <= maxSize)
    maxLevel++;
  int w = width;
  int h = height;
  for (int level = 0; level < mipmapCount; level++) {
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const std::uint8_t* data = level < kMaxLevels ? levels[level] : nullptr;
    if (!data) {
      qwarn("DDDS:CreateTexture(); missing pixels for mipmap level %d", level);
    } else if (level > maxLevel) {
      // skipped, see above
    } else if (format == FORMAT_RGBA) {
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    } else {
      if (format == FORMAT_COMPRESSED && qglCompressedTexImage2D) {
        // GL rejects a byte count that does not match the level's size, so w and h must halve here
        // exactly as they do in Load.
        qglCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(glFormat), w, h, 0,
                                levelSize[level], data);
      } else if (format == FORMAT_COMPRESSED) {
        qwarn("DDDS:CreateTexture(); no compressed texture upload in this context");
      } else {
        qwarn("DDS:CreateTexture; not DDS_FORMAT_YCOCG for mipmap level %d", level);
      }
      QCheckGLErrors("DDDS:CreateTexture()");
      GLint compressed = 0;
      // Asks GL what it holds for the level, so an upload that did not take is reported with its
      // level number.
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_ARB, &compressed);
      if (!compressed)
        qwarn("DDDS:CreateTexture(); mipmap level %d indicated compression failed", level);
    }
    // Runs for skipped and missing levels too, which keeps the size in step with the level number.
    w /= 2;
    h /= 2;
  }
  return texture;
}
