/*
 * Keeps one block of pixel bytes with its dimensions and edits it in place, copies regions to and
 * from other bitmaps, and rotates, resamples and filters. Alloc and Free set the pixels, byte size
 * and dimensions together, so loops over the whole picture can run on the byte size alone. Needs32
 * guards the editing operations that count on four-byte pixels and turns them into no-ops on other
 * bitmaps. Region copies turn rows counted from the top into stored rows, then reach the bytes
 * through GetPixelAddress. Queues listed through AddQueue are told when the bitmap is destroyed.
 */
#include "naxo/app/qbitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "naxo/app/qblitqueue.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

namespace {

// Bytes of a picture of this size, or -1 when it does not fit the int size.
std::int64_t PixelBytes(int depth, int width, int height) {
  if (depth < 0 || width < 0 || height < 0) return -1;
  // The depth is rounded up to whole bytes, so 15 bits count as 2. Working in 64 bits lets sizes
  // beyond int be noticed: 32768 x 32768 at 32 bits is 4294967296 bytes and gives -1.
  const std::int64_t bytes =
      static_cast<std::int64_t>(width) * ((depth + 7) / 8) * static_cast<std::int64_t>(height);
  return bytes > INT_MAX ? -1 : bytes;
}

std::uint8_t ClampByte(int v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A span [first, last) of region indices that stays inside [0, limit) at
// both origins.
struct Span {
  int first;
  int last;
};

// Raises the start until neither origin is left of 0 and lowers the end until both stay below
// their limits. Clip(10, -2, 100, 95, 100) gives first = 2 because of the source and last = 5
// because of the target, so three indices remain.
Span Clip(int length, int sourceStart, int sourceLimit, int targetStart, int targetLimit) {
  std::int64_t first = 0;
  std::int64_t last = length;
  first = std::max<std::int64_t>(first, -static_cast<std::int64_t>(sourceStart));
  first = std::max<std::int64_t>(first, -static_cast<std::int64_t>(targetStart));
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(sourceLimit) - sourceStart);
  last = std::min<std::int64_t>(last, static_cast<std::int64_t>(targetLimit) - targetStart);
  // A region wholly outside, or a negative length, becomes an empty span, so loops over it do not
  // run.
  if (last < first) last = first;
  return {static_cast<int>(first), static_cast<int>(last)};
}

}  // namespace

QBitMap::QBitMap(int depthBits, int w, int h, int flagBits) {
  flags = flagBits & ~BORROWED;
  // With a zero depth, width or height the bitmap stays empty and just keeps its flags.
  if (depthBits != 0 && w != 0 && h != 0) Alloc(depthBits, w, h, flagBits);
}

// The queue list is not copied, as those queues hold transfers of the other bitmap.
QBitMap::QBitMap(const QBitMap& other) : QDrawable() {
  flags = other.flags & ~BORROWED;
  if (other.pixels == nullptr) return;
  if (Alloc(other.depth, other.width, other.height, flags))
    std::memcpy(pixels, other.pixels, static_cast<size_t>(std::min(size, other.size)));
}

QBitMap::~QBitMap() {
  // Forget edits the list through RemoveQueue; work on a copy.
  const std::vector<QBlitQueue*> holders = queues;
  // The pixels are freed only after every queue has been told.
  for (QBlitQueue* q : holders)
    q->Forget(this);
  Free();
}

void QBitMap::AddQueue(QBlitQueue* queue) {
  // A queue is listed once however often it is added, so one RemoveQueue takes it out.
  if (std::find(queues.begin(), queues.end(), queue) == queues.end()) queues.push_back(queue);
}

void QBitMap::RemoveQueue(QBlitQueue* queue) {
  queues.erase(std::remove(queues.begin(), queues.end(), queue), queues.end());
}

bool QBitMap::Alloc(int depthBits, int w, int h, int flagBits, std::uint8_t* memory) {
  // This must come before flags changes, because Free reads the old BORROWED bit to decide whether
  // the old pixels are ours. It also means that a failed Alloc leaves an empty bitmap, not the
  // former picture.
  Free();
  const std::int64_t bytes = PixelBytes(depthBits, w, h);
  if (bytes < 0) {
    qwarn("QBitMap::Alloc() failed on %dx%d, depth %d, flags %d\n", w, h, depthBits, flagBits);
    return false;
  }
  if (memory != nullptr) {
    // The lender must provide at least the computed number of bytes and keep them valid while the
    // bitmap uses them; nothing here can check it.
    pixels = memory;
    flags = flagBits | BORROWED;
  } else {
    // Memory of our own is always ours to free, whatever the caller passed.
    flags = flagBits & ~BORROWED;
    // A size of zero bytes succeeds with null pixels and still records the dimensions.
    if (bytes > 0) {
      pixels = static_cast<std::uint8_t*>(qcalloc(static_cast<size_t>(bytes)));
      if (pixels == nullptr) {
        qwarn("QBitMap::Alloc() failed on %dx%d, depth %d, flags %d\n", w, h, depthBits, flagBits);
        return false;
      }
    }
  }
  depth = depthBits;
  width = w;
  height = h;
  size = static_cast<int>(bytes);
  return true;
}

void QBitMap::Free() {
  // Borrowed pixels are merely let go. Nulling the pointer afterwards makes a second call free
  // nothing.
  if (pixels != nullptr && (flags & BORROWED) == 0) qfree(pixels);
  pixels = nullptr;
  size = 0;
  depth = 0;
  width = 0;
  height = 0;
}

// When the allocation fails the caller still gets a bitmap, but an empty one, so the test for
// failure is its buffer and not the returned pointer. Without copyPixels the new pixels are zero.
QBitMap* QBitMap::Clone(bool copyPixels) const {
  auto* copy = new QBitMap();
  copy->flags = flags & ~BORROWED;
  if (pixels != nullptr && copy->Alloc(depth, width, height, flags & ~BORROWED) && copyPixels)
    std::memcpy(copy->pixels, pixels, static_cast<size_t>(std::min(size, copy->size)));
  return copy;
}

void QBitMap::CopyBuffer(const QBitMap* other) {
  if (other == nullptr || other->pixels == nullptr || pixels == nullptr) return;
  // Two bitmaps may borrow overlapping memory, hence memmove. Only byte counts are compared, so
  // the picture keeps its shape only if width and depth agree.
  std::memmove(pixels, other->pixels, static_cast<size_t>(std::min(size, other->size)));
}

std::uint8_t* QBitMap::GetPixelAddress(int x, int row) const {
  // Four bytes a pixel are assumed whatever the depth. In a bitmap 10 wide, column 3 of stored row
  // 2 starts at byte (2 * 10 + 3) * 4 = 92.
  return pixels + (static_cast<std::int64_t>(row) * width + x) * 4;
}

bool QBitMap::Needs32(const char* what) const {
  if (pixels == nullptr) return false;
  if (depth != 32) {
    qwarn("QBitMap::%s() only supported for 32-bit", what);
    return false;
  }
  return true;
}

void QBitMap::Clear() {
  if (pixels != nullptr) std::memset(pixels, 0, static_cast<size_t>(size));
}

void QBitMap::SetColorAt(int x, int y, const QColor& color) {
  if (x < 0 || x >= width || y < 0 || y >= height) {
    qwarn("QBitMap:SetColorAt(%d,%d) out of range (%dx%d)", x, y, width, height);
    return;
  }
  if (!Needs32("SetColorAt")) return;
  const unsigned rgba = color.GetRGBA();
  // Turns y from the top into a stored row: in a picture 480 high, y = 0 is stored row 479.
  std::uint8_t* p = GetPixelAddress(x, height - 1 - y);
  p[0] = static_cast<std::uint8_t>(rgba >> 24);
  p[1] = static_cast<std::uint8_t>(rgba >> 16);
  p[2] = static_cast<std::uint8_t>(rgba >> 8);
  p[3] = static_cast<std::uint8_t>(rgba);
}

void QBitMap::GetColorAt(int x, int y, QColor* color) const {
  if (color == nullptr) return;
  // A missing buffer or another depth is answered like a point out of range, without the warning
  // SetColorAt gives.
  if (x < 0 || x >= width || y < 0 || y >= height || pixels == nullptr || depth != 32) {
    color->SetRGBA(0, 0, 0, 0);
    return;
  }
  const std::uint8_t* p = GetPixelAddress(x, height - 1 - y);
  color->SetRGBA(p[0], p[1], p[2], p[3]);
}

void QBitMap::SetAlpha(int alpha) {
  if (!Needs32("SetAlpha")) return;
  const std::uint8_t a = ClampByte(alpha);
  // Alpha is the fourth byte, so starting at 3 and stepping by 4 touches nothing else.
  for (int i = 3; i < size; i += 4)
    pixels[i] = a;
}

void QBitMap::ScaleAlpha(int multiplier, int divisor, int addend) {
  if (divisor == 0 || !Needs32("ScaleAlpha")) return;
  for (int i = 3; i < size; i += 4) {
    // Multiplying before dividing keeps the precision: an alpha of 255 with 1, 2 and 10 gives 255
    // / 2 + 10 = 137. The 64-bit product keeps a large multiplier from overflowing before the
    // clamp.
    const std::int64_t a = addend + static_cast<std::int64_t>(multiplier) * pixels[i] / divisor;
    pixels[i] = static_cast<std::uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a);
  }
}

bool QBitMap::HasAlpha() const {
  if (pixels == nullptr || depth != 32) return false;
  // One pixel that is not fully opaque is enough, even at alpha 254.
  for (int i = 3; i < size; i += 4)
    if (pixels[i] != 255) return true;
  return false;
}

int QBitMap::MagentaToAlpha() {
  return ColorToAlpha(0xFF00FF);
}

int QBitMap::ColorToAlpha(unsigned rgb) {
  if (!Needs32("ColorToAlpha")) return 0;
  const std::uint8_t r = static_cast<std::uint8_t>(rgb >> 16);
  const std::uint8_t g = static_cast<std::uint8_t>(rgb >> 8);
  const std::uint8_t b = static_cast<std::uint8_t>(rgb);
  int count = 0;
  for (int i = 0; i + 3 < size; i += 4) {
    // The match is exact and ignores alpha, so a matching pixel that was already transparent is
    // counted too. The colour is zeroed along with the alpha.
    if (pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b) {
      std::memset(pixels + i, 0, 4);
      count++;
    }
  }
  return count;
}

// Rewrites the alpha of every pixel, making those that do not match fully opaque, and leaves the
// colours alone, unlike ColorToAlpha. The alpha of the given colour plays no part.
void QBitMap::AlphaFromColor(const QColor& color) {
  if (!Needs32("AlphaFromColor")) return;
  const unsigned rgba = color.GetRGBA();
  const std::uint8_t r = static_cast<std::uint8_t>(rgba >> 24);
  const std::uint8_t g = static_cast<std::uint8_t>(rgba >> 16);
  const std::uint8_t b = static_cast<std::uint8_t>(rgba >> 8);
  for (int i = 0; i + 3 < size; i += 4)
    pixels[i + 3] = (pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b) ? 0 : 255;
}

void QBitMap::AlphaToMask() {
  if (!Needs32("AlphaToMask")) return;
  for (int i = 0; i + 3 < size; i += 4) {
    // Any alpha but 0 gives white, so even an alpha of 1 counts as covered. The alpha byte itself
    // is kept.
    const std::uint8_t v = pixels[i + 3] != 0 ? 255 : 0;
    pixels[i] = pixels[i + 1] = pixels[i + 2] = v;
  }
}

void QBitMap::ClearTransparent() {
  if (!Needs32("ClearTransparent")) return;
  for (int i = 0; i + 3 < size; i += 4)
    if (pixels[i + 3] == 0) pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
}

// Adds raw bytes at any depth, alpha included. Each share is divided before it is added: from a
// cleared bitmap, four pictures with divisor 4 add at most 63 each, 252 in all, which still fits a
// byte.
void QBitMap::Accumulate(const QBitMap* other, int divisor) {
  if (other == nullptr || other->pixels == nullptr || pixels == nullptr || divisor == 0) return;
  const int n = std::min(size, other->size);
  for (int i = 0; i < n; i++)
    pixels[i] = static_cast<std::uint8_t>(pixels[i] + other->pixels[i] / divisor);
}

void QBitMap::ReverseBytes() {
  if (!Needs32("ReverseBytes")) return;
  // Red, green, blue, alpha becomes alpha, blue, green, red; a second call restores the order.
  for (int i = 0; i + 3 < size; i += 4) {
    std::swap(pixels[i], pixels[i + 3]);
    std::swap(pixels[i + 1], pixels[i + 2]);
  }
}

void QBitMap::InvertChannel(int channel, int x, int y, int w, int h) {
  if (!Needs32("InvertChannel")) return;
  if (channel < 0 || channel > 3) return;
  if (w == -1) w = width;
  if (h == -1) h = height;
  // One bitmap is both source and target, so its origin and limit are given twice. Inverting the
  // same region again restores it.
  const Span cols = Clip(w, x, width, x, width);
  const Span rows = Clip(h, y, height, y, height);
  for (int i = rows.first; i < rows.last; i++) {
    std::uint8_t* row = GetPixelAddress(0, height - 1 - (y + i));
    for (int j = cols.first; j < cols.last; j++)
      row[(x + j) * 4 + channel] ^= 0xFF;
  }
}

void QBitMap::CopyPixelsFrom(const QBitMap* source, int sx, int sy, int w, int h, int dx, int dy) {
  if (source == nullptr) return;
  if (w > width) {
    qerr("QBitMap:CopyPixelsFrom() swid>wid (%d>%d); capping", w, width);
    w = width;
  }
  if (h > height) {
    qerr("QBitMap:CopyPixelsFrom() shgt>hgt(%d>%d); capping", h, height);
    h = height;
  }
  if (source->pixels == nullptr || source->depth != 32 || !Needs32("CopyPixelsFrom")) return;
  // Capping the size does not account for the offsets; the clipping here keeps both ends of the
  // copy inside their bitmaps.
  const Span cols = Clip(w, sx, source->width, dx, width);
  const Span rows = Clip(h, sy, source->height, dy, height);
  if (cols.last <= cols.first) return;
  const size_t bytes = static_cast<size_t>(cols.last - cols.first) * 4;
  // Bottom-up in the source when it lies below in the same memory, so that
  // an overlapping copy within one bitmap reads rows before writing them.
  const bool reverse = source == this && dy > sy;
  for (int k = rows.first; k < rows.last; k++) {
    // Rows 0 to 3 are then taken as 3, 2, 1, 0.
    const int i = reverse ? rows.last - 1 - (k - rows.first) : k;
    const std::uint8_t* from =
        source->GetPixelAddress(sx + cols.first, source->height - 1 - (sy + i));
    std::uint8_t* to = GetPixelAddress(dx + cols.first, height - 1 - (dy + i));
    // When source and target share a row the byte ranges can overlap, which memcpy does not allow.
    std::memmove(to, from, bytes);
  }
}

// The other three channels of the target are kept; copying channel 0 to 3, for example, turns the
// source's red into the target's alpha.
void QBitMap::CopyChannel(const QBitMap* source, int sourceChannel, int targetChannel, int sx,
                          int sy, int w, int h, int dx, int dy) {
  if (!Needs32("CopyChannel")) return;
  if (source == nullptr || source->pixels == nullptr || source->depth != 32) return;
  if (targetChannel == -1) targetChannel = sourceChannel;
  if (sourceChannel < 0 || sourceChannel > 3 || targetChannel < 0 || targetChannel > 3) return;
  if (w == -1) w = source->width;
  if (h == -1) h = source->height;
  const Span cols = Clip(w, sx, source->width, dx, width);
  const Span rows = Clip(h, sy, source->height, dy, height);
  for (int i = rows.first; i < rows.last; i++) {
    const std::uint8_t* from = source->GetPixelAddress(0, source->height - 1 - (sy + i));
    std::uint8_t* to = GetPixelAddress(0, height - 1 - (dy + i));
    for (int j = cols.first; j < cols.last; j++)
      to[(dx + j) * 4 + targetChannel] = from[(sx + j) * 4 + sourceChannel];
  }
}

void QBitMap::Rotate(int angle, int x, int y, int w, int h, QBitMap* target, int dx, int dy) const {
  if (target == nullptr) return;
  if (angle == 0) {
    target->CopyPixelsFrom(this, x, y, w, h, dx, dy);
    return;
  }
  if (w != h) {
    qwarn("QBitMap:Rotate(); can only do rectangular regions, not %dx%d", w, h);
    return;
  }
  if (angle != 90 && angle != 180 && angle != 270) {
    qwarn("QBitMap:Rotate(); angle %d not supported", angle);
    return;
  }
  // Turning within one bitmap would overwrite pixels still to be read, so it is refused; angle 0
  // has left already, through a copy that copes with overlap.
  if (!Needs32("Rotate") || target->pixels == nullptr || target->depth != 32 || target == this)
    return;
  for (int i = 0; i < h; i++) {
    for (int j = 0; j < w; j++) {
      const std::int64_t fromX = static_cast<std::int64_t>(x) + j;
      const std::int64_t fromRow = static_cast<std::int64_t>(y) + i;
      if (fromX < 0 || fromX >= width || fromRow < 0 || fromRow >= height) continue;
      std::int64_t toX;
      std::int64_t toRow;
      // 90 turns clockwise as seen on screen: in a 4 x 4 region the bottom left pixel (i = 0, j =
      // 0) goes to column 0, stored row 3, the top left. 270 sends it to the bottom right.
      if (angle == 90) {
        toX = static_cast<std::int64_t>(dx) + i;
        toRow = static_cast<std::int64_t>(dy) + h - 1 - j;
      } else if (angle == 180) {
        toX = static_cast<std::int64_t>(dx) + w - 1 - j;
        toRow = static_cast<std::int64_t>(dy) + h - 1 - i;
      } else {
        toX = static_cast<std::int64_t>(dx) + h - 1 - i;
        toRow = static_cast<std::int64_t>(dy) + j;
      }
      // Clipping is done pixel by pixel, so a region partly outside either bitmap still turns the
      // part that fits.
      if (toX < 0 || toX >= target->width || toRow < 0 || toRow >= target->height) continue;
      std::memcpy(target->GetPixelAddress(static_cast<int>(toX), static_cast<int>(toRow)),
                  GetPixelAddress(static_cast<int>(fromX), static_cast<int>(fromRow)), 4);
    }
  }
}

void QBitMap::Scale(int newWidth, int newHeight) {
  if (pixels == nullptr || newWidth <= 0 || newHeight <= 0) return;
  if (!Needs32("Scale")) return;
  const std::int64_t bytes = PixelBytes(32, newWidth, newHeight);
  auto* fresh =
      bytes > 0 ? static_cast<std::uint8_t*>(qcalloc(static_cast<size_t>(bytes))) : nullptr;
  // The old picture has not been touched yet, so a failure leaves it whole.
  if (fresh == nullptr) {
    qwarn("QBitMap::Alloc() failed on %dx%d, depth %d", newWidth, newHeight, 32);
    return;
  }
  int sourceRow = 0;
  std::int64_t rowAccumulator = 0;
  std::uint8_t* out = fresh;
  for (int r = 0; r < newHeight; r++) {
    const std::uint8_t* in = GetPixelAddress(0, std::min(sourceRow, height - 1));
    int sourceCol = 0;
    std::int64_t colAccumulator = 0;
    for (int c = 0; c < newWidth; c++) {
      std::memcpy(out, in + static_cast<std::int64_t>(std::min(sourceCol, width - 1)) * 4, 4);
      out += 4;
      colAccumulator += width;
      while (colAccumulator > newWidth) {
        sourceCol++;
        colAccumulator -= newWidth;
      }
    }
    rowAccumulator += height;
    while (rowAccumulator > newHeight) {
      sourceRow++;
      rowAccumulator -= newHeight;
    }
  }
  // The members change only now because GetPixelAddress needed the old width while reading.
  // BORROWED must go, or Free would never release the new memory.
  if ((flags & BORROWED) == 0 && pixels) qfree(pixels);
  flags &= ~BORROWED;
  pixels = fresh;
  width = newWidth;
  height = newHeight;
  depth = 32;
  size = static_cast<int>(bytes);
}

void QBitMap::Filter(int type) {
  if (type < 0 || type > 4 || !Needs32("Filter")) return;
  auto alpha = [this](int x, int row) -> std::uint8_t& {
    return pixels[(static_cast<std::int64_t>(row) * width + x) * 4 + 3];
  };
  // These two types leave the outermost pixels alone, since the 3 x 3 window would reach outside,
  // and change alpha only.
  if (type == 0 || type == 1) {
    static constexpr std::uint8_t kByNeighbours[9] = {28, 57, 55, 60, 70, 80, 98, 110, 255};
    for (int row = 1; row < height - 1; row++) {
      for (int x = 1; x < width - 1; x++) {
        // Transparent pixels stay so. The table has no zero entry, so type 0 never alters which
        // neighbours count, although it works in place.
        if (alpha(x, row) == 0) continue;
        int count = 0;
        int sum = 0;
        for (int v = -1; v <= 1; v++) {
          for (int u = -1; u <= 1; u++) {
            const int a = alpha(x + u, row + v);
            sum += a;
            if ((u != 0 || v != 0) && a != 0) count++;
          }
        }
        alpha(x, row) = type == 0 ? kByNeighbours[count] : static_cast<std::uint8_t>(sum / 9);
      }
    }
    return;
  }
  // The type is the side of the window, which starts at the pixel and reaches right and up. Pixels
  // already rewritten lie outside every later window, so no second buffer is needed.
  const int n = type;
  for (int row = 0; row + n <= height; row++) {
    for (int x = 0; x + n <= width; x++) {
      int sum = 0;
      for (int v = 0; v < n; v++)
        for (int u = 0; u < n; u++)
          sum += alpha(x + u, row + v);
      // The shifts divide by 4 and 16. Alphas 255, 255, 0, 0 in a 2 x 2 window sum to 510 and give
      // 127.
      const int mean = n == 2 ? sum >> 2 : n == 3 ? sum / 9 : sum >> 4;
      std::uint8_t* p = GetPixelAddress(x, row);
      p[3] = static_cast<std::uint8_t>(mean);
      if (mean != 0) p[0] = p[1] = p[2] = 255;
    }
  }
}

void QBitMap::Lut(int level, int mode) {
  qdbg("QBitMap:Lut(%d)\n", level);
  if (!Needs32("Lut")) return;
  const std::uint8_t grey = ClampByte(level);
  for (int i = 0; i + 3 < size; i += 4) {
    std::uint8_t* p = pixels + i;
    const bool opaque = mode == 0 ? p[3] > 253 : p[3] != 0;
    if (!opaque) continue;
    // The weights add up to 100, so white stays 255. Red 100, green 50, blue 20 gives 6060 / 100 =
    // 60, and a level of 64 lifts that pixel to grey 64. The comparison uses the unclamped level,
    // so 300 whitens every pixel that passes the alpha test.
    const int luminance = (29 * p[0] + 58 * p[1] + 13 * p[2]) / 100;
    if (luminance < level) p[0] = p[1] = p[2] = grey;
  }
}
