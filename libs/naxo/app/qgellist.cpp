/*
 * Keeps gels in a singly linked list threaded through the gels, sorted by depth on demand, and
 * repaints only what a change touches. Adding a gel or changing its depth just clears the SORTED
 * flag; the next Update or PaintAll does the sorting. Update walks from the lowest depth to the
 * highest, and a dirty gel first deals with its neighbours and then paints itself.
 */
#include "naxo/app/qgellist.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qgel.h"
#include "naxo/core/qdebug.h"

namespace {

// Touching edges are no overlap, since the common part needs an area. It is written even when the
// answer is false, so read it only after true.
bool Overlap(const QRect& a, const QRect& b, QRect* common = nullptr) {
  QRect r = a;
  r.Intersect(b);
  if (common) *common = r;
  return r.width > 0 && r.height > 0 && a.Intersects(b);
}

}  // namespace

QGelList::QGelList(int flags) : listFlags(flags) {
  QApp* app = QCurrentApp();
  if (app && app->GetBC()) canvas = app->GetBC()->GetCanvas();
}

QGelList::~QGelList() {
  // The gels outlive the list in some programs: they must not point at it.
  for (QGel* g = first; g;) {
    QGel* next = g->GetNext();
    g->SetList(nullptr);
    g->SetNext(nullptr);
    g = next;
  }
}

bool QGelList::Add(QGel* gel) {
  if (!gel) return false;
  if (gel->GetList()) {
    qerr("QGelList::Add; %p was already inserted into a list\n", static_cast<void*>(gel));
    return false;
  }
  gel->SetNext(first);
  gel->SetList(this);
  first = gel;
  MarkUnsorted();
  return true;
}

bool QGelList::Remove(QGel* gel) {
  QGel* previous = nullptr;
  for (QGel* g = first; g; previous = g, g = g->GetNext()) {
    if (g != gel) continue;
    if (previous)
      previous->SetNext(g->GetNext());
    else
      first = g->GetNext();
    g->SetNext(nullptr);
    g->SetList(nullptr);
    return true;
  }
  qerr("QGelList::Remove: gel was not found");
  return false;
}

int QGelList::GetCount() const {
  int n = 0;
  for (const QGel* g = first; g; g = g->GetNext())
    n++;
  return n;
}

void QGelList::SetCanvas(QCanvas* cv) {
  canvas = cv;
  for (QGel* g = first; g; g = g->GetNext())
    g->SetCanvas(cv);
}

// A bubble sort that relinks the nodes: depths 3, 1, 2 become 1, 2, 3 in the first pass, and a
// second pass without a swap ends it.
void QGelList::Sort() {
  if (listFlags & SORTED) return;
  for (bool swapped = true; swapped;) {
    swapped = false;
    QGel* previous = nullptr;
    for (QGel* a = first; a && a->GetNext();) {
      QGel* b = a->GetNext();
      // The strict comparison keeps gels of equal depth in list order; with <= two equal gels
      // would swap for ever.
      if (b->GetDepth() < a->GetDepth()) {
        a->SetNext(b->GetNext());
        b->SetNext(a);
        if (previous)
          previous->SetNext(b);
        else
          first = b;
        previous = b;
        swapped = true;
      } else {
        previous = a;
        a = b;
      }
    }
  }
  listFlags |= SORTED;
}

// A gel in front is only marked, because the sorted walk in Update reaches it later. A gel behind
// may have been passed already, so it repaints the part the changed gel covered before, at once.
void QGelList::MarkNeighbours(QGel* g) {
  const QRect now(g->GetX(), g->GetY(), g->GetWidth(), g->GetHeight());
  const QRect before(g->GetOlderRect().x, g->GetOlderRect().y, g->GetWidth(), g->GetHeight());
  for (QGel* n = first; n; n = n->GetNext()) {
    if (n == g || !n->IsVisible()) continue;
    const QRect r = n->GetRect();
    if (g->GetDepth() < n->GetDepth()) {
      if (Overlap(r, now) || Overlap(r, before)) n->SetGelFlags(QGel::DIRTY);
    } else {
      QRect common;
      // The part is relative to the neighbour: with r at (100, 50) and the overlap at (110, 60) it
      // starts at (10, 10).
      if (Overlap(r, before, &common))
        n->PaintPart(QRect(common.x - r.x, common.y - r.y, common.width, common.height));
    }
  }
}

void QGelList::Update() {
  Sort();
  if (canvas) canvas->SetFlags(QCanvas::QUEUE_BLITS);
  for (QGel* g = first; g; g = g->GetNext()) {
    if (!g->IsDirty()) continue;
    MarkNeighbours(g);
    g->Paint();
    // The two flags count two paints: the first clears DIRTY_AGAIN and leaves the gel dirty, the
    // second clears DIRTY, so both buffers receive the change.
    if (g->GetGelFlags() & QGel::DIRTY_AGAIN)
      g->ClearGelFlags(QGel::DIRTY_AGAIN);
    else
      g->ClearGelFlags(QGel::DIRTY);
  }
  if (canvas) {
    canvas->FlushBlits();
    canvas->ClearFlags(QCanvas::QUEUE_BLITS);
  }
  // Runs after the queued blits are flushed, and for clean gels too.
  for (QGel* g = first; g; g = g->GetNext())
    g->AfterPaint();
}

void QGelList::PaintAll() {
  if (!canvas) {
    printf("** cv==0\n");
    return;
  }
  Sort();
  for (QGel* g = first; g; g = g->GetNext())
    g->Paint();
}

void QGelList::SaveHistory() {
  for (QGel* g = first; g; g = g->GetNext())
    g->SaveHistory();
}

void QGelList::HideAll() {
  for (QGel* g = first; g; g = g->GetNext())
    g->Hide();
}

void QGelList::ShowAll() {
  for (QGel* g = first; g; g = g->GetNext())
    g->Show();
}

void QGelList::HideGroup(int group) {
  for (QGel* g = first; g; g = g->GetNext())
    if (g->GetGroup() == group) g->Hide();
}

void QGelList::ShowGroup(int group) {
  for (QGel* g = first; g; g = g->GetNext())
    if (g->GetGroup() == group) g->Show();
}

void QGelList::InvalidateAll() {
  for (QGel* g = first; g; g = g->GetNext())
    g->Invalidate();
}

bool QGelList::AnyDirty() const {
  for (const QGel* g = first; g; g = g->GetNext())
    if (g->IsDirty()) return true;
  return false;
}

// Compares depths itself, so the list need not be sorted; among equal depths the gel nearest the
// head wins.
QGel* QGelList::GelAt(int x, int y) const {
  QGel* best = nullptr;
  for (QGel* g = first; g; g = g->GetNext()) {
    if (!g->IsVisible() || !g->GetRect().Contains(x, y)) continue;
    if (!best || g->GetDepth() > best->GetDepth()) best = g;
  }
  return best;
}

int QGelList::GetMaxDepth() const {
  if (!first) return 0;
  int d = INT_MIN;
  for (const QGel* g = first; g; g = g->GetNext())
    d = std::max(d, g->GetDepth());
  return d;
}

int QGelList::GetMinDepth() const {
  if (!first) return 0;
  int d = INT_MAX;
  for (const QGel* g = first; g; g = g->GetNext())
    d = std::min(d, g->GetDepth());
  return d;
}
