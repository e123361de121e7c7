/*
 * Joins a gel to the application's gel list and turns changes of position, visibility and depth
 * into the flags that the list's sorting and updating read.
 */
#include "naxo/app/qgel.h"

#include <cstdio>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qgellist.h"
#include "naxo/core/qdebug.h"

QGel::QGel(int flags) : QBasicGel(flags | HISTORY | DIRTY | DIRTY_AGAIN) {
  QApp* app = QCurrentApp();
  if (!app || !app->GetGelList()) {
    // Gels draw on the back canvas; without one there is no list to join.
    qwarn("QGel: the application has no back canvas; the gel is not listed");
    return;
  }
  app->GetGelList()->Add(this);
  if (app->GetBC()) SetCanvas(app->GetBC()->GetCanvas());
}

QGel::~QGel() {
  if (list) list->Remove(this);
}

void QGel::SetCoord(int axis, int value) {
  if (value == GetCoord(axis)) return;
  if (axis == 0)
    SetX(value);
  else if (axis == 1)
    SetY(value);
  else
    return;
  Invalidate();
}

int QGel::GetCoord(int axis) const {
  return axis == 0 ? GetX() : (axis == 1 ? GetY() : 0);
}

void QGel::PaintPart(const QRect&) {
  printf("** QGel::PaintPart NYI!\n");
}

void QGel::Show() {
  ClearGelFlags(HIDDEN);
  Invalidate();
}

// The gel stays dirty while hidden, so that Update still visits it and has its neighbours restore
// the area it leaves, once per buffer.
void QGel::Hide() {
  if (IsVisible()) SetGelFlags(HIDDEN | DIRTY | DIRTY_AGAIN);
}

void QGel::SetDepth(int d) {
  depth = d;
  if (list) list->MarkUnsorted();
}

// Called at the start of frame 10, this leaves frame 9's place in last and frame 8's in older, the
// one the back buffer still shows.
void QGel::SaveHistory() {
  if (!(GetGelFlags() & HISTORY)) return;
  older = last;
  last = Record{GetX(), GetY(), GetZ(), GetWidth(), GetHeight()};
}
