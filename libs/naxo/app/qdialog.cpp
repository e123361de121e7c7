/*
 * Runs a dialog window that can be modal and can be dragged by its body or title bar. A modal
 * dialog remembers the one before it and puts it back when destroyed. ProcessEvent offers each
 * event to HandleDrag first, and what that does not consume goes to QWindow.
 */
#include "naxo/app/qdialog.h"

#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qtitlebar.h"
#include "naxo/app/qwidgethelp.h"

QDialog::QDialog(QWindow* parent, const QRect* r, const char* title, int dflags)
    : QWindow(parent, r ? r->x : 0, r ? r->y : 0, r ? r->width : 0, r ? r->height : 0),
      dialogFlags(dflags) {
  MakeDialog();
  Create();
  if (dialogFlags & MODAL) {
    if (QWindowManager* wm = QWidgetManager()) {
      previousModal = wm->GetModalDialog();
      wm->SetModalDialog(this);
    }
  }
  titleBar = std::make_unique<QTitleBar>(this, title);
}

QDialog::~QDialog() {
  // The title bar goes first, while the dialog it was built on is still whole.
  titleBar.reset();
  if (dialogFlags & MODAL) {
    QWindowManager* wm = QWidgetManager();
    // If another dialog has become the modal one, it keeps that place.
    if (wm && wm->GetModalDialog() == this) {
      // The dialog before this one may have gone meanwhile.
      wm->SetModalDialog(previousModal && wm->Contains(previousModal) ? previousModal : nullptr);
    }
  }
  // Keeps the manager from holding a grab on a destroyed window, as when the dialog is deleted in
  // mid-drag.
  if (QWindowManager* wm = QWidgetManager(); wm && wm->GetGrab() == this) wm->ReleaseGrab();
}

void QDialog::MakeDialog() {
  SetFlags(MODAL_CANDIDATE);
  SetOwner(this);
}

void QDialog::Paint(int) {
  QCanvas* cv = GetCanvas();
  if (!cv) return;
  if (GetTexture()) {
    PaintTexture();
  } else {
    cv->SetColor(QCanvas::PX_FACE);
    cv->Rectfill(0, 0, GetWidth(), GetHeight());
  }
  cv->Outline(0, 0, GetWidth(), GetHeight());
}

bool QDialog::HandleDrag(QEvent* e) {
  QWindowManager* wm = QWidgetManager();
  if (dragging) {
    if (e->type == QEVENT_MOTION) {
      // Root coordinates do not shift as the dialog moves. The anchor follows each motion, so the
      // steps are increments: from anchor 100 to 107 moves by 7, and then 107 is the anchor.
      const int dx = e->rootX - anchorX;
      const int dy = e->rootY - anchorY;
      MoveBy(dx, dy, true);
      if (moveProc) moveProc(dx, dy, this, GetUserWord());
      if (wm) wm->UpdateChildPositions(this, true);
      anchorX = e->rootX;
      anchorY = e->rootY;
      return true;
    }
    if (e->type == QEVENT_BUTTON_RELEASE) {
      dragging = 0;
      if (wm) {
        if (previousGrab && wm->Contains(previousGrab))
          wm->SetGrab(previousGrab);
        else
          wm->ReleaseGrab();
      }
      // A last call with zero offsets follows the end of the drag.
      if (moveProc) moveProc(0, 0, this, GetUserWord());
      if (wm) wm->UpdateChildPositions(this, true);
      return true;
    }
    return false;
  }
  if (e->target != this && e->target != titleBar.get()) return false;
  if (e->type == QEVENT_BUTTON_PRESS && e->code == 1 && (dialogFlags & MOVABLE)) {
    anchorX = e->rootX;
    anchorY = e->rootY;
    dragging = 1;
    // Must be read before SetGrab replaces it; the release hands the grab back if that window
    // still exists.
    previousGrab = wm ? wm->GetGrab() : nullptr;
    if (wm) wm->SetGrab(this);
    return true;
  }
  // An exposed modal dialog becomes the modal one again; the event is not consumed, so normal
  // processing follows.
  if (e->type == QEVENT_EXPOSE && (dialogFlags & MODAL) && wm) wm->SetModalDialog(this);
  return false;
}

bool QDialog::ProcessEvent(QEvent* e) {
  if (HandleDrag(e)) return true;
  return QWindow::ProcessEvent(e);
}
