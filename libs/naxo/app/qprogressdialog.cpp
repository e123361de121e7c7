#include "naxo/app/qprogressdialog.h"

#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qprogress.h"
#include "naxo/app/qwidgethelp.h"

QProgressDialog::QProgressDialog(QWindow* parent, const QRect* r, const char* title,
                                 const char* message, int dflags)
    : QDialog(parent, r, title, MOVABLE | MODAL), progressFlags(dflags & ~CANCELLED) {
  const int w = GetWidth();
  const int h = GetHeight();
  if (!(progressFlags & NO_CANCEL)) {
    const QRect cr(w / 2 - 50, h - 50, 100, 40);
    cancel = std::make_unique<QButton>(this, &cr, "Cancel");
    cancel->SetShortcut(27);
    cancel->SetPassKey(true);
  }
  const QRect lr(10, 38, 0, 0);
  label = std::make_unique<QLabel>(this, &lr, message);
  const QRect br(10, 68, w - 20, 25);
  bar = std::make_unique<QProgress>(this, &br);
  Create();
}

QProgressDialog::~QProgressDialog() = default;

bool QProgressDialog::Create() {
  if (!IsCreated() && !QDialog::Create()) return false;
  if (cancel)
    if (QWindowManager* wm = QWidgetManager()) wm->SetFocus(cancel.get());
  if (QApp* app = QCurrentApp()) app->RunPending(nullptr, nullptr);
  return true;
}

bool QProgressDialog::ProcessEvent(QEvent* e) {
  if ((e->type == QEVENT_CLICK && cancel && e->target == cancel.get()) ||
      (e->type == QEVENT_KEY_PRESS && e->code == 27)) {
    progressFlags |= CANCELLED;
    return true;
  }
  return QDialog::ProcessEvent(e);
}

bool QProgressDialog::Poll() {
  if (QApp* app = QCurrentApp()) app->RunPending(nullptr, nullptr);
  return !IsCancelled();
}

void QProgressDialog::SetProgress(int current, int total) {
  bar->SetValue(current, total);
}

void QProgressDialog::SetProgressText(const char* text) {
  bar->SetText(text);
}
