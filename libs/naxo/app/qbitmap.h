// QBitMap: the in-memory picture of the whole system. 32-bit pixels are the
// bytes red, green, blue, alpha; rows follow each other without gaps and the
// first stored row is the bottom one. Operations taking a y count it from the
// top unless they say "stored row". The bitmap owns its pixels unless they
// were lent to it (BORROWED).
#pragma once

#include <cstdint>
#include <vector>

#include "naxo/app/qdrawable.h"

class QBlitQueue;
class QColor;

class QBitMap : public QDrawable {
 public:
  // Flag bit: the pixel memory belongs to someone else and is never freed here.
  enum { BORROWED = 2 };
  // Formats of Write.
  enum { FORMAT_RGB = 0, FORMAT_TGA = 1, FORMAT_TGA_GREY = 2, FORMAT_JPG = 3 };
  // Kinds of WriteTGA.
  enum { TGA_32 = 1, TGA_GREY = 2 };
  // Widest picture the SGI and TGA writers (and readers) take.
  static constexpr int kMaxFileWidth = 4096;

  QBitMap(int depth = 0, int width = 0, int height = 0, int flags = 0);
  // A copy with its own pixels holding the same bytes.
  QBitMap(const QBitMap& other);
  QBitMap& operator=(const QBitMap&) = delete;
  ~QBitMap() override;

  const char* GetClassName() const override { return "QBitMap"; }
  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }

  // Replaces the pixels. With `memory` the bitmap borrows it (BORROWED is
  // added); otherwise it gets zeroed memory of its own. False (and no
  // pixels) when the memory cannot be had or the size does not fit.
  bool Alloc(int depth, int width, int height, int flags = 0, std::uint8_t* memory = nullptr);
  void Free();
  // A new bitmap of the same size and depth with its own pixels, copied
  // when `copyPixels` is set. The caller deletes it.
  QBitMap* Clone(bool copyPixels) const;
  // Copies the smaller of the two sizes in bytes.
  void CopyBuffer(const QBitMap* other);

  int GetFlags() const { return flags; }
  int GetDepth() const { return depth; }
  int GetBufferSize() const { return size; }
  int GetBytesPerRow() const { return width * 4; }
  std::uint8_t* GetBuffer() const { return pixels; }
  // The pixel at column x of stored row `row`; the caller keeps it in range.
  std::uint8_t* GetPixelAddress(int x, int row) const;

  void Clear();
  void SetColorAt(int x, int y, const QColor& color);
  // Out of range gives transparent black.
  void GetColorAt(int x, int y, QColor* color) const;

  void SetAlpha(int alpha);
  void ScaleAlpha(int multiplier, int divisor, int addend);
  bool HasAlpha() const;
  int MagentaToAlpha();
  int ColorToAlpha(unsigned rgb);
  void AlphaFromColor(const QColor& color);
  void AlphaToMask();
  void ClearTransparent();
  void Accumulate(const QBitMap* other, int divisor);
  void ReverseBytes();
  // w or h of -1 mean the whole width or height.
  void InvertChannel(int channel, int x, int y, int w, int h);
  // Regions are clipped to both bitmaps.
  void CopyPixelsFrom(const QBitMap* source, int sx, int sy, int w, int h, int dx, int dy);
  // targetChannel -1 is the source channel; w and h -1 the source's size.
  void CopyChannel(const QBitMap* source, int sourceChannel, int targetChannel, int sx, int sy,
                   int w, int h, int dx, int dy);
  // Angles 0, 90, 180 and 270; the region must be square unless 0.
  void Rotate(int angle, int x, int y, int w, int h, QBitMap* target, int dx, int dy) const;
  // Nearest-neighbour resampling to a 32-bit picture of the new size.
  void Scale(int newWidth, int newHeight);
  void Filter(int type);
  void Lut(int level, int mode);

  // Writes `name` (expanded) as FORMAT_*; quality for JPEG.
  bool Write(const char* fileName, int format, int quality = 90) const;
  bool WriteRGB(const char* fileName) const;
  bool WriteTGA(const char* fileName, int kind) const;
  bool WriteJPG(const char* fileName, int quality) const;

  // Blit queues that hold transfers of this bitmap; each is told when the
  // bitmap goes away, so that it skips them.
  void AddQueue(QBlitQueue* queue);
  void RemoveQueue(QBlitQueue* queue);

 private:
  // True for a 32-bit bitmap with pixels; warns with `what` otherwise.
  bool Needs32(const char* what) const;

  int flags = 0;
  int depth = 0;
  int width = 0;
  int height = 0;
  std::uint8_t* pixels = nullptr;
  int size = 0;
  std::vector<QBlitQueue*> queues;
};
