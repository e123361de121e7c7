// QBlitQueue: bitmap transfers of one canvas collected and drawn in one pass
// (the gels of a frame), with one blend set-up and blending toggled only on
// change. A fixed table of 500 entries; a full queue is drawn early rather
// than grown. Owned by its canvas. A bitmap deleted while queued has its
// entries skipped, so a later flush never reads freed pixels.
#pragma once

#include <array>
#include <memory>

class QBitMap;
class QCanvas;

struct QBlitEntry {
  enum { BLEND = 1, SKIP = 2 };
  QBitMap* bitmap = nullptr;
  int sourceX = 0;
  int sourceRow = 0;  // counted from the bottom of the bitmap
  int width = 0;
  int height = 0;
  int destX = 0;  // GL window coordinates, y up
  int destY = 0;
  int flags = 0;
};

class QBlitQueue {
 public:
  static constexpr int kCapacity = 500;

  explicit QBlitQueue(QCanvas* canvas);
  QBlitQueue(const QBlitQueue&) = delete;
  QBlitQueue& operator=(const QBlitQueue&) = delete;
  ~QBlitQueue();

  // Always stored: a full queue is executed first. Returns 1.
  int Add(QBitMap* bm, int sx, int sourceRow, int w, int h, int dx, int dy, int flags);
  // Has the canvas draw the entries when there are any.
  void Execute();
  const QBlitEntry* GetEntry(int i) const;
  int GetCount() const { return count; }
  int GetCapacity() const { return kCapacity; }
  // Pixels of the entries that are not skipped.
  long PixelCount() const;
  void SetCanvas(QCanvas* c) { canvas = c; }
  QCanvas* GetCanvas() const { return canvas; }

  // Called by the canvas once it has drawn the entries.
  void Empty();
  // Called by a bitmap that goes away: its entries are skipped.
  void Forget(QBitMap* bm);

 private:
  QCanvas* canvas;
  std::unique_ptr<std::array<QBlitEntry, kCapacity>> entries;
  int count = 0;
};
