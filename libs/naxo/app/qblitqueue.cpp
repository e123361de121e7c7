/*
 * Collects bitmap transfers for a canvas and has them drawn in one batch. Add stores an entry and
 * registers the queue with its bitmap; the canvas draws the entries and then calls Empty, which
 * removes those registrations. Forget is the other way out, for a bitmap that goes away first.
 */
#include "naxo/app/qblitqueue.h"

#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/core/qdebug.h"

QBlitQueue::QBlitQueue(QCanvas* pcanvas)
    : canvas(pcanvas), entries(std::make_unique<std::array<QBlitEntry, kCapacity>>()) {}

QBlitQueue::~QBlitQueue() {
  Empty();
}

int QBlitQueue::Add(QBitMap* bm, int sx, int sourceRow, int w, int h, int dx, int dy,
                    int entryFlags) {
  if (count >= kCapacity) {
    qwarn("QBlitQueue: overflow; executing current list");
    // ExecuteBlits ends in Empty, which sets count back to 0, so the new entry goes into slot 0.
    if (canvas) canvas->ExecuteBlits(this);
    // Without a canvas to draw them the old entries are dropped, never overrun.
    if (count >= kCapacity) Empty();
  }
  QBlitEntry& e = (*entries)[static_cast<size_t>(count++)];
  e = QBlitEntry{bm, sx, sourceRow, w, h, dx, dy, entryFlags};
  if (bm) bm->AddQueue(this);
  return 1;
}

void QBlitQueue::Execute() {
  if (count > 0 && canvas) canvas->ExecuteBlits(this);
}

const QBlitEntry* QBlitQueue::GetEntry(int i) const {
  if (i < 0 || i >= count) return nullptr;
  return &(*entries)[static_cast<size_t>(i)];
}

long QBlitQueue::PixelCount() const {
  long n = 0;
  for (int i = 0; i < count; i++) {
    const QBlitEntry& e = (*entries)[static_cast<size_t>(i)];
    if (!(e.flags & QBlitEntry::SKIP)) n += static_cast<long>(e.width) * e.height;
  }
  return n;
}

void QBlitQueue::Empty() {
  for (int i = 0; i < count; i++) {
    QBlitEntry& e = (*entries)[static_cast<size_t>(i)];
    if (e.bitmap) e.bitmap->RemoveQueue(this);
    e.bitmap = nullptr;
  }
  count = 0;
}

void QBlitQueue::Forget(QBitMap* bm) {
  for (int i = 0; i < count; i++) {
    QBlitEntry& e = (*entries)[static_cast<size_t>(i)];
    if (e.bitmap != bm) continue;
    e.bitmap = nullptr;
    // The slot stays, so count and the other indices hold; SKIP also takes it out of PixelCount.
    e.flags |= QBlitEntry::SKIP;
  }
  // The bitmap is going; drop our place in its list.
  bm->RemoveQueue(this);
}
