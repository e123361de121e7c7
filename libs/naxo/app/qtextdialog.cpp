/*
 * Builds a small modal dialog and runs a nested event loop until an answer arrives. Execute enters
 * the dialog in a file-wide record, and the static EventProc writes the answer there, which ends
 * QWidgetModalLoop. The destructor writes to the same record, so deleting the dialog in mid-loop
 * also ends it. One text dialog can run at a time.
 */
#include "naxo/app/qtextdialog.h"

#include "naxo/app/qbutton.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qstatemanager.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osmessagebox.h"

namespace {

// The text dialog being executed and its result; the dialog is cleared when
// deleted, which ends the loop.
struct Running {
  QTextDialog* dialog = nullptr;
  // -1 means undecided; it is the value the modal loop waits on.
  int result = -1;
};
// Outlives the dialog, so the loop can go on reading result after the dialog has been deleted.
Running running;

}  // namespace

QTextDialog::QTextDialog(QWindow* parent, const QRect* r, const char* title, const char* text,
                         int dflags)
    : QDialog(parent, r, title, MOVABLE | MODAL) {
  const int w = GetWidth();
  const int h = GetHeight();
  // In a dialog 300 wide, a lone OK sits centred at 100 to 200. With Cancel beside it, OK covers
  // 12 to 112 and Cancel 190 to 290.
  const QRect okRect((dflags & OK_ONLY) ? w / 2 - 50 : 12, h - 40, 100, 35);
  ok = std::make_unique<QButton>(this, &okRect, QWidgetText("misc.ok", "OK"));
  ok->SetShortcut(13);
  // With OK_ONLY the cancel pointer stays null, so later uses test it first.
  if (!(dflags & OK_ONLY)) {
    const QRect cancelRect(w - 110, h - 40, 100, 35);
    cancel = std::make_unique<QButton>(this, &cancelRect, QWidgetText("misc.cancel", "Cancel"));
    cancel->SetShortcut(27);
  }
  const QRect labelRect(10, 48, 0, 0);
  label = std::make_unique<QLabel>(this, &labelRect, text);
}

QTextDialog::~QTextDialog() {
  if (running.dialog == this) {
    running.dialog = nullptr;
    // An answer already given is kept; only an undecided dialog turns into Cancel.
    if (running.result == -1) running.result = RESULT_CANCEL;
  }
}

void QTextDialog::SetButtonTexts(const char* okText, const char* cancelText) {
  if (okText) ok->SetText(okText);
  if (cancel && cancelText) cancel->SetText(cancelText);
}

bool QTextDialog::EventProc(QEvent* e) {
  QTextDialog* d = running.dialog;
  if (!d) return false;
  if (e->type == QEVENT_CLICK && e->target == d->ok.get()) {
    running.result = RESULT_OK;
  } else if (e->type == QEVENT_CLICK && d->cancel && e->target == d->cancel.get()) {
    running.result = RESULT_CANCEL;
  } else if (e->type == QEVENT_KEY_PRESS && (e->code == 13 || e->code == 300)) {
    running.result = RESULT_OK;
  } else if (e->type == QEVENT_KEY_PRESS && e->code == 27 && !d->cancel) {
    running.result = RESULT_OK;
  } else if (e->type == QEVENT_CLOSE) {
    // The close request answers the dialog; it does not end the program.
    running.result = RESULT_CANCEL;
    return true;
  }
  return false;
}

int QTextDialog::Execute() {
  QApp* app = QCurrentApp();
  if (!app) return RESULT_CANCEL;
  // A second dialog would overwrite the shared record and leave the outer loop without its answer.
  if (running.dialog) {
    qwarn("QTextDialog:Execute(); another text dialog is running");
    return RESULT_CANCEL;
  }
  running.dialog = this;
  // Must be reset before the loop starts: an answer left from the previous dialog would end it at
  // once.
  running.result = -1;
  if (QWindowManager* wm = QWidgetManager()) wm->SetFocus(ok.get());
  QStateManager* sm = app->GetStateManager();
  if (sm) {
    // With a state manager the dialog is a state of its own while it runs.
    QState* previous = sm->GetCurrentState();
    // This state lives on the stack, so the previous one has to be set again before the block
    // ends. The null procedure in the loop call leaves the application's own in place.
    QState dialogState("textDlg", EventProc, nullptr);
    sm->SetState(&dialogState);
    QWidgetModalLoop(nullptr, &running.result);
    sm->SetState(previous);
  } else {
    QWidgetModalLoop(EventProc, &running.result);
  }
  // Members are not touched from here: the dialog may be gone.
  running.dialog = nullptr;
  return running.result;
}

int QRunTextDialog(const char* title, const char* text, int flags, const QRect* rect) {
  QApp* app = QCurrentApp();
  if (!app || !app->GetShell()) return QTextDialog::RESULT_CANCEL;
  const QRect fallback(100, 150, 300, 140);
  // The dialog is a local object, so no handler may delete it while it runs.
  QTextDialog dialog(app->GetShell(), rect ? rect : &fallback, title, text, flags);
  return dialog.Execute();
}

bool QMessageBox(const char* caption, const char* text) {
  osMessageBox(caption, text);
  return false;
}
